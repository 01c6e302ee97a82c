# The drawing window of the suite's programs: a status line, the drawing
# canvas, the command entry and the transcript.  The drawing layer finds
# the widgets through icsymbolicNameG.
proc icwindow_build {title} {
    global icsymbolicNameG
    wm title . $title
    frame .bar
    button .bar.status -text Idle -width 8
    button .bar.pause -text Pause -width 8
    label .bar.position -anchor w -width 24
    label .bar.lcmd -text LCmd: -anchor w
    pack .bar.status .bar.pause .bar.position -side left
    pack .bar.lcmd -side left -fill x -expand 1
    canvas .c -width 500 -height 400 -borderwidth 0 -highlightthickness 0 -background black
    entry .cmd -textvariable icinputG
    text .transcript -height 8
    pack .bar -side top -fill x
    pack .c -side top -fill both -expand 1
    pack .cmd .transcript -side top -fill x
    array set icsymbolicNameG {
        iccanvas .c icstatus .bar.status icpause .bar.pause icposition .bar.position
        icbuttonr .bar.lcmd iccommand .cmd ictranscript .transcript icmenu FHNONE icmemory FHNONE
    }
}

# Redraws after the window changed size, once the events have settled.
proc icqueue_redraw {} {
    after cancel {icredraw -force}
    after idle {icredraw -force}
}

# A menu's check button: the icdraw option takes the menu variable's value.
proc icmenu_toggle {option} {
    global icmenuG
    icdraw $option $icmenuG($option)
}
