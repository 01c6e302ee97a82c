# Temporary drawing objects: adding, listing, clearing, colours and line
# widths, and their drawing into a recording back end.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load nets.lib
t icdb_techno
t iceditobj width
t iceditobj list
t iceditobj rect metal1 {0 0 1 1}
t iceditobj via via12 {5 5} -id 4
t iceditobj list
t iceditobj list x
t iceditobj clear 7
t iceditobj clear 4
t iceditobj list x
t iceditobj clear
t iceditobj width
t iceditobj color
# A width (or colour) before any object: the objects that follow get it.
t iceditobj width 3
t iceditobj width 0
t iceditobj width -3
t iceditobj width
t iceditobj bo metal2 {0 0 2 1}
t iceditobj rec 3 {2 1 0 0} -id 2
t iceditobj line 3 {0 0 1 1} -gds
t iceditobj arb metal1 {0 0 0 1 1 1 1 0 5}
t iceditobj arb metal1 {}
t iceditobj path metal2 0.2 {0 0 0 1 1 1} -flush -id 9
t iceditobj path metal2 0.2 {0 0 1 0} -flush -plus
t iceditobj path metal2 0.2 {}
t iceditobj list attributes
# Refusals leave the list as it was.
t iceditobj li
t iceditobj bogus
t iceditobj rect metal1 {0 0 1}
t iceditobj rect metal1 {0 0 1 1 2}
t iceditobj rect metal1 "\{"
t iceditobj rect metal1 {0 0 1 x}
t iceditobj rect nolayer {0 0 1 1}
t iceditobj rect 9 {0 0 1 1}
t iceditobj rect 9 {0 0 1 1} -gds
t iceditobj rect metal1 {0 0 1 1} -id
t iceditobj rect metal1 {0 0 1 1} -id x
t iceditobj rect metal1
t iceditobj box
t iceditobj arb metal1
t iceditobj path metal1 0 {0 0 1 1}
t iceditobj path metal1 -1 {0 0 1 1}
t iceditobj path metal1 x {0 0 1 1}
t iceditobj path nolayer 1 {0 0 1 1}
t iceditobj path metal1 1
t iceditobj via novia {0 0}
t iceditobj via via12 {0 0 1}
t iceditobj via via12
t iceditobj list
# Drawing: every layer visible, then only metal1 (id 1) and via1 (id 2).
t icdb_record_draw
t icdb_draw
t icdb_draw 1 2
t iceditobj clear
t icdb_draw
t iceditobj via via12 {1 1}
t icdb_draw 1 2
# A colour asked for before any object starts the edit state with line width 0.
t iceditobj clear
t iceditobj color red
t iceditobj rect metal1 {0 0 1 1}
t iceditobj list x
t iceditobj
