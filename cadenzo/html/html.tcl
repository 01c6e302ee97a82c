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

# Tables.  Each row is a line of the page and each cell starts at a tab;
# when the table ends, its rows get tab stops from the widest cell of each
# column, so the columns line up.  A row of header cells is centred on
# its stops.  var(tables) is the stack of the tables open (a table inside
# a cell lays out on its own lines), each a dict of its rows (the line
# of each and whether it holds only header cells) and of the row open.
proc HMtag_table {win param textVar} {
    upvar #0 HM$win var
    upvar $textVar text
    HMline_break $win
    lappend var(tables) [dict create rows {} line {} header 1]
    HMtable_blank text
}
proc HMtag_/table {win param textVar} {
    upvar #0 HM$win var
    if {![llength $var(tables)]} return
    HMtable_end_row $win
    HMtable_layout $win [dict get [lindex $var(tables) end] rows]
    set var(tables) [lrange $var(tables) 0 end-1]
    HMline_break $win
}
proc HMtag_tr {win param textVar} {
    upvar $textVar text
    HMtable_end_row $win
    HMtable_blank text
}
proc HMtag_/tr {win param textVar} {uplevel 1 [list HMtag_tr $win $param $textVar]}
proc HMtag_td {win param textVar} {
    upvar $textVar text
    HMtable_cell $win 0
    set text [string trimleft $text]
}
proc HMtag_th {win param textVar} {
    upvar #0 HM$win var
    upvar $textVar text
    HMtable_cell $win 1
    set text [string trimleft $text]
    lappend var(styles) {weight bold}
}
proc HMtag_/td {win param textVar} {
    upvar $textVar text
    HMtable_blank text
}
proc HMtag_/th {win param textVar} {
    upvar $textVar text
    HMpop_style $win {weight bold}
    HMtable_blank text
}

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

# White space between cells and rows is not part of the page.
proc HMtable_blank {textVar} {
    upvar $textVar text
    if {[string is space $text]} {set text ""}
}

proc HMline_break {win} {
    if {[$win get "end-1l linestart" end-1c] ne ""} {$win insert end "\n"}
}

proc HMtable_cell {win header} {
    upvar #0 HM$win var
    if {![llength $var(tables)]} {$win insert end " "; return}
    set table [lindex $var(tables) end]
    if {[dict get $table line] eq ""} {
        HMline_break $win
        dict set table line [expr {[lindex [split [$win index end] .] 0] - 1}]
        dict set table header 1
    }
    if {!$header} {dict set table header 0}
    $win insert end "\t"
    lset var(tables) end $table
}
proc HMtable_end_row {win} {
    upvar #0 HM$win var
    if {![llength $var(tables)]} return
    set table [lindex $var(tables) end]
    if {[dict get $table line] ne ""} {
        dict lappend table rows [list [dict get $table line] [dict get $table header]]
        dict set table line {}
        HMline_break $win
    }
    lset var(tables) end $table
}

# The widths in pixels of the cells of a row's line, the parts between
# its tabs: their text in the fonts of its tags, and their embedded
# windows.
proc HMrow_widths {win line} {
    set widths {}
    set fonts {}
    foreach {key value index} [$win dump -text -tag -window $line.0 [expr {$line + 1}].0] {
        switch $key {
            tagon {if {[string match font:* $value]} {lappend fonts [$win tag cget $value -font]}}
            tagoff {if {[string match font:* $value]} {set fonts [lrange $fonts 0 end-1]}}
            text {
                set font [expr {[llength $fonts] ? [lindex $fonts end] : [$win cget -font]}]
                set first 1
                foreach part [split [string map {\n {}} $value] \t] {
                    if {!$first} {lappend widths 0}
                    set first 0
                    if {[llength $widths]} {lset widths end [expr {[lindex $widths end] + [font measure $font $part]}]}
                }
            }
            window {if {$value ne "" && [llength $widths]} {lset widths end [expr {[lindex $widths end] + [winfo reqwidth $value]}]}}
        }
    }
    return $widths
}

proc HMtable_layout {win rows} {
    set widths {}
    foreach row $rows {
        set column 0
        foreach w [HMrow_widths $win [lindex $row 0]] {
            if {$column >= [llength $widths]} {lappend widths $w} elseif {$w > [lindex $widths $column]} {lset widths $column $w}
            incr column
        }
    }
    if {![llength $widths]} return
    # A tab is never narrower than a blank of the widget's font.
    set blank [font measure [$win cget -font] " "]
    set stops {}
    set centres {}
    set x [expr {$blank + 2}]
    foreach w $widths {
        lappend stops $x left
        lappend centres [expr {$x + $w / 2}] center
        incr x [expr {$w + $blank + 4}]
    }
    set tag table[incr ::HMcount]
    $win tag configure $tag -tabs $stops -tabstyle tabular
    $win tag configure $tag-header -tabs $centres -tabstyle tabular
    foreach row $rows {
        lassign $row line header
        $win tag add [expr {$header ? "$tag-header" : $tag}] $line.0 "$line.0 lineend"
    }
}

# A form sends its name and value pairs to the page procedure its action
# names, called with the page's window and the pairs.
proc HMsubmit_form {win param query} {
    set name [namespace tail [HMparameter $param action]]
    if {$name eq "" || [namespace which -command ::kibo::embed::$name] eq ""} {
        puts stderr "form: no page procedure $name"
        return
    }
    ::kibo::embed::$name $win $query
}

# kiboeval_tk <window> <options>: a frame in the page filled by a procedure
# of ::kibo::embed.
proc kiboeval_tk {win options} {
    array set o {args {} width 100 height 50}
    array set o $options
    set name [namespace tail $o(procedure)]
    if {[namespace which -command ::kibo::embed::$name] eq ""} {return "kiboeval_tk: no page procedure $name"}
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
