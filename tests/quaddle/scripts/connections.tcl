# Connections and placed geometry of instances: pin geometry under every
# orientation and the mirror flags, pin centres, boxes, bindings, nets,
# pins, placement lines and positions.
# A hundred internal units per user unit: results show halves of a unit,
# and the mirror flags add one internal unit (0.01).
icdb_scale 100
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load place.lib place.ckt
# Pin A is the box (0 0) (2 1); the instance stands at (10 20).  Each
# orientation gives the box that the transform table gives, corner by
# corner: (X, Y) of the model points (0 0) and (2 1).
icinstance xpos u1 10
icinstance ypos u1 20
proc box {x y} {
  set px {0 2}; set py {0 1}
  set xs {}; set ys {}
  foreach p $px q $py {
    lappend xs [expr "$x"]; lappend ys [expr "$y"]
  }
  return [list [tcl::mathfunc::min {*}$xs] [tcl::mathfunc::min {*}$ys] \
               [tcl::mathfunc::max {*}$xs] [tcl::mathfunc::max {*}$ys]]
}
set table {
  0 {10 + $p} {20 + $q}
  1 {10 + $p} {20 - $q}
  2 {10 - $p} {20 + $q}
  3 {10 - $p} {20 - $q}
  4 {10 - $q} {20 - $p}
  5 {10 + $q} {20 + $p}
  6 {10 - $q} {20 + $p}
  7 {10 + $q} {20 - $p}
}
foreach {o x y} $table {
  icinstance orient u1 $o
  set pin [lindex [icinstance pin u1 A] 0]
  set xs {}; set ys {}
  foreach {a b} [lrange $pin 1 end] {lappend xs $a; lappend ys $b}
  set got [list [tcl::mathfunc::min {*}$xs] [tcl::mathfunc::min {*}$ys] \
                [tcl::mathfunc::max {*}$xs] [tcl::mathfunc::max {*}$ys]]
  puts "orient $o: pin $pin box $got expected [box $x $y] centre [icinstance pincenter u1 A]"
}
# Secondary geometry: the rectangle goes through the port-rectangle
# transform, the polygon through the table.
t icinstance orient u1 6
t icinstance pin u1 B
t icinstance pin u1 NOSUCH
t icinstance pincenter u1 B
t icinstance orient u1 3
t icinstance pincenter u1 A
# The mirror flags add one to every X and Y of the table, not to the
# transformed rectangles.
t icdb_mirror 1 0
t icinstance pin u1 B
t icinstance pincenter u1 A
t icdb_mirror 0 1
t icinstance pincenter u1 A
t icdb_mirror 0 0
# Boxes: relative to the lower left, in chip coordinates with any other
# word, with the pins that stick out.
t icinstance orient u1 0
t icinstance bbox u1
t icinstance bbox u1 -abs
t icinstance bbox u1 -pins
t icinstance bbox u1 -pins -abs
t icinstance bbox u1 a b c
# Placement lines and positions.
t icinstance placed u1
t icinstance xpos u1 -boundary 100
t icinstance xpos u1 -boundary
t icinstance xpos u1
t icinstance orient u1 2
t icinstance xpos u1 -boundary
t icinstance ypos u1 -boundary 7 -boundary
t icinstance ypos u1
t icinstance ypos u1 x
t icinstance placed u1
t icinstance placed m1
# Bindings in model order and in instance order, nets and pins.
t icinstance binding u1
t icinstance binding u1 -instorder
t icinstance binding u1 -instorder -ignorefeed -model -pintype -pinattr
t icinstance pins u1
t icinstance pinnames u1
t icinstance pin_netid u1 B
t icinstance pin_netid u1 NOSUCH
t icinstance nets u1
t icinstance nets u1 -index
t icinstance bind u1 F n9
t icinstance bind u1 F n9
t icinstance bind u1 NOSUCH n9
t icinstance bind u1 F
t icinstance binding u1 -ins
t icinstance unbind u1 F
t icinstance unbind u1 NOSUCH
t icinstance unbind u1 A
t icinstance binding u1
t icinstance pins u1
t icinstance nets u1
# Global nets are left out on request.
t icdb_cons global.con
t icinstance nets u1 -noglobal
t icinstance nets u1 -noglobal -global
t icinstance binding u1 -noglobal
