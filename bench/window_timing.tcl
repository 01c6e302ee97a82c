# Timing a window's redraws from a script: the best of three runs of a
# script in seconds (best), and the view of the canvas .c as
# "x1,y1,x2,y2" in design units (view).
proc best {script} { set b 1e9; for {set i 0} {$i < 3} {incr i} { set t [lindex [time $script] 0]; if {$t < $b} { set b $t } }; expr {$b / 1e6} }
# The view in design units, from the screen places of the origin and of a
# point far enough from it that the scale comes out to a few parts in ten
# thousand; screen places are 16-bit numbers, so the point is not taken
# farther.
proc view {} {
  lassign [icposition screen 0 0] ax ay
  for {set span 10.0} {1} {set span [expr {$span * 10}]} {
    lassign [icposition screen $span $span] bx by
    if {$bx - $ax >= 2000 || $span > 1e15} break
  }
  set s [expr {double($bx - $ax) / $span}]
  set x1 [expr {-$ax / $s}]; set y2 [expr {$ay / $s}]
  return "$x1,[expr {$y2 - [winfo height .c] / $s}],[expr {$x1 + [winfo width .c] / $s}],$y2"
}
# The view zoomed to a quarter of its width and height about its centre.
proc zoom_sixteenth {} {
  lassign [split [view] ,] x1 y1 x2 y2
  set w [expr {($x2 - $x1) / 4}]; set h [expr {($y2 - $y1) / 4}]
  set cx [expr {($x1 + $x2) / 2}]; set cy [expr {($y1 + $y2) / 2}]
  iczoom fit [expr {$cx - $w / 2}] [expr {$cy - $h / 2}] [expr {$cx + $w / 2}] [expr {$cy + $h / 2}]
}
