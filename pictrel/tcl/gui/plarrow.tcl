# The window of plarrow.
source [file join [file dirname [info script]] window.tcl]
icwindow_build plarrow
