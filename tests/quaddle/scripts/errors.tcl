# Refusals: a wrong number of words, an unknown option and an unknown
# object for every subcommand.  Each prints its message (or leaves the
# interpreter's) and leaves the database as it was.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load cells.lib cells.ckt

proc snapshot {} {
  set all {}
  foreach m [icmodel get] {
    lappend all $m [icmodel versions $m] [icmodel type $m] [icmodel boundary $m] \
        [icmodel pins $m] [icmodel keepouts $m] [icmodel delays $m] [icmodel orient $m] \
        [icmodel alignment $m] [icmodel class $m] [icmodel double_height $m]
    foreach p [icmodel pinnames $m] {
      lappend all [icmodel pinattribute $m $p]
      foreach d [icmodel delays $m] { lappend all [icmodel delay $m [lrange $d 0 1]] }
    }
  }
  return $all
}
set before [snapshot]

foreach call {
  {alignment} {alignment NOSUCH} {alignment AND2 diagonal}
  {bbox} {bbox NOSUCH} {bbox AND2 a b c}
  {boundary} {boundary NOSUCH} {boundary AND2 {0 0 1}} {boundary AND2 a b c}
  {class} {class NOSUCH} {class AND2 one}
  {composite_array AND2 2} {composite_array NOSUCH 1 1 X} {composite_array AND2 1 1 RAM}
  {create A} {create A b c} {create AND2 v9}
  {delay AND2} {delay NOSUCH {A Z}} {delay AND2 {NOPE Z}} {delay AND2 A}
  {delays} {delays NOSUCH}
  {delete pin} {delete pin AND2} {delete pin NOSUCH A} {delete port AND2 A}
  {delete port AND2 A NOPORT} {delete keepout AND2 metal1} {delete keepout AND2 metal9 {0 0 1 1}}
  {delete widget AND2 A} {delete pin AND2 A}
  {diffusion_area AND2} {diffusion_area AND2 NOPE} {diffusion_area NOSUCH A}
  {diffusion_area AND2 A big}
  {double_height} {double_height NOSUCH}
  {end} {end NOSUCH} {end AND2 extra}
  {exists} {exists a b}
  {free} {free NOSUCH} {free AND2}
  {gate_area AND2} {gate_area AND2 NOPE}
  {get -type} {get -type "\{"}
  {height} {height NOSUCH}
  {instances} {instances NOSUCH}
  {keepout type AND2 metal1} {keepout type AND2 metal1 {0 0 1}} {keepout type NOSUCH metal1 {0 0 1 1}}
  {keepout type AND2 nolayer {0 0 1 1}}
  {keepouts} {keepouts NOSUCH} {keepouts AND2 -layers}
  {layers} {layers NOSUCH}
  {orient} {orient NOSUCH} {orient AND2 "\{"}
  {pdiffusion_area AND2 B} {pdiffusion_area AND2 B NOPORT}
  {pgate_area AND2 B} {pgate_area AND2 NOPE B}
  {pin AND2} {pin NOSUCH A} {pin AND2 NOPE} {pin AND2 A sideways} {pin AND2 A colour red}
  {pin AND2 A extra rename X}
  {pinattribute AND2} {pinattribute AND2 NOPE} {pinattribute AND2 A sideways}
  {pin_exists AND2} {pin_exists NOSUCH A}
  {pinnames} {pinnames NOSUCH}
  {pins} {pins NOSUCH} {pins AND2 -offset} {pins AND2 -offset {1 2 3}}
  {pintype AND2} {pintype AND2 NOPE}
  {pobject} {pobject create AND2 A} {pobject create AND2 A NOPORT} {pobject free x}
  {pobject open}
  {portoption AND2 A} {portoption AND2 A A -layer} {portoption AND2 A A -colour red}
  {portoption AND2 A A -conductor}
  {ports AND2} {ports AND2 NOPE}
  {rename AND2} {rename NOSUCH X}
  {rename_pin AND2 A} {rename_pin AND2 NOPE X}
  {required}
  {routing_partition} {routing_partition NOSUCH} {routing_partition AND2 wide}
  {rowbased} {rowbased NOSUCH}
  {sboundary} {sboundary NOSUCH} {sboundary AND2 {0 0}}
  {softpin AND2} {softpin SOFT NOPE} {softpin SOFT P restrictside "\{"}
  {softpin SOFT P restrictside {}}
  {synthesized} {synthesized NOSUCH} {synthesized AND2 sometimes}
  {type} {type NOSUCH} {type AND2 BIG}
  {version} {version NOSUCH}
  {versions} {versions NOSUCH}
  {width} {width NOSUCH}
} {
  t icmodel {*}$call
}
if {$before eq [snapshot]} { puts "database unchanged" } else { puts "database CHANGED" }
