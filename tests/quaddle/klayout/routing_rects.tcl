# Loads gcd's routed DEF into the routing store and writes, for every net
# with routing, the rectangles of its routing text decomposed per layer, the
# end points of its flush wires (where DEF extends a wire by half its width)
# and its vias, in microns:
#   NET <name> / R <layer> x1 y1 x2 y2 / E <layer> x y width / V <via> x y
set data [lindex $argv 0]
set out [open [lindex $argv 1] w]
cd $data
icdb_load nangate45.lib gcd_nangate45.ckt
icdb_wiring gcd_nangate45.def
# Nets by index: a net word is read as a list, which would take the
# backslashes out of escaped names.
for {set net 1} {$net <= [icnet number]} {incr net} {
  if {![icnet routing exists $net]} continue
  puts $out "NET [icnet name $net]"
  foreach item [icnet routing $net -magic] {
    lassign $item kind layer box
    puts $out "R $layer [join $box]"
  }
  foreach item [icnet routing $net] {
    switch [lindex $item 0] {
      FLUSHPATH {
        lassign $item kind layer width_word width points
        set n [llength $points]
        foreach i [list 0 [expr {$n - 2}]] {
          puts $out "E $layer [lrange $points $i [expr {$i + 1}]] $width"
        }
      }
      VIA {
        lassign $item kind via point
        puts $out "V $via [join $point]"
      }
    }
  }
}
close $out
