# The window of kiboedit.
source [file join [file dirname [info script]] window.tcl]
icwindow_build kiboedit
