# Fixed-placement constraints: setting, reading back in both forms,
# neighbourhoods that grow, trial constraints, types, deletion, the
# argument checks and the extension.
icdb_scale 1
cd $env(ZORVEX_TEST_DATA)/quaddle
t icfix_instance get
t icdb_load place.lib place.ckt
t icdb_rows place.blk
t icfix_instance
t icfix_inst get -help
# Absolute positions, as words or as one list; the options follow.
t icfix_instance set u1 FIXED 100 200
t icfix_instance get u1
t icfix_instance get
t icfix_instance set m1 FIXED {30 40} ORIENT 2
t icfix_instance get m1
t icinstance xpos m1
t icfix_instance set m1 FIXED 30 40 CELL_ORIGIN L B ORIENT 1
t icfix_instance get m1 -nei
# A row location on a standard cell: the word in place of BLOCK is not read.
t icfix_instance set u2 INITIALLY 10 FROM LEFT anything 2
t icfix_instance get u2 -nei
t icfix_instance set u2 INITIALLY 10 BLOCK 1
t icfix_instance get u2 -neighborform
# Sides on a macro.
t icfix_instance set m1 RIGIDLY 10 FROM RIGHT 20 FROM TOP
t icfix_instance get m1 -nei
t icfix_instance get m1 -nei -adjusted
t icfix_instance set m1 RIGIDLY 10 FROM RIGHT 20 BELOW TOP
t icfix_instance get m1
t icfix_instance set m1 RIGIDLY 10 FROM MIDDLE 20 FROM TOP
t icfix_instance set m1 RIGIDLY 10 FROM RIGHT 20 FROM SIDE
# Neighbourhoods: a second one adds to the first, another type replaces them.
t icfix_instance set m1 NEIGHBORHOOD {0 0} {100 FROM RIGHT 50} ORIENT 0
t icfix_instance get m1
t icfix_instance set m1 RIGID_NEIGHBORHOOD {5 5 CELL_ORIGIN L B} {10 FROM LEFT 20 FROM TOP CELL_ORIGIN R T}
t icfix_instance get m1
t icfix_instance get m1 -adj
t icfix_instance set m1 NEIGHBORHOOD {1 2 FROM BOTTOM} {3 FROM LEFT 4 CELL_ORIGIN R T} ORIENT 3
t icfix_instance get m1
t icfix_instance set m1 NEIGHBORHOOD {1 2 FROM BOTTOM} {3 FROM LEFT 4} ORI 3 ignored
t icfix_instance set m1 NEIGHBORHOOD {1 2 FROM BOTTOM} {3 FROM LEFT 4} SIDE 3
t icfix_instance set m1 NEIGHBORHOOD {1 2 3} {0 0}
t icfix_instance set m1 NEIGHBORHOOD {0 0} {1 2 ON LEFT}
t icfix_instance set m1 NEIGHBORHOOD {0 0} {1 x}
t icfix_instance set m1 NEIGHBORHOOD "\{" {0 0}
t icfix_instance set m1 NEIGHBORHOOD {0 0} "\{"
t icfix_instance type m1
t icfix_instance set m1 FIXED 1 2
t icfix_instance get m1 -nei
# Types.
t icfix_instance type m1 NEIGHBORHOOD
t icfix_instance type m1 none
t icfix_instance type m1 rigidly
t icfix_instance type m1 SOMEWHERE
t icfix_instance type u1 hardcell
t icfix_instance type u1 FIXED
t icfix_instance type i1 FIXED
t icfix_instance type
# Only the exact word selects fix.
t icfix_instance fi m1
t icfix_instance fix m1 FIXED 3 4 VALID_ORIENTS {0 2}
t icfix_instance get m1
t icinstance fi m1 FIXED 5 6
t icfix_instance get m1
# The result of get is a set command's words.
set g [icfix_instance get m1]
t icfix_instance set {*}$g
t string equal $g [icfix_instance get m1]
# A trial constraint: the old one stays, a failing trial too.
t icfix_instance placed m1 FIXED 50 60
t icfix_instance get m1
t icfix_instance placed m1 FIXED 50 60 ORIENT 9
t icfix_instance get m1
t icfix_instance fix_orient m1
t icinstance valid_orients m1
t icfix_instance fix_orient m1 extra
t icfix_instance set m1 NONE 0 0
t icfix_instance get m1
t icfix_instance delete u1
t icfix_instance delete u1 extra
t icfix_instance get
# The argument checks of set.
t icfix_instance set m1 FIXED 1
t icfix_instance set m1 FIXED 1 2 3 4 5 6 7 8 9 10 11
t icfix_instance set nosuch FIXED 1 2
t icfix_instance set m1 LOOSELY 1 2
t icfix_instance set m1 FIXED 1 y
t icfix_instance set m1 FIXED {}
t icfix_instance set m1 FIXED 1 2 CELL_ORIGIN L
t icfix_instance set m1 FIXED 1 2 ORIENT
t icfix_instance set m1 FIXED 1 2 ORIENT 8
t icfix_instance set m1 FIXED 1 2 ORIENT x
t icfix_instance set m1 FIXED 1 2 VALID_ORIENTS
t icfix_instance set m1 FIXED 1 2 VALID_ORIENTS "\{"
t icfix_instance set m1 FIXED 1 2 VALID_ORIENTS {1 12}
t icfix_instance set m1 FIXED 1 2 SPIN 2
# A program's extension hears every new constraint and prints its usage.
t icdb_instance_extension
t icfix_instance set m1 FIXED 7 8
t icfix_instance hello
t icfix_instance
