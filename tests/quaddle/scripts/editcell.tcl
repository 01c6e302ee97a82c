# The instance editing command: selection, the instance's data, moves and
# orientation, the centre mode, and the program's callback.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load nets.lib nets.ckt
t icdb_inst i1 1 0.7
t iceditcell name
t iceditcell center
t iceditcell tell 1 1
t iceditcell pick
t iceditcell active
t iceditcell active nosuch
t iceditcell active 2
t iceditcell name
t iceditcell index
t iceditcell active i1
t iceditcell index
t iceditcell name -help
t iceditcell model
t iceditcell version
t iceditcell type
t iceditcell x
t iceditcell y
t iceditcell boundary
t iceditcell relboundary
t iceditcell row
t iceditcell row 1
t iceditcell row_defined
t iceditcell fixed
t iceditcell fixed_defined
t iceditcell vorient
t iceditcell vorient_defined
# Moves and orientation without a callback.
t iceditcell delta-x 0.5
t iceditcell x
t iceditcell delta-y -0.25
t iceditcell delta-y abc
t iceditcell delta-x
t iceditcell y
t iceditcell orient 8
t iceditcell orient -1
t iceditcell orient 7
t iceditcell orient
t iceditcell boundary
t iceditcell orient 0
# A fixed instance stays where it is; an initial position does not fix it.
t icfix_instance set i1 FIXED 1.5 0.45 ORIENT 0
t iceditcell fixed
t iceditcell delta-x 1
t iceditcell x
t icfix_instance set i1 INITIALLY 1.5 0.45
t iceditcell fixed
t iceditcell delta-x 1
t iceditcell x
t icfix_instance delete i1
# Lower-left mode: positions are the oriented boundary's lower-left corner.
t iceditcell center off
t iceditcell macro-x 100
t iceditcell x
t iceditcell macro-x
t iceditcell relboundary
t iceditcell center on
t iceditcell macro-y 3.3
t iceditcell y
t iceditcell center maybe
t iceditcell nosuch
t iceditcell pick extra
# With the program's callback.
t icdb_editcell_callback
t iceditcell tell 100.1 3.3
t iceditcell tell 50 50
t iceditcell pick
t iceditcell delta-x 1
t iceditcell fixed x
t iceditcell orient 2
t iceditcell update
t iceditcell unselect
t iceditcell name
t iceditcell active nosuch
# Starting the editing: the dialog procedure of the program's library.
namespace eval iceditinst { proc edit_inst {} { puts "edit_inst of [iceditcell name] [iceditcell index]" } }
t icdb_editcell 3
t iceditcell name
t icdb_editcell 0
# The selected instance deleted: no instance is picked any more.
t icinstance delete i3
t iceditcell name
namespace eval iceditinst { proc edit_inst {} { error "dialog failed" } }
t icdb_editcell 1
t iceditcell
t iceditcell -help
