# Whole models: creation, names and versions, types, flags, classes,
# orientations, instances, removal.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load cells.lib cells.ckt
t icmodel number
t icmodel types
t icmodel create
t icmodel create
t icmodel create M1 va
t icmodel create M1 vb
t icmodel create M1
t icmodel bbox _icadded_model1
t icmodel synthesized _icadded_model1
t icmodel synthesized _icadded_model1 off
t icmodel synthesized AND2
t icmodel type _icadded_model1
t icmodel type _icadded_model1 STANDARD PAD
t icmodel type _icadded_model1 FEEDCELL
t icmodel type _icadded_model1 HARDWIRED
t icmodel type _icadded_model1 CELL
t icmodel type M1 STANDARD GROUP
t icmodel get -type STANDARD
t icmodel get -type GROUP
t icmodel get -type {FEED HARD}
t icmodel get -bogus
t icmodel get -type
t icmodel get -type "\{"
t icmodel rowbased RAM
t icmodel rowbased _icadded_model1
t icmodel orient AND2
t icmodel orient AND2 {0 9 2}
t icmodel orient AND2 {0 x}
t icmodel orient AND2 "\{"
t icmodel alignment AND2
t icmodel alignment AND2 bot
t icmodel alignment AND2 align_supply
t icmodel alignment AND2 ALIGN_CENTERED
t icmodel alignment AND2 t
t icmodel alignment AND2 sideways
t icmodel class AND2
t icmodel class AND2 2 0 3
t icmodel class AND2 x
t icmodel double_height AND2
t icmodel double_height AND2 on
t icmodel double_height AND2 maybe
t icmodel required NOSUCH
t icmodel required NOSUCH true
t icmodel required NOSUCH
t icmodel version RAM
t icmodel versions RAM
t icmodel instances RAM
t icmodel rename M1 M2
t icmodel exists M1
t icmodel versions M2
t icmodel free AND2
t icmodel free M2
t icmodel exists M2
t icmodel end M2
t icmodel end _icadded_model2
t icmodel number
