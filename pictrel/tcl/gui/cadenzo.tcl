# The window of cadenzo.
source [file join [file dirname [info script]] window.tcl]
icwindow_build cadenzo
