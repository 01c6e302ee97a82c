#!/bin/sh
# Remakes the canned prerouting of fakeram45_64x7 in tests/data/convox:
#   fakeram45_64x7_qrouter.def  the one-instance design as qrouter routed it
#   fakeram45_64x7.rte          its wiring as the translator's routing file
#
#   tests/tools/fakeram_preroute.sh BUILD_DIR
#
# BUILD_DIR holds the installed translator (BUILD_DIR/icdir/bin/convox).
# qrouter gets the design of tools/fakeram_wrapper.py (the macro, an IO pin
# per signal pin, tracks through the pins) on four metals, with the fixed
# vias of the technology only; its routed wiring becomes rectangles
# (tools/def_wire_rects.py) that the translator writes as a routing file.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data=$here/../data
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ram=$data/nangate45/fakeram45_64x7.lef
python3 "$here/fakeram_wrapper.py" --lef "$ram" --macro fakeram45_64x7 --lef-out macro.lef > wrapper.def
perl -0pe 's/\nVIARULE (\S+) GENERATE[\s\S]*?\nEND \1\n/\n/g' "$data/nangate45/Nangate45_tech.lef" > tech.lef
printf 'lef tech.lef\nlef macro.lef\nnum_layers 4\n' > route.cfg
qrouter -nog -noc -c route.cfg -p VDD -g VSS wrapper > qrouter.log 2>&1
grep -q 'No failed routes' qrouter.log || { tail -20 qrouter.log; exit 1; }
python3 "$here/def_wire_rects.py" --lef tech.lef --def wrapper_route.def > rects.tcl
mkdir -p icdir/tcl/translate
cp "$here/../../convox/translate/init.tcl" icdir/tcl/translate/
cat > run.tcl <<TCL
icread_lef tech.lef
icread_lef $ram
icread_def wrapper.def
source rects.tcl
icwrite_routing fakeram45_64x7.rte
TCL
ICDIR=$work/icdir "$build/icdir/bin/convox" -Q -d run.tcl fakeram45_64x7 > convox.log 2>&1 || { cat convox.log; exit 1; }
cp wrapper_route.def "$data/convox/fakeram45_64x7_qrouter.def"
cp fakeram45_64x7.rte "$data/convox/fakeram45_64x7.rte"
