package ifneeded cadenzo 1.0 [list load [file join $dir cadenzet.so] Zorvex_flow]
