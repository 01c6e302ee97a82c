# Vias: listing, geometry, flags, resistance, the vias between two layers,
# defaults and states, adding and deleting, wire extensions from vias.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load nets.lib
t icvias number
t icvias get
t icvias available metal1 metal2
t icdb_techno
t icvias available metal1 metal2
t icvias available metal2 metal1
t icvias available metal3 metal2
t icvias available metal1 metal3
t icvias available metal1 metal1
t icvias available metal1 via1
t icvias available metal1 nolayer
t icvias available 1 3
t icvias available metal1
t icvias default_up metal1
t icvias default_down metal2
t icvias default_via metal2 metal1
t icvias default_up metal3
t icvias state via12
t icvias state via12b
t icvias state via12 false
t icvias default_up metal1
t icvias state via12b true
t icvias default_up metal1
t icvias state via12 on
t icvias state novia
t icvias state via12 maybe
t icvia geometry via12
t icvia geometry via12 -cut
t icvia geometry via12 -layer metal2
t icvia geometry via12 -layer
t icvia geometry novia
t icvia routing_layers via23
t icvia routing_layers novia
t icvias default via12
t icvias default via12b
t icvias default via12b true
t icvias default via12b
t icvias default novia
t icvias pattern via12
t icvias pattern via12 1
t icvias pattern novia
t icvias topofstackonly via23 yes
t icvias topofstackonly via23
t icvias resistance via12
t icvias resistance via23
t icvias resistance via23 2.5
t icvias resistance via23
t icvias resistance via23 x
# Adding, then the wire extension of an elongated via.
t icvias add viax metal1 metal2 {metal1 -0.27 -0.2 0.27 0.2} {via1 -0.18 -0.18 0.18 0.18} {metal2 -0.2 -0.2 0.2 0.2}
t icvias geometry viax
t icvias extract_wire_extension viax
t icvias geometry viax
t icvias extract_wire_extension viax
t icvias extract_wire_extension via12
t icvias geometry via12
t icvias add_no_geom viap metal1 metal2 metal3
t icvias routing_layers viap
t icvias geometry viap
t icvias add_pattern viaq metal1 metal2 {metal1 0 0 1 1} {metal1 2 0 3 1} {metal2 0 0 3 1}
t icvias pattern viaq
t icvias geometry viaq
t icvias get
t icvias delete viaq
t icvias delete viaq
t icvias number
t icvias available metal2 metal3
t icvias delete via23
t icvias available metal2 metal3
t icvias add viay metal1 metal2 {metal1 0 0 1} {via1 0 0 1 1} {metal2 0 0 1 1}
t icvias add viay metal1 metal2 {metal1 0 0 1 1} "\{" {metal2 0 0 1 1}
t icvias add viay metal1 metal2
t icvias add_pattern viay metal1 metal2 {metal1 0 0 1 1}
t icvias add_no_geom viay metal1
t icvias extract_wire_extension
t icvias delete
t icvias bogus
# An extension is asked first; it answers 4 for the words it leaves.
t icdb_via_extension number
t icvias number
t icvias routing_layers viax
t icvias bogus
t icvia
