# Prerouting into the routing store and the routing text of nets, plain and
# decomposed into rectangles.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load nets.lib nets.ckt
t icnet routing b
t icnet routing exists b
t icnet prerouting b clf metal1 {0 0 100 0} -width 10
t icnet routing exists b
t icnet routing b
t icnet routing b -magic
t icnet prerouting c clf metal1 {0 0 100 0} -width 10 -plus
t icnet routing c -mag
t icnet routing c
# Flush ends: the first segment reaches over the joint, the last does not.
t icnet prerouting a wire metal2 {0 0 0 50 30 50 30 80} -width 4 -flush -feed -keepout
t icnet routing a
t icnet routing a -magic
t icnet prerouting a path metal1 {0 0 10 10} -width 2
t icnet routing a -magic
t icnet prerouting a clf metal3 {5 5}
t icnet routing a
# Vias: plain, arrays, orientation, decomposed.
t icnet prerouting 1 via via12 {1 2}
t icnet prerouting 1 via via12 {3 4} -array 2 3 -orient 2 -fixed -keepout
t icnet prerouting 1 via via23 {5 6} -array 0 3
t icnet routing 1
t icnet routing 1 -vialayers
t icnet prerouting 1 via novia {7 8}
t icnet routing 1
# Regions: the same region reuses its area, other regions get their own.
t icnet prerouting {d:1} clf metal1 {0 0 1 0} -region pads
t icnet prerouting {d:1} clf metal1 {0 1 1 1} -region top
t icnet prerouting {d:1} clf metal1 {0 2 1 2} -region pads
t icnet prerouting {d:1} clf metal1 {0 3 1 3} -region 3
t icnet routing {d:1}
# Refusals.
t icnet prerouting b rect metal1 {0 0 1 1}
t icnet prerouting b box metal1 {0 0 1 1}
t icnet prerouting b clf metal1 {0 0 1}
t icnet prerouting b clf nolayer {0 0 1 1}
t icnet prerouting b clf metal1 {0 0 1 1} -width
t icnet prerouting b clf metal1 {0 0 1 1} -bogus
t icnet prerouting b via via12 {0 0 1}
t icnet prerouting b via via12 {0 0} -orient
t icnet prerouting b via via12 {0 0} -array 2
t icnet prerouting b via via12 {0 0} -region
t icnet prerouting b clf metal1 {0 x}
t icnet prerouting nosuch clf metal1 {0 0}
t icnet prerouting b clf
t icnet routing
t icnet routing nosuch -magic
t icnet routing b
