# The cell grid: definition, and snapping cells, rows and routing areas.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load nets.lib nets.ckt
t icgrid define
t icgrid define {0.01 0 0.02 0.005}
t icgrid define
t icgrid define {-1 0 1 0}
t icgrid define {1 2 3}
t icgrid define {1 x 3 4}
t icgrid define "\{"
t icgrid define
# The lower-left corner of i1 at 0.013 goes up, down or to the nearer line.
t icdb_inst i1 0.013 0.7
t icgrid cells up
t icdb_inst i1
t icdb_inst i1 0.013 0.7
t icgrid cells down
t icdb_inst i1
t icdb_inst i1 0.013 0.7
t icgrid cells
t icdb_inst i1
t icgrid cells sideways
t icgrid cells CLOSEST
# Rows keep their size and are recentred.
t icdb_rows grid.blk
t icdb_row 1
t icdb_row 2
t icgrid rows closest
t icdb_row 1
t icdb_row 2
t icgrid rows
t icgrid routing
t icnet prerouting b clf metal1 {0 0 1 0}
t icdb_origin 0.013 0.027
t icgrid routing Up
t icdb_origin
t icgrid define {0 0 0 0}
t icgrid define
t icgrid bogus
t icgrid
t icgrid -help
