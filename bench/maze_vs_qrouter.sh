#!/bin/bash
# The whole-design maze router against qrouter on generated designs of 1k,
# 5k and 20k two-pin nets (tests/tools/maze_fixture.py --scatter) and on
# gcd with its signal routing stripped.  Each router gets the same LEF and
# DEF (qrouter: as many routing layers as the suite's router is given:
# LAYERS of the generated designs' metals, default 4, and gcd's ten);
# both results are judged by the same checks: KLayout's LEF rules deck and
# net check, Magic's DRC and the Magic/netgen LVS.  Prints one line per
# design and router:
#   DESIGN ROUTER nets N wired W wirelength L vias V metal_length M open O short S
#          metal_with_vias MV drc_klayout K drc_magic M lvs VERDICT wall T user U peak_kb P
# (wirelength sums the centre lines of the DEF paths, which the suite's
# overlapping rectangles inflate: it does not compare the two routers;
# metal_length, from bench/routed_metal_length.py, is the merged wire metal
# over the layer widths, which counts overlapping pieces once;
# metal_with_vias merges the vias' pads in too, and is the figure to
# compare, since qrouter's wires stop at the vias' centres and the suite's
# run over its pads).  After each of the suite's lines a second one
#   DESIGN ROUTER against_qrouter clean C metal A qrouter B ratio R
# compares the two on the C nets that neither net check finds open or
# shorted, each net's metal measured alike (bench/net_length_compare.py,
# whose per-net table and excess by cause are left in DIR/s/ROUTER.compare).
# (the global router's lines add converged_in_N or failed_to_converge
# after its count of nets left unconnected).
# Magic checks the rules on the flattened design, measuring corners in a
# straight line, each of its steps
# bounded by MAGIC_TIMEOUT seconds (default 1200).  Not run by CI.
#   bench/maze_vs_qrouter.sh [OUTDIR] [SIZES...|none]   (default: 1000 5000 20000)
# ROUTERS picks the routers (default "qrouter maze_router"; also
# "global_router", "fast_router", "default_script", the router program's
# built-in script as a user runs it, and "design_script", the routing
# script kept beside the design in tests/data (gcd_route.tcl for gcd,
# ispd_route.tcl for the ISPD sample)); GCD=0 leaves gcd out, ISPD=1 adds
# the ISPD 2018 sample.
# The suite's side is the router program running its maze pass
# (maze_router, LEVELS rerouting levels, default 1, through the passes test
# module tests/wirlex/program/probe/passes_probe.cpp, built as
# build/tests/passes_probe.so, which also counts the open nets), its global
# detail router (global_router: icmaze_prerouter, at most ATTEMPTS
# iterations, default 10) or its fast router (fast_router: icfast_router;
# ITERATIONS, default 0: the router's own limit; with the fast test module
# fast_probe.cpp loaded too); where they are missing only qrouter runs.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/maze_vs_qrouter}
shift || true
sizes=("${@:-1000 5000 20000}")
read -r -a sizes <<<"${sizes[*]}"
[[ ${sizes[*]} == none ]] && sizes=()
tools=$here/tests/tools
build=${BUILD:-$here/build}
layers=${LAYERS:-4}
design_script=""  # the routing script of the design in hand, when it has one
mkdir -p "$out"

for p in qrouter klayout magic Xvfb; do
  command -v $p >/dev/null || { echo "maze_vs_qrouter: $p is not installed (scripts/bootstrap --peers)"; exit 1; }
done
# qrouter's Tcl shell wants a display even without its window.
display=:$((90 + RANDOM % 100))
Xvfb $display -screen 0 640x480x16 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1

# Wall and user seconds and peak resident kilobytes of a finished
# /usr/bin/time -v log.
measured() {
  awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]}
              /User time \(seconds\)/ {u = $2}
              /Maximum resident set size/ {kb = $2} END {printf "wall %.2f user %.2f peak_kb %d", s, u, kb}' "$1"
}

# "metal_length L metal_with_vias V": the wire length measured on the
# merged metal, without and with the vias' pads.
metal_length() {
  local m
  m=$(klayout -b -r "$here/bench/routed_metal_length.py" -rd lef="$1" -rd def="$2" 2>/dev/null | grep '^metal_')
  echo ${m:-metal_length ? metal_with_vias ?}
}

# The suite's metal against qrouter's on the nets both route clean:
# "against_qrouter clean C metal A qrouter B ratio R".
against_qrouter() {
  local lefs=$1 dir=$2 router=$3
  [[ -f $dir/q/qrouter.def ]] || return 0
  klayout -b -r "$here/bench/net_length_compare.py" -rd lef="$lefs" -rd a="$dir/s/suite.def" -rd b="$dir/q/qrouter.def" \
    -rd skip="$dir/s/net_check.log,$dir/q/net_check.log" >"$dir/s/$router.compare" 2>&1
  awk '/^compared / {c = $2} /^cause compared_a / {a = $3} /^cause compared_b / {b = $3}
       END {if (b > 0) printf "against_qrouter clean %d metal %.1f qrouter %.1f ratio %.3f", c, a, b, a / b}' "$dir/s/$router.compare"
}

# The judges' verdicts on a routed DEF: "open O short S drc_klayout K drc_magic M lvs VERDICT".
judged() {
  local lefs=$1 def=$2 dir=$3
  klayout -b -r "$tools/net_check.rb" -rd lef="$lefs" -rd def="$def" >"$dir/net_check.log" 2>&1
  klayout -b -r "$tools/lef_rules.drc" -rd lef="$lefs" -rd def="$def" >"$dir/lef_rules.log" 2>&1
  # Magic's technology file is Nangate 45's: other designs skip it.
  # Magic measures two corners in a straight line, as the LEF rules and the
  # deck do: its default, each axis apart, flags the library's own NAND3_X2
  # (pins A2 and A3, 0.06 and 0.04 apart along the axes, 0.072 in a line).
  if [[ $lefs == *Nangate45* || $lefs == */d.lef ]]; then
    python3 "$tools/magic_check.py" "$here/bench/nangate45_magic.tech" "$lefs" "$def" --work "$dir/magic" --flat \
      --euclidean --timeout "${MAGIC_TIMEOUT:-1200}" >"$dir/magic.log" 2>&1
  else
    : >"$dir/magic.log"
  fi
  # A judge that stopped part way has judged nothing: its figures are "?".
  awk '/^net / {if ($6 != 1) o++; if ($10 > 0) s++} /^done$/ {d = 1}
       END {if (d) printf "open %d short %d ", o, s; else printf "open ? short ? "}' "$dir/net_check.log"
  awk '/^rule / {k += $3} /^done$/ {d = 1} END {printf "drc_klayout %s ", d ? k + 0 : "?"}' "$dir/lef_rules.log"
  awk '/^drc [0-9]/ {m = $2} /^netgen / {v = $2} END {printf "drc_magic %s lvs %s", m == "" ? "?" : m, v == "" ? "?" : v}' \
    "$dir/magic.log"
}

# qrouter on LEFS (comma separated) and DEF in DIR with LAYERS routing
# layers (all the LEF's when empty); its routed DEF is DIR/qrouter.def.
run_qrouter() {
  local lefs=$1 def=$2 dir=$3 count=$4 script=""
  for l in ${lefs//,/ }; do script+="read_lef $l"$'\n'; done
  [[ -n $count ]] && script+="layers $count"$'\n'
  script+="read_def $def"$'\n'"qrouter::standard_route $dir/qrouter.def false"$'\n'"quit"$'\n'
  printf '%s' "$script" >"$dir/qrouter.tcl"
  (cd "$dir" && DISPLAY=$display /usr/bin/time -v qrouter -noc -s qrouter.tcl >qrouter.log 2>time.log)
}

# The suite's ROUTER (maze_router: the maze pass with LEVELS rerouting
# levels, default 1; fast_router: the fast router) on the native files
# NAME.* in DIR, its routing written back as DEF through the translator to
# DIR/suite.def.
run_suite() {
  local lefs=$1 def=$2 dir=$3 name=$4 router=$5 probe=$build/tests/passes_probe.so fast=$build/tests/fast_probe.so
  local icdir=$dir/icdir wirlex convox script=""
  wirlex=$(find "$build" -maxdepth 2 -type f -name wirlex -perm -u+x 2>/dev/null | head -1)
  convox=$(find "$build" -maxdepth 2 -type f -name convox -perm -u+x 2>/dev/null | head -1)
  [[ -n $wirlex && -n $convox && -f $probe && -f $dir/$name.par ]] || return 1
  mkdir -p "$icdir/tcl/routing" "$icdir/tcl/translate"
  cp "$here/wirlex/routing/init.tcl" "$icdir/tcl/routing/"
  cp "$here/convox/translate/init.tcl" "$icdir/tcl/translate/"
  if [[ $router == default_script || $router == design_script ]]; then
    # The router program's built-in default script writes NAME.rte, as
    # does the design's own.
    local own=()
    [[ $router == design_script && -n $design_script ]] && cp "$design_script" "$dir/design.tcl" && own=(-d design.tcl)
    (cd "$dir" && rm -f "$name.rte" && ICDIR=$icdir /usr/bin/time -v "$wirlex" -n "${own[@]}" "$name" >suite.log 2>suite_time.log)
    [[ -f $dir/$name.rte ]] || return 1
    cp "$dir/$name.rte" "$dir/suite.rte"
  elif [[ $router == fast_router ]]; then
    [[ -f $fast ]] || return 1
    printf 'load %s Passesprobe\nload %s Fastprobe\nicfast_router -max_iterations %s\nputs "left <[llength [probe_unconnected]]>"\nicoutput suite.rte\n' \
      "$probe" "$fast" "${ITERATIONS:-0}" >"$dir/suite.tcl"
  else
    local pass="probe_maze_router ${LEVELS:-1}"
    [[ $router == global_router ]] && pass="icmaze_prerouter -max_attempts ${ATTEMPTS:-10}; llength [probe_unconnected]"
    printf 'load %s Passesprobe\nputs "left <[%s]>"\nicoutput suite.rte\n' "$probe" "$pass" >"$dir/suite.tcl"
  fi
  [[ $router == default_script || $router == design_script ]] ||
    (cd "$dir" && ICDIR=$icdir /usr/bin/time -v "$wirlex" -n -d suite.tcl "$name" >suite.log 2>suite_time.log)
  # The routing file read as DEF after the design: without the router's
  # own statements, rows and components (the design has them).
  python3 - "$dir/suite.rte" "$dir/suite_routing.def" <<'PY'
import sys
t = open(sys.argv[1]).read()
a, b = t.find("COMPONENTS "), t.find("END COMPONENTS\n")
if a >= 0 and b >= 0:
    t = t[:a] + t[b + 15:]
skip = ("ICNETLIST_CONTRACTED", "ICCOVER_PINS", "FENCE", "KEEPOUT")
lines = [l for l in t.split("\n") if not l.startswith("   ROW ") and not any(k in l for k in skip)]
open(sys.argv[2], "w").write("\n".join(lines))
PY
  for l in ${lefs//,/ }; do script+="icread_lef $l"$'\n'; done
  script+="icread_def $def"$'\n'"icread_def -squareplus suite_routing.def"$'\n'"icwrite_def -routing suite.def"$'\n'
  printf '%s' "$script" >"$dir/suite_def.tcl"
  (cd "$dir" && ICDIR=$icdir "$convox" -Q -d suite_def.tcl d >suite_def.log 2>&1)
  # The translator keeps the supply nets' wiring but not their "( * PIN )"
  # connections to every cell: give them back from the input DEF, so the
  # judges see the cells' supply pins on their nets.
  [[ -f $dir/suite.def ]] && python3 - "$def" "$dir/suite.def" <<'PY'
import re, sys
src, out = open(sys.argv[1]).read(), sys.argv[2]
sections = re.findall(r"^\s*SPECIALNETS\b.*?^\s*END SPECIALNETS", src, flags=re.M | re.S)
every = {}
for body in sections:
    for name, conns in re.findall(r"^\s*-\s+(\S+)((?:\s*\(\s*\*\s+\S+\s*\))+)", body, flags=re.M):
        every[name] = " ".join(re.findall(r"\(\s*\*\s+\S+\s*\)", conns))
t = open(out).read()
for name, conns in every.items():
    t = re.sub(r"^(\s*-\s+" + re.escape(name) + r")[ \t]*$", lambda m: m.group(1) + " " + conns, t, count=1, flags=re.M)
open(out, "w").write(t)
PY
}

one() {
  local design=$1 lefs=$2 def=$3 dir=$4 native=$5 count=$6
  mkdir -p "$dir/q" "$dir/s"
  if [[ " ${ROUTERS:-qrouter maze_router} " == *" qrouter "* ]]; then
    run_qrouter "$lefs" "$def" "$dir/q" "$count"
    echo "$design qrouter $(python3 "$here/bench/routed_def_stats.py" "$dir/q/qrouter.def") $(metal_length "$lefs" "$dir/q/qrouter.def") $(judged "$lefs" "$dir/q/qrouter.def" "$dir/q") $(measured "$dir/q/time.log")"
  fi
  for router in maze_router global_router fast_router default_script design_script; do
    [[ " ${ROUTERS:-qrouter maze_router} " == *" $router "* ]] || continue
    rm -f "$dir/s/suite.def"
    if run_suite "$lefs" "$def" "$dir/s" "$native" "$router" && [[ -f $dir/s/suite.def ]]; then
      echo "$design $router $(grep -o 'left <[0-9]*>' "$dir/s/suite.log") $(grep -ao 'converged in [0-9]*\|failed to converge' "$dir/s/suite.log" | tr ' ' _) $(python3 "$here/bench/routed_def_stats.py" "$dir/s/suite.def") $(metal_length "$lefs" "$dir/s/suite.def") $(judged "$lefs" "$dir/s/suite.def" "$dir/s") $(measured "$dir/s/suite_time.log")"
      echo "$design $router $(against_qrouter "$lefs" "$dir" "$router")"
    else
      echo "$design $router not available (the router or its test module is not built)"
    fi
  done
}

for n in "${sizes[@]}"; do
  # Room for four sites a terminal on the 2-micron lattice.
  side=$(python3 -c "import math; print(2 * math.ceil(math.sqrt(4 * $n)) + 4)")
  dir=$out/n$n
  python3 "$tools/maze_fixture.py" "$dir" --nets "$n" --layers "$layers" --width "$side" --height "$side" \
    --scatter 20 --seed 1 || exit 1
  mkdir -p "$dir/s" && cp "$dir"/d.{par,lib,ckt,pl1} "$dir/s/"
  one "n$n" "$dir/d.lef" "$dir/d.def" "$dir" d "$layers"
done

# The ISPD 2018 sample (ISPD=1), unrouted as it comes, the technology and
# its cells in one LEF.
convox=$(find "$build" -maxdepth 2 -type f -name convox -perm -u+x 2>/dev/null | head -1)
if [[ ${ISPD:-0} == 1 ]]; then
  ispd=$here/tests/data/ispd18
  dir=$out/ispd
  mkdir -p "$dir/s/icdir/tcl/translate" && cp "$here/convox/translate/init.tcl" "$dir/s/icdir/tcl/translate/"
  printf 'icread_lef %s\nicread_def %s\nicwrite_ic ispd\nicwrite_placement ispd.pl1\n' "$ispd/ispd18_sample.input.lef" \
    "$ispd/ispd18_sample.input.def" >"$dir/s/translate.tcl"
  [[ -n $convox ]] && (cd "$dir/s" && ICDIR=$dir/s/icdir "$convox" -Q -d translate.tcl ispd >translate.log 2>&1)
  design_script=$ispd/ispd_route.tcl
  one ispd "$ispd/ispd18_sample.input.lef" "$ispd/ispd18_sample.input.def" "$dir" ispd ""
fi

# gcd with its signal routing stripped (GCD=0 leaves it out).
[[ ${GCD:-1} == 0 ]] && exit 0
data=$here/tests/data/nangate45
dir=$out/gcd
mkdir -p "$dir/s"
python3 - "$data/gcd_nangate45.def" "$dir/gcd.def" <<'EOF'
import re, sys
t = open(sys.argv[1]).read()
a, b = t.index("\nNETS "), t.index("\nEND NETS")
# Each net's name on a line of its own, as qrouter needs to write its routes back.
nets = re.sub(r"^(\s*- \S+) ", r"\1\n      ", re.sub(r"\s*\+ ROUTED[^;]*", " ", t[a:b]), flags=re.M)
open(sys.argv[2], "w").write(t[:a] + nets + t[b:])
EOF
# The suite reads it as the translator writes it in native files.
if [[ -n $convox ]]; then
  mkdir -p "$dir/s/icdir/tcl/translate" && cp "$here/convox/translate/init.tcl" "$dir/s/icdir/tcl/translate/"
  # The cells' obstructions as wires, which the router keeps its spacing from.
  printf 'icread_lef %s\nicread_lef -model_obs wire %s\nicread_def %s\nicwrite_ic gcd\nicwrite_placement gcd.pl1\n' "$data/Nangate45_tech.lef" \
    "$data/Nangate45_stdcell.lef" "$dir/gcd.def" >"$dir/s/translate.tcl"
  (cd "$dir/s" && ICDIR=$dir/s/icdir "$convox" -Q -d translate.tcl gcd >translate.log 2>&1)
fi
# All ten metals, as the suite's router is given them.
design_script=$data/gcd_route.tcl
one gcd "$data/Nangate45_tech.lef,$data/Nangate45_stdcell.lef" "$dir/gcd.def" "$dir" gcd ""
