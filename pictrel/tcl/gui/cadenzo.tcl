# The window of cadenzo: the drawing layer's status line, canvas, command
# entry and transcript, and the flow canvas where the flow manager draws
# its flow.  Each program box shows the state of the program's latest run
# as the design log tells it; the selected object has a blue outline.
source [file join [file dirname [info script]] window.tcl]
icwindow_build cadenzo
.c configure -width 1 -height 1
canvas .flow -width 400 -height 240 -background white -borderwidth 0 -highlightthickness 0
pack .flow -before .cmd -side top -fill both -expand 1

namespace eval ::icflow {
    variable canS
    set canS(path) .flow
    variable monitor ""
    variable states
    array set states {}
    variable places
    array set places {}
    variable colours
    array set colours {
        none #d9d9d9 RUNNING #ffff00 COMPLETED #00c000 COMPLETED_WITH_ERRORS #ff8000
        CRASH #ff0000 UNKNOWN #a0a0a0
    }
}

# The state of each program's latest run, from the design log.
proc ::icflow::read_states {} {
    variable monitor
    variable states
    array unset states
    if {[info commands icflow] eq "" || [icflow filename] eq ""} return
    if {$monitor eq ""} {
        # The design directory: above a place or route folder, else here.
        set dir [icflow directory]
        if {$dir eq ""} {set dir [pwd]}
        set monitor [icread_log $dir [icflow design] [icflow filename]]
        if {$monitor eq "flow_open_error"} {set monitor ""; return}
    }
    $monitor readlog
    $monitor filter
    foreach run [$monitor report] {set states([string tolower [lindex $run 0]]) [lindex $run 7]}
}

proc ::icflow::clear_canvas {} {
    variable canS
    variable places
    $canS(path) delete all
    array unset places
    read_states
}

# A box (a diamond for a decision) centred at x, y of the flow, y upwards.
proc ::icflow::add_program_object {x y scale height number name decision selected} {
    variable canS
    variable places
    variable states
    variable colours
    set cx [expr {$x * $scale}]
    set cy [expr {$height - $y * $scale}]
    set places($number) [list $cx $cy]
    set state none
    if {[info exists states([string tolower $name])]} {set state $states([string tolower $name])}
    set fill $colours($state)
    set outline [expr {$selected ? "#0000ff" : "#000000"}]
    set width [expr {$selected ? 4 : 1}]
    set c $canS(path)
    if {$decision} {
        $c create polygon [expr {$cx - 34}] $cy $cx [expr {$cy - 16}] [expr {$cx + 34}] $cy $cx [expr {$cy + 16}] \
            -fill $fill -outline $outline -width $width -tags [list object obj$number]
    } else {
        $c create rectangle [expr {$cx - 30}] [expr {$cy - 12}] [expr {$cx + 30}] [expr {$cy + 12}] \
            -fill $fill -outline $outline -width $width -tags [list object obj$number]
    }
    $c create text $cx $cy -text $name -fill #000000 -tags [list label obj$number]
    $c bind obj$number <Button-1> [list ::icflow::select $number]
}

proc ::icflow::add_program_node {x y scale height node predecessor number} {
    variable places
    set places($node) [list [expr {$x * $scale}] [expr {$height - $y * $scale}]]
}

# An arrow through the objects and nodes of an arc, from the predecessor.
proc ::icflow::add_program_arrows {numbers key} {
    variable canS
    variable places
    set points {}
    foreach n $numbers {
        if {[info exists places($n)]} {lappend points {*}$places($n)}
    }
    if {[llength $points] < 4} return
    set c $canS(path)
    set id [$c create line {*}$points -fill #000000 -width 2 -arrow last -tags [list arc arc$key]]
    $c lower $id
}

# A click selects the object: the walk stands on it and its box gets the
# blue outline.
proc ::icflow::select {number} {
    variable canS
    icflow select $number
    $canS(path) itemconfigure object -outline #000000 -width 1
    $canS(path) itemconfigure obj$number&&object -outline #0000ff -width 4
}

# After a failure: the states of the runs, shown in the drawing and the
# transcript.
proc ::icflow::read_logfile {} {
    variable monitor
    read_states
    if {$monitor eq ""} return
    foreach run [$monitor report] {.transcript insert end "[join $run { }]\n"}
}

# Commands typed into the entry run at the top level.
proc icgui_bindings {} {
    bind .cmd <Return> {
        set command $icinputG
        set icinputG ""
        .transcript insert end "% $command\n"
        if {[catch {uplevel #0 $command} result]} {set result "ERROR: $result"}
        if {$result ne ""} {.transcript insert end "$result\n"}
        .transcript see end
    }
    focus -force .cmd
}
