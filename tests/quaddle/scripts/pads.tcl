# Pads and pad groups: exact and relative constraints, sides, orientations,
# ranges and order; descriptions; pad groups in order; the constraints file
# with its backups, read back into the same settings.
icdb_scale 1
set work [pwd]
cd $env(ZORVEX_TEST_DATA)/quaddle
# Prints a written file, its dates left out.
proc show {file} {
  set f [open $file]
  regsub -all -line { on .*$} [read -nonewline $f] { on <date>} text
  close $f
  puts "--- [file tail $file]\n$text"
}
t icpad get
t icpadgroup exists g
t icpadgroup get
t icdb_load place.lib place.ckt
t icdb_cons pads.con
t icpad
t icpad get -help
t icpadgroup
t icpad get
t icpad exists p1
t icpad exists nosuch
t icpad exists
t icpad type p1
t icpad info p1
t icpad info p2
t icpad info nosuch
t icpad info
t icpad nosuch p1
# Exact constraints need one side, or any side with an orientation.
t icpad exact p1 100 200 -side L
t icinstance placed p1
t icpad info p1
t icpad exact p1 100 200 -side LR
t icpad exact p1 -off
t icpad exact p1
t icpad exact p1 100 200 -side all
t icpad exact p1 100 200 -side all -orient 2
t icpad exact p1 100 200 -orient 9
t icpad exact p1 100 200 -orient
t icpad exact p1 100 200 -side
t icpad exact p1 100 200 -tilt 3
t icpad exact p1 100 y
t icpad exact p1 -unconstrained
# Sides: the last allowed one answers; unknown letters are skipped.
t icpad side p1 LT
t icpad side p1 XB
t icpad side p1 ALL
t icpad side p1
t icpad currentside p1
t icpad find_side p1
t icpad currentside p2
# Relative positions along the one allowed side.
t icpad relative p2 50
t icinstance xpos p2
t icpad info p2
t icpad relative p1 50
t icpad side p1 LR
t icpad relative p1 50
t icpad relative p1 60 -side R -orient 9
t icpad relative p1 60 -side R -orient 3
t icpad relative p1 60 -side R -spin 3
t icpad relative p1
# Where a pad stands decides its side.
icinstance xpos p1 -20
icinstance ypos p1 40
t icpad exact p1 -20 40 -side B
t icpad find_side p1
t icpad currentside p1
t icpad side p1
t icpad exact p1 50 95 -side T
t icpad find_side p1
t icpad currentside p1
# Orientations, order and ranges.
t icpad orient p1 3
t icpad orient p1 8
t icpad orient p1 -1
t icpad base_orient p1 5
t icpad base_orient p1 -2
t icpad base_orient p1 x
t icpad order p1
t icpad order p1 fixed
t icpad order p1 NonFixed
t icpad sidespace p2
t icpad sidespace p2 0.2 0.6
t icpad sidespace p2 0.7 0.6
t icpad sidespace p2 0.2 x
t icpad sidespace p2 0.2 0.6
t icpad info p2
# Pad groups keep the order in which their members were added.
t icpadgroup add p1 fixed
t icpadgroup end
t icpadgroup start g1 permute
t icpadgroup start g2 permute
t icpadgroup add p2 fixed
t icpadgroup add p1 nonfixed
t icpadgroup add nosuch fixed
t icpadgroup add p1 loose
t icpadgroup add p1
t icpadgroup end -restrict LR
t icpadgroup start g0 sometimes
t icpadgroup start g0 NOPERMUTE
t icpadgroup add g1 fixed
t icpadgroup end -restrict
t icpadgroup end -sideways T
t icpadgroup end
t icpadgroup start g1 permute
t icpadgroup get
t icpadgroup list g1
t icpadgroup list g0
t icpadgroup list nosuch
t icpadgroup list
t icpadgroup exists g1
t icpadgroup exists p1
t icpadgroup exists
t icpad get
t icpad type g1
t icpad info g1
t icpad info p1
t icpad order p2
t icpadgroup contiguous
t icpadgroup contiguous on
t icpadgroup contiguous
t icpadgroup contiguous maybe
t icpadgroup contiguous off
# The constraints file, and a second copy with its header line.
cd $work
t icpad dumpconstraints pads.con
t icpad dumpconstraints
t icpad dumpconstraints nodir/pads.con
show pads.con
# Saving over a file keeps the old one under the next free backup name,
# and what else the old file said; its outline and pads come from the
# design.
set f [open pads.con a]
puts $f "REQUIRED_MODEL INV\nFIXED m1 (30 40)"
close $f
set f [open pads.con:1 w]
puts $f "# an older backup"
close $f
t icpad saveconstraints pads.con second.con
t lsort [glob pads.con*]
show pads.con
show pads.con:2
show second.con
t icpad saveconstraints
t icpad saveconstraints fresh.con
show fresh.con
# A file that cannot be written beside the old one leaves it in place.
t icpad saveconstraints /proc/version
t file exists /proc/version:1
# Read back, the file gives the same settings: new pad records first.  (A
# pad both exact and relative is placed by the one given last.)
icpad exact p1 -off
icpad exact p1 50 95 -side T
icpad dumpconstraints pads.con
set before [lmap p {p1 p2 g1 g0} {icpad info $p}]
# Deleting a group deletes the groups in it.
t icpadgroup delete g0
t icpadgroup exists g1
t icpadgroup delete g1
t icpadgroup delete
icinstance delete p1
icinstance delete p2
icinstance add PADC p1
icinstance add PADC p2
t icpad info p1
t icdb_cons pads.con
set after [lmap p {p1 p2 g1 g0} {icpad info $p}]
t expr {$before eq $after}
# A pad on the top side is in row -4 of its placement line; a renamed pad
# keeps its record.
t icinstance placed p2
t icinstance rename p2 q2
t icpad exists q2
t icpad exists p2
t icpad currentside q2
t icinstance rename q2 p2
# Pad placement keeps the positions the commands gave: an exact pad where
# it is, a relative one at its place along its side.
icpad exact p1 -off
t icpad exact p1 -15 30 -side L
t icpad relative p2 70
t icdb_place_pads
t icinstance placed p1
t icinstance placed p2
# update rebuilds the pad tree from the instances: settings stay, groups go.
t icpad update
t icpad get
t icpad info p1
t icpadgroup start g3 permute
icinstance delete p1
icinstance delete p2
t icpadgroup end
t icpad get
