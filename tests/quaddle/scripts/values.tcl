# Coordinates and areas cross the script interface in user units: the
# library's grid of 0.001 makes 1000 internal units per user unit.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load cells.lib
t icmodel width AND2
t icmodel width AND2 -raw
t icmodel height AND2 -raw
t icmodel routing_partition AND2 1.5
t icmodel routing_partition AND2 " 2 "
t icmodel routing_partition AND2 0.0004
t icmodel routing_partition AND2 2um
t icmodel routing_partition AND2 ""
t icmodel routing_partition AND2 12345678901234567890123456789012345678901234567890123456789
t icmodel routing_partition AND2 1e999
t icmodel routing_partition AND2
t icmodel routing_partition AND2 unset
# A coordinate result is a value of its own: arithmetic sees user units.
set w [icmodel width AND2]
t expr {$w * 2}
# Areas scale by the square of the scale and print with twice the decimals.
t icmodel diffusion_area AND2 A 2
t icmodel pdiffusion_area AND2 B B2 2.5
t icmodel pdiffusion_area AND2 B B2
t icmodel gate_area AND2 B 0.25
t icmodel pgate_area AND2 B B
