# The window of translate.
source [file join [file dirname [info script]] window.tcl]
icwindow_build translate
