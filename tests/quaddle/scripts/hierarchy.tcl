# Model instances of a hierarchical model, with their places and bindings.
cd $env(ZORVEX_TEST_DATA)/native
t icdb_load basic.lib basic.ckt
t icmodel instances TOP
t icmodel instances TOP -placed -nets
t icmodel instances TOP -init -pla
t icmodel instances INV
t icmodel free LATE
t icmodel free INV
t icmodel type TOP
t icmodel pins INV
