# The window of wirlex.
source [file join [file dirname [info script]] window.tcl]
icwindow_build wirlex
