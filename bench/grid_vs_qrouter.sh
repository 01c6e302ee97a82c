#!/bin/bash
# The grid router's grid over a ladder of generated designs (10^4, 10^6 and
# 10^7 grid points per layer on four metals at a 0.5 micron pitch, from
# tests/tools/maze_fixture.py), then gcd and the ISPD 2018 sample (each
# layer's grid from the DEF's TRACKS), beside qrouter reading the same LEF
# and DEF, which builds its own routing grid.  One line per design:
#   DESIGN points P bytes B bytes_per_point R setup_s T wirlex_kb K wirlex_b_per_point W
#          qrouter_points Q qrouter_kb L qrouter_b_per_point V rss_ratio X
# (bytes: what the grid holds, counted by the router: points, page tables,
# net lists, records and down maps; *_kb: peak resident kilobytes from
# /usr/bin/time -v; per point: peak resident bytes over the program's own
# grid points; rss_ratio: wirlex's per point over qrouter's).  Then the
# connection workload on gcd and the ISPD sample: every connection of every
# net searched once in net order and written into the grid, nothing ripped
# up (the grid probe's "connect"), beside qrouter's stage1 on the same LEF
# and DEF, which routes each net in turn:
#   DESIGN wirlex connections C found F vias V search_s T peak_kb K
#   DESIGN qrouter RESULT nets N wired W vias V wall_s T peak_kb K time_ratio R
# (time_ratio: wirlex's search time over qrouter's wall time).  Not run by CI.
#   bench/grid_vs_qrouter.sh [OUTDIR] [POINTS...|none]   (default: 10000 1000000 10000000)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/grid_vs_qrouter}
shift || true
rungs=("${@:-10000 1000000 10000000}")
read -r -a rungs <<<"${rungs[*]}"
[[ ${rungs[*]} == none ]] && rungs=()
build=${BUILD:-$here/build}
wirlex=$(find "$build" -maxdepth 2 -type f -name wirlex -perm -u+x 2>/dev/null | head -1)
convox=$(find "$build" -maxdepth 2 -type f -name convox -perm -u+x 2>/dev/null | head -1)
probe=$build/tests/grid_probe.so
for p in qrouter python3; do
  command -v $p >/dev/null || { echo "grid_vs_qrouter: $p is not installed (scripts/bootstrap --peers)"; exit 1; }
done
[[ -n $wirlex && -n $convox && -f $probe ]] || { echo "grid_vs_qrouter: build wirlex, convox and the grid probe first"; exit 1; }
mkdir -p "$out"

peak_kb() { awk -F': ' '/Maximum resident set size/ {print $2}' "$1"; }

# "icgrid layer" lines for every layer of a DEF's TRACKS; an axis a layer
# lacks takes the nearest layer's.
grid_lines() {
  python3 - "$1" <<'PY'
import re, sys
t = open(sys.argv[1]).read()
dbu = float(re.search(r"UNITS DISTANCE MICRONS (\d+)", t).group(1))
layers, order = {}, []
for axis, start, step, layer in re.findall(r"TRACKS ([XY]) (-?\d+) DO \d+ STEP (\d+) LAYER (\S+)", t):
    if layer not in layers:
        layers[layer] = {}
        order.append(layer)
    layers[layer][axis] = (float(step) / dbu, float(start) / dbu)
for i, layer in enumerate(order):
    g = layers[layer]
    for axis in "XY":
        if axis not in g:
            near = sorted(order, key=lambda o: abs(order.index(o) - i))
            g[axis] = next(layers[o][axis] for o in near if axis in layers[o])
    print("icgrid layer %s {%g %g %g %g}" % (layer, g["X"][0], g["X"][1], g["Y"][0], g["Y"][1]))
PY
}

# The router's script lines that set each layer's grid and build the grid.
grid_script() {
  echo "load $probe Gridprobe"
  echo "icrouter grid"
  grid_lines "$1"
  echo 'set t [clock microseconds]'
  echo 'icgrid create'
}

# The connection workload on DESIGN (native NAME in DIR, LEFs and DEF),
# the router's and qrouter's stage1.
workload() {
  local design=$1 dir=$2 name=$3 def=$4
  shift 4
  local lefs=("$@")
  {
    grid_script "$def"
    echo 'set t [clock microseconds]'
    echo 'set w [probe_grid connect]'
    echo 'puts "workload $w search_s [expr {([clock microseconds] - $t) / 1e6}]"'
  } >"$dir/work.tcl"
  # Bounded by WORKLOAD_TIMEOUT seconds (default 600): a line without
  # figures means the router's workload did not finish in that time.
  (cd "$dir" && ICDIR=$dir/icdir timeout "${WORKLOAD_TIMEOUT:-600}" /usr/bin/time -v "$wirlex" -n -d work.tcl "$name" \
    >work.log 2>work_time.log)
  {
    for l in "${lefs[@]}"; do echo "read_lef $l"; done
    echo "read_def $def"
    echo "stage1"
    echo "write_def $dir/stage1.def"
    echo "quit"
  } >"$dir/s1.tcl"
  (cd "$dir" && /usr/bin/time -v qrouter -nog -noc -s s1.tcl >s1.log 2>s1_time.log)
  local ours wall
  ours=$(grep -ao 'workload connections.*' "$dir/work.log" | sed 's/ expansions [0-9]*//; s/^workload //')
  echo "$design wirlex $ours peak_kb $(peak_kb "$dir/work_time.log")"
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$dir/s1_time.log")
  echo "$design qrouter $(grep -ao 'Final: [^!]*' "$dir/s1.log" | tr ' ' _) $(python3 "$here/bench/routed_def_stats.py" "$dir/stage1.def" 2>/dev/null | sed 's/ wirelength [^ ]*//') wall_s $wall peak_kb $(peak_kb "$dir/s1_time.log") time_ratio $(python3 -c "import sys; a = '${ours##*search_s }'.split()[0]; print('%.3f' % (float(a) / max(float('$wall'), 1e-3)))" 2>/dev/null)"
}

# DESIGN, the native name in DIR, its LEFs (space separated) and DEF.
one() {
  local design=$1 dir=$2 name=$3 def=$4
  shift 4
  local lefs=("$@")
  mkdir -p "$dir/icdir/tcl/routing"
  cp "$here/wirlex/routing/init.tcl" "$dir/icdir/tcl/routing/"
  {
    grid_script "$def"
    echo 'puts "setup [expr {([clock microseconds] - $t) / 1e6}] size [probe_grid size]"'
  } >"$dir/grid.tcl"
  (cd "$dir" && ICDIR=$dir/icdir /usr/bin/time -v "$wirlex" -n -d grid.tcl "$name" >wirlex.log 2>wirlex_time.log)
  {
    echo "verbose 2"
    for l in "${lefs[@]}"; do echo "read_lef $l"; done
    echo "read_def $def"
    echo "quit"
  } >"$dir/q.tcl"
  (cd "$dir" && /usr/bin/time -v qrouter -nog -noc -s q.tcl >qrouter.log 2>qrouter_time.log)
  local layers
  layers=$(grep -c '^icgrid layer' "$dir/grid.tcl")
  python3 - "$design" "$dir/wirlex.log" "$(peak_kb "$dir/wirlex_time.log")" "$dir/qrouter.log" \
    "$(peak_kb "$dir/qrouter_time.log")" "$layers" <<'PY'
import re, sys
design, wlog, wkb, qlog, qkb, layers = sys.argv[1:]
w = open(wlog, errors="replace").read()
m = re.search(r"setup (\S+) size (\S+) (\S+)", w)
if not m:
    print(design, "wirlex built no grid:", w[-300:].replace("\n", " "))
    sys.exit()
setup, points, size = float(m.group(1)), float(m.group(2)), float(m.group(3))
q = open(qlog, errors="replace").read()
nx = re.search(r"Number of x channels is (\d+)", q)
ny = re.search(r"Number of y channels is (\d+)", q)
qpoints = int(nx.group(1)) * int(ny.group(1)) * int(layers) if nx and ny else 0
wpp = float(wkb) * 1024 / points
qpp = float(qkb) * 1024 / qpoints if qpoints else float("nan")
print("%s points %.0f bytes %.0f bytes_per_point %.2f setup_s %.3f wirlex_kb %s wirlex_b_per_point %.2f "
      "qrouter_points %d qrouter_kb %s qrouter_b_per_point %.2f rss_ratio %.3f"
      % (design, points, size, size / points, setup, wkb, wpp, qpoints, qkb, qpp, wpp / qpp if qpoints else float("nan")))
PY
}

for n in "${rungs[@]}"; do
  # A square of side 0.5 sqrt(n) microns holds n points of the 0.5 micron grid.
  side=$(python3 -c "import math; print(max(8, int(round(0.5 * math.sqrt($n)))))")
  dir=$out/p$n
  python3 "$here/tests/tools/maze_fixture.py" "$dir" --nets 2 --layers 4 --width "$side" --height "$side" || exit 1
  one "p$n" "$dir" d "$dir/d.def" "$dir/d.lef"
done

# gcd, its routing stripped, and the ISPD 2018 sample, made native by the
# translator.
data=$here/tests/data
dir=$out/gcd
mkdir -p "$dir"
for f in nangate45.par:gcd.par nangate45.lib:gcd.lib gcd_nangate45.ckt:gcd.ckt gcd_nangate45.pl1:gcd.pl1; do
  cp "$data/nangate45/${f%%:*}" "$dir/${f##*:}"
done
python3 - "$data/nangate45/gcd_nangate45.def" "$dir/gcd.def" <<'PY'
import re, sys
t = open(sys.argv[1]).read()
a, b = t.index("\nNETS "), t.index("\nEND NETS")
open(sys.argv[2], "w").write(t[:a] + re.sub(r"\s*\+ ROUTED[^;]*", " ", t[a:b]) + t[b:])
PY
one gcd "$dir" gcd "$dir/gcd.def" "$data/nangate45/Nangate45_tech.lef" "$data/nangate45/Nangate45_stdcell.lef"
gcd_dir=$dir

dir=$out/ispd
ispd=$data/ispd18
mkdir -p "$dir/icdir/tcl/translate" && cp "$here/convox/translate/init.tcl" "$dir/icdir/tcl/translate/"
printf 'icread_lef %s\nicread_def %s\nicwrite_ic ispd\nicwrite_placement ispd.pl1\n' "$ispd/ispd18_sample.input.lef" \
  "$ispd/ispd18_sample.input.def" >"$dir/translate.tcl"
(cd "$dir" && ICDIR=$dir/icdir "$convox" -Q -d translate.tcl ispd >translate.log 2>&1)
one ispd "$dir" ispd "$ispd/ispd18_sample.input.def" "$ispd/ispd18_sample.input.lef"
workload ispd "$dir" ispd "$ispd/ispd18_sample.input.def" "$ispd/ispd18_sample.input.lef"
workload gcd "$gcd_dir" gcd "$gcd_dir/gcd.def" "$data/nangate45/Nangate45_tech.lef" "$data/nangate45/Nangate45_stdcell.lef"
