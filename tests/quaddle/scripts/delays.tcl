# Delay arcs: listing, descriptions of tables and plain values, timing
# checks, and changing one table value.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load cells.lib
t icmodel delays AND2
t icmodel delays DFF
t icmodel delay AND2 {A Z}
t icmodel delay AND2 {A,Z}
t icmodel delay AND2 {B Z}
t icmodel delay DFF {CK D}
t icmodel delay DFF {CK Q}
t icmodel delay AND2 {A Z B}
t icmodel delay AND2 {Q Z}
t icmodel delay AND2 {A B}
t icmodel delay AND2 {A Z} RISETIME value 1 2 0.14
t icmodel delay AND2 {A Z} FALLTIME value 2 1 -1
t icmodel delay AND2 {A Z}
t icmodel delay AND2 {A Z} RISETIME value 0 1 0.14
t icmodel delay AND2 {A Z} RISETIME value 1 3 0.14
t icmodel delay AND2 {A Z} SLOPE value 1 1 0.14
t icmodel delay AND2 {A Z} SETUP_POSEDGE_RISETIME value 1 1 0.14
t icmodel delay AND2 {A Z} RISETIME value x 1 0.14
t icmodel delay AND2
