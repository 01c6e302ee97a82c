# The flow manager's additions to the HTML display library: links that
# wait while a program runs, colours and fonts, tables, scripts handed to
# the JavaScript engine, frames of Tcl procedures embedded in a page,
# conditions, and the page history.

namespace eval ::kibo {
    # Procedures a page may embed with kiboeval_tk live in ::kibo::embed.
    namespace eval embed {}
    variable history {}
    variable position -1
}

proc HMtag_font {win param textVar} {
    upvar #0 HM$win var
    set style {}
    set color [HMparameter $param color]
    if {$color ne ""} {lappend style color $color}
    set size [HMparameter $param size]
    if {[string is integer -strict $size]} {lappend style size [expr {8 + 2 * $size}]}
    if {![llength $style]} {set style {font 1}}
    lappend var(styles) $style
    lappend var(font) $style
}
proc HMtag_/font {win param textVar} {
    upvar #0 HM$win var
    if {![llength $var(font)]} return
    HMpop_style $win [lindex $var(font) end]
    set var(font) [lrange $var(font) 0 end-1]
}
proc HMtag_color {win param textVar} {HMtag_font $win "color=[HMparameter $param value]" $textVar}
proc HMtag_/color {win param textVar} {HMtag_/font $win $param $textVar}

proc HMtag_base {win param textVar} {
    upvar #0 HM$win var
    set href [HMparameter $param href]
    if {$href ne ""} {set var(base) [file dirname $href]}
}

proc HMtag_image {win param textVar} {HMtag_img $win $param $textVar}

proc HMtag_table {win param textVar} {}
proc HMtag_tr {win param textVar} {}
proc HMtag_td {win param textVar} {$win insert end "\t"}
proc HMtag_th {win param textVar} {
    upvar #0 HM$win var
    $win insert end "\t"
    lappend var(styles) {weight bold}
}
proc HMtag_/th {win param textVar} {HMpop_style $win {weight bold}}

# A script's text goes to the JavaScript engine (or its src file); the text
# of the page goes on after its end tag.
proc HMtag_script {win param textVar} {
    upvar #0 HM$win var
    upvar $textVar text
    HMset_state $win -ignore 1
    if {[info commands icjavascript] eq ""} return
    set src [HMparameter $param src]
    if {$src ne ""} {
        set path [expr {$var(base) ne "" ? [file join $var(base) $src] : $src}]
        if {[file readable $path]} {
            set f [open $path]
            set code [read $f]
            close $f
            icjavascript $code $win
        }
    } else {
        icjavascript [HMmap_entities $text] $win
    }
}
proc HMtag_/script {win param textVar} {HMset_state $win -ignore 0}

# kiboeval_tk <window> <options>: a frame in the page filled by a procedure
# of ::kibo::embed.
proc kiboeval_tk {win options} {
    array set o {args {} width 100 height 50}
    array set o $options
    set name [namespace tail $o(procedure)]
    if {[info commands ::kibo::embed::$name] eq ""} {return "kiboeval_tk: no page procedure $name"}
    set f [frame $win.tk[incr ::HMcount] -width $o(width) -height $o(height) -background white]
    ::kibo::embed::$name $f $o(args)
    $win window create end -window $f
    return ""
}

# kiboeval_expr <expression>: "true" or "false", decided in the page
# interpreter.
proc kiboeval_expr {expression} {
    interp eval zorvex_page [list kiboeval_expr $expression]
}

# Links are followed unless a program runs.
proc HMlink_callback {win href} {
    global ICvarsG
    if {[info exists ICvarsG(rendering_locked)] && $ICvarsG(rendering_locked)} {
        bell
        return
    }
    upvar #0 HM$win var
    if {[file pathtype $href] ne "absolute" && $var(base) ne ""} {set href [file join $var(base) $href]}
    HTML_render $href $win
}

# Shows a page in the window and files it in the history.
proc HTML_render {file win} {
    HTML_push $file
    HTML_view $file $win
}
proc HTML_view {file win} {
    upvar #0 HM$win var
    if {![info exists var(styles)]} {HMinit_win $win}
    set var(base) [file dirname $file]
    icparse_html $file $win HMrender
}
proc HTML_read {file} {
    set f [open $file]
    set text [read $f]
    close $f
    return $text
}
proc HTML_push {file} {
    set ::kibo::history [lrange $::kibo::history 0 $::kibo::position]
    lappend ::kibo::history $file
    set ::kibo::position [expr {[llength $::kibo::history] - 1}]
}
proc HTML_pop {win} {
    if {$::kibo::position <= 0} return
    incr ::kibo::position -1
    HTML_view [lindex $::kibo::history $::kibo::position] $win
}
proc HTML_next {win} {
    if {$::kibo::position >= [llength $::kibo::history] - 1} return
    incr ::kibo::position
    HTML_view [lindex $::kibo::history $::kibo::position] $win
}
