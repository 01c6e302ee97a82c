# The window of wirlex: the drawing window with the router's menus, kept in
# step with the display settings through icmenuG, and the procedures the
# router calls.
source [file join [file dirname [info script]] window.tcl]
icwindow_build wirlex

# The menus: each entry runs an icdraw setting; the router sets icmenuG.
proc icwirlex_menus {} {
    menu .menubar -tearoff 0
    menu .menubar.view -tearoff 0
    .menubar add cascade -label View -menu .menubar.view
    foreach option {grid labels keepouts keepins drc fullview} {
        .menubar.view add checkbutton -label $option -variable icmenuG($option) \
            -onvalue 1 -offvalue 0 -command [list icmenu_toggle $option]
    }
    .menubar.view add separator
    foreach mode {off zero expand mst 3d} {
        .menubar.view add radiobutton -label "routing $mode" -variable icmenuG(routing) \
            -value $mode -command [list icdraw routing $mode]
    }
    menu .menubar.drc -tearoff 0
    .menubar add cascade -label Violations -menu .menubar.drc
    foreach step {run first next prev nrule prule current clear} {
        .menubar.drc add command -label $step -command [list icdrc_error $step -graphical]
    }
    . configure -menu .menubar
}

# The text of the violation shown; kept in icdrc_textG for scripts.
proc icdrc_text {text} {
    global icdrc_textG
    set icdrc_textG $text
    if {[winfo exists .transcript]} {
        .transcript insert end "$text\n"
        .transcript see end
    }
}

# At the end of a run with changed routing: go on with the exit.
proc icautosave_query {} {
    return 0
}

namespace eval ::iceditinst {}

# Waits for a click on the drawing canvas and answers the index of the
# instance there (0 for none).
proc ::iceditinst::pick_inst {prompt} {
    set point [icpickpt -quiet $prompt]
    if {[llength $point] != 2} { return 0 }
    return [icmacro tell [lindex $point 0] [lindex $point 1]]
}

icwirlex_menus
# A line typed into the entry reaches the router as ickey: the answer to
# the prompt or pick waiting for it, else a command.
bind .cmd <Return> {ickey $icinputG}
