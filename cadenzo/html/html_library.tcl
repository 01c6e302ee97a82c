# The HTML display library of the flow window: pages go into a Tk text
# widget, tag by tag, through HMrender.  Per-window state lives in the
# array HM<window>.

# Text widget tags of the styles a page tag turns on.
array set HMtag_map {
    b {weight bold} strong {weight bold} i {style i} em {style i} cite {style i} var {style i}
    tt {family courier} code {family courier} kbd {family courier} samp {family courier}
    pre {family courier fill 0} xmp {family courier fill 0} listing {family courier fill 0}
    h1 {size 24 weight bold} h2 {size 20 weight bold} h3 {size 16 weight bold}
    h4 {size 14 weight bold} h5 {size 12 weight bold} h6 {size 10 weight bold}
    a {link 1} u {underline 1} center {justify center} big {size 16} small {size 10}
}
# What a tag inserts before its text when it opens and when it closes.
array set HMinsert_map {
    p "\n\n" /p "\n\n" br "\n" h1 "\n" /h1 "\n\n" h2 "\n" /h2 "\n\n" h3 "\n" /h3 "\n\n"
    h4 "\n" /h4 "\n" h5 "\n" /h5 "\n" h6 "\n" /h6 "\n" pre "\n" /pre "\n" li "\n" /ul "\n" /ol "\n"
    dt "\n" dd "\n" blockquote "\n" /blockquote "\n" div "\n" /div "\n" title "" hr "\n"
    center "\n" /center "\n" form "\n" /form "\n"
}
# Tags whose text is not shown.
array set HMzap_text_map {title 1 head 1 style 1 script 1 option 1 select 1 textarea 1}

proc HMinit_win {win} {
    upvar #0 HM$win var
    array unset var
    array set var {ignore 0 list {} count 0 indent 0 fill 1 title {} base {} link {} font {} images {} tables {}}
    set var(styles) {}
    $win configure -wrap word -cursor left_ptr -background white -foreground black
    $win tag configure link -foreground #0000ee -underline 1
    $win tag bind link <Button-1> [list HMlink_click $win %x %y]
    HMreset_win $win
}

proc HMreset_win {win} {
    upvar #0 HM$win var
    $win configure -state normal
    $win delete 1.0 end
    foreach t [$win tag names] {
        if {[string match href:* $t] || [string match font:* $t]} {$win tag delete $t}
    }
    foreach w [winfo children $win] {destroy $w}
    array unset var form*
    unset -nocomplain ::HMvalue$win
    set var(form) {}
    set var(forms) 0
    set var(tables) {}
    set var(styles) {}
    set var(ignore) 0
    set var(list) {}
}

# HMset_state <window> -<key> <value> ...
proc HMset_state {win args} {
    upvar #0 HM$win var
    foreach {key value} $args {set var([string trimleft $key -]) $value}
}

# The text of a page with its character references put in.
proc HMmap_entities {text} {
    set text [string map {&lt; < &gt; > &amp; & &quot; \" &nbsp; " " &#123; \{ &#125; \}} $text]
    while {[regexp -indices {&#([0-9]+);} $text all code]} {
        set n [string range $text {*}$code]
        set text [string replace $text {*}$all [format %c [scan $n %d]]]
    }
    return $text
}

# The value of a parameter of a tag ("name=value", "name='value'" or
# "name=\"value\""), or the default.
proc HMparameter {param name {default {}}} {
    if {[regexp -nocase "(^|\[ \t\n\])$name\[ \t\n\]*=\[ \t\n\]*(\"\[^\"\]*\"|'\[^'\]*'|\[^ \t\n\]+)" $param -> - value]} {
        return [string trim $value "\"'"]
    }
    return $default
}

# The font of the styles in force.
proc HMcurrent_font {win} {
    upvar #0 HM$win var
    array set s {family times size 12 weight medium style r}
    foreach style $var(styles) {array set s $style}
    return [HMx_font $s(family) $s(size) $s(weight) $s(style)]
}

proc HMx_font {family size weight style} {
    set name "-*-$family-$weight-$style-normal-*-*-${size}0-*-*-*-*-*-*"
    if {[info commands ichtml_xfont] ne ""} {
        set found [ichtml_xfont $name]
        if {$found ne $name} {return $found}
    }
    set tkfamily [expr {$family eq "courier" ? "Courier" : "Times"}]
    return [list $tkfamily $size [expr {$weight eq "bold" ? "bold" : "normal"}] \
                [expr {$style eq "i" ? "italic" : "roman"}]]
}

# Inserts text in the styles in force.
proc HMinsert {win text} {
    upvar #0 HM$win var
    if {$text eq ""} return
    set tags {}
    set fill 1
    set font [HMcurrent_font $win]
    set ftag font:[join $font _]
    if {[lsearch [$win tag names] $ftag] < 0} {$win tag configure $ftag -font $font}
    lappend tags $ftag
    foreach style $var(styles) {
        array set s $style
        if {[info exists s(fill)]} {set fill $s(fill)}
        unset s
    }
    foreach style $var(styles) {
        if {[dict exists $style link]} {lappend tags link href:[dict get $style href]}
        if {[dict exists $style color]} {
            set ctag color:[dict get $style color]
            $win tag configure $ctag -foreground [dict get $style color]
            lappend tags $ctag
        }
        if {[dict exists $style underline]} {$win tag configure underline -underline 1; lappend tags underline}
        if {[dict exists $style justify]} {$win tag configure center -justify center; lappend tags center}
    }
    if {$fill} {regsub -all {[ \t\n\r]+} $text " " text}
    $win insert end $text $tags
}

# HMrender <window> <tag> <slash> <parameters> <text>
proc HMrender {win tag slash param text} {
    upvar #0 HM$win var
    set tag [string tolower $tag]
    if {[info exists ::HMinsert_map($slash$tag)] && !$var(ignore)} {
        $win insert end $::HMinsert_map($slash$tag)
    }
    if {[namespace which -command HMtag_$slash$tag] ne ""} {
        HMtag_$slash$tag $win $param text
    } elseif {[info exists ::HMtag_map($tag)]} {
        if {$slash eq ""} {
            lappend var(styles) $::HMtag_map($tag)
        } else {
            HMpop_style $win $::HMtag_map($tag)
        }
    }
    if {$var(ignore) || [info exists ::HMzap_text_map($tag)] && $slash eq ""} return
    HMinsert $win [HMmap_entities $text]
}

proc HMpop_style {win style} {
    upvar #0 HM$win var
    set at [lsearch -exact -all $var(styles) $style]
    if {[llength $at]} {set var(styles) [lreplace $var(styles) [lindex $at end] [lindex $at end]]}
}

proc HMtag_hmstart {win param textVar} {
    upvar #0 HM$win var
    HMreset_win $win
}
proc HMtag_/hmstart {win param textVar} {}

proc HMtag_title {win param textVar} {
    upvar #0 HM$win var
    upvar $textVar text
    set var(title) [HMmap_entities $text]
}

proc HMtag_a {win param textVar} {
    upvar #0 HM$win var
    set href [HMparameter $param href]
    if {$href eq ""} {lappend var(styles) {anchor 1}; return}
    lappend var(styles) [list link 1 href $href]
    $win tag configure href:$href
}
proc HMtag_/a {win param textVar} {
    upvar #0 HM$win var
    for {set i [expr {[llength $var(styles)] - 1}]} {$i >= 0} {incr i -1} {
        set s [lindex $var(styles) $i]
        if {[dict exists $s link] || [dict exists $s anchor]} {
            set var(styles) [lreplace $var(styles) $i $i]
            return
        }
    }
}

proc HMtag_hr {win param textVar} {
    set f [frame $win.hr[incr ::HMcount] -height 2 -width [winfo width $win] -background gray50]
    $win window create end -window $f
    $win insert end "\n"
}

proc HMtag_li {win param textVar} {
    upvar #0 HM$win var
    $win insert end "  \u2022 "
}

proc HMtag_img {win param textVar} {
    upvar #0 HM$win var
    set src [HMparameter $param src]
    set alt [HMparameter $param alt]
    set image [HMget_image $win $src]
    if {$image eq ""} {HMinsert $win $alt; return}
    label $win.img[incr ::HMcount] -image $image -borderwidth 0 -background white
    $win window create end -window $win.img$::HMcount
}

# A photo image of the source relative to the page, or "".
proc HMget_image {win src} {
    upvar #0 HM$win var
    if {$src eq ""} {return ""}
    set path $src
    if {[file pathtype $path] ne "absolute" && $var(base) ne ""} {set path [file join $var(base) $src]}
    if {[catch {image create photo -file $path} image]} {return ""}
    lappend var(images) $image
    return $image
}

# Forms.  Each control of a form is filed, in page order, in var(form<n>)
# as a list: its kind, its name, where its value is kept and the value
# it starts with.  Values of entries, check and radio buttons live in the
# global array HMvalue<window>.
proc HMtag_form {win param textVar} {
    upvar #0 HM$win var
    set var(form) [incr var(forms)]
    set var(form$var(form)) {}
    set var(formparam$var(form)) $param
}
proc HMtag_/form {win param textVar} {
    upvar #0 HM$win var
    set var(form) {}
}

# A control of the current form (or of none, when outside a form: it is
# shown but never submitted).
proc HMform_control {win kind name where initial} {
    upvar #0 HM$win var
    if {$var(form) eq ""} return
    lappend var(form$var(form)) [list $kind $name $where $initial]
}

# A window of the page for a control, set in the page's colours.
proc HMcontrol_window {win widget} {
    catch {$widget configure -background white -highlightthickness 0}
    $win window create end -window $widget -align baseline
}

proc HMtag_input {win param textVar} {
    set type [string tolower [HMparameter $param type text]]
    if {[namespace which -command ::HMinput_$type] eq ""} {set type text}
    HMinput_$type $win $param
}

proc HMinput_text {win param {show {}}} {
    upvar #0 HM$win var
    set value [HMmap_entities [HMparameter $param value]]
    set n [incr ::HMcount]
    set ::HMvalue${win}($n) $value
    set width [HMparameter $param size 20]
    if {![string is integer -strict $width] || $width < 1} {set width 20}
    set e [entry $win.input$n -width $width -show $show -textvariable HMvalue${win}($n)]
    HMcontrol_window $win $e
    HMform_control $win value [HMparameter $param name] HMvalue${win}($n) $value
}
proc HMinput_password {win param} {HMinput_text $win $param *}

proc HMinput_hidden {win param} {
    HMform_control $win fixed [HMparameter $param name] {} [HMmap_entities [HMparameter $param value]]
}

proc HMinput_checkbox {win param} {
    set value [HMmap_entities [HMparameter $param value on]]
    set n [incr ::HMcount]
    set initial [expr {[HMflag $param checked] ? $value : ""}]
    set ::HMvalue${win}($n) $initial
    HMcontrol_window $win [checkbutton $win.input$n -variable HMvalue${win}($n) -onvalue $value -offvalue {} \
                               -borderwidth 0 -padx 0 -pady 0]
    HMform_control $win choice [HMparameter $param name] HMvalue${win}($n) $initial
}

# The buttons of a group share one value: the group is filed once, at its
# first button, and starts with the value of its checked button.
proc HMinput_radio {win param} {
    upvar #0 HM$win var
    set name [HMparameter $param name]
    set value [HMmap_entities [HMparameter $param value on]]
    set group HMvalue${win}(radio,$var(form),$name)
    upvar #0 $group chosen
    if {![info exists chosen]} {
        set chosen {}
        HMform_control $win choice $name $group {}
    }
    if {[HMflag $param checked]} {
        set chosen $value
        if {$var(form) ne ""} {
            set at [lsearch -index 2 -exact $var(form$var(form)) $group]
            lset var(form$var(form)) $at 3 $value
        }
    }
    HMcontrol_window $win [radiobutton $win.input[incr ::HMcount] -variable $group -value $value \
                               -borderwidth 0 -padx 0 -pady 0]
}

# Whether a tag carries a flag parameter ("checked", "selected").
proc HMflag {param name} {regexp -nocase "(^|\[ \t\n\])${name}(\[ \t\n=\]|\$)" $param}

proc HMinput_submit {win param} {
    upvar #0 HM$win var
    set b [button $win.input[incr ::HMcount] -text [HMmap_entities [HMparameter $param value Submit]] \
               -command [list HMsubmit_button $win $var(form) [HMparameter $param name] \
                             [HMmap_entities [HMparameter $param value Submit]]]]
    HMcontrol_window $win $b
}
proc HMinput_reset {win param} {
    upvar #0 HM$win var
    HMcontrol_window $win [button $win.input[incr ::HMcount] -text [HMmap_entities [HMparameter $param value Reset]] \
                               -command [list HMreset_form $win $var(form)]]
}
proc HMinput_button {win param} {
    HMcontrol_window $win [button $win.input[incr ::HMcount] -text [HMmap_entities [HMparameter $param value]]]
}

# A menu of the options up to </select>; its value is the chosen option's.
proc HMtag_select {win param textVar} {
    upvar #0 HM$win var
    set var(select) [list [HMparameter $param name] {} {} 0]
}
proc HMtag_option {win param textVar} {
    upvar #0 HM$win var
    upvar $textVar text
    if {![info exists var(select)]} return
    lassign $var(select) name labels values chosen
    set label [HMmap_entities [string trim $text]]
    set value [HMmap_entities [HMparameter $param value $label]]
    if {[HMflag $param selected]} {set chosen [llength $labels]}
    set var(select) [list $name [linsert $labels end $label] [linsert $values end $value] $chosen]
}
proc HMtag_/select {win param textVar} {
    upvar #0 HM$win var
    if {![info exists var(select)]} return
    lassign $var(select) name labels values chosen
    unset var(select)
    set m [ttk::combobox $win.input[incr ::HMcount] -state readonly -values $labels \
               -width [tcl::mathfunc::max 4 {*}[lmap l $labels {string length $l}]]]
    if {[llength $labels]} {$m current $chosen}
    HMcontrol_window $win $m
    HMform_control $win select $name [list $m $values] $chosen
}

# A text area holds the page's text up to </textarea>.
proc HMtag_textarea {win param textVar} {
    upvar $textVar text
    set rows [HMparameter $param rows 4]
    set cols [HMparameter $param cols 40]
    if {![string is integer -strict $rows] || $rows < 1} {set rows 4}
    if {![string is integer -strict $cols] || $cols < 1} {set cols 40}
    set initial [HMmap_entities [string trimleft $text \n]]
    set t [text $win.input[incr ::HMcount] -width $cols -height $rows -wrap word]
    $t insert end $initial
    HMcontrol_window $win $t
    HMform_control $win area [HMparameter $param name] $t $initial
}

# The value a control holds now.
proc HMcontrol_value {kind where initial} {
    switch $kind {
        value - choice {return [set ::$where]}
        select {lassign $where m values; return [lindex $values [$m current]]}
        area {return [$where get 1.0 end-1c]}
        default {return $initial}
    }
}

# The name and value pairs of a form, in page order: controls without a
# name, unchecked boxes and groups without a checked button send nothing;
# the button pressed sends its own name and value.
proc HMform_query {win form button value} {
    upvar #0 HM$win var
    set query {}
    foreach control $var(form$form) {
        lassign $control kind name where initial
        if {$name eq ""} continue
        set v [HMcontrol_value $kind $where $initial]
        if {$kind eq "choice" && $v eq ""} continue
        lappend query $name $v
    }
    if {$button ne ""} {lappend query $button $value}
    return $query
}
proc HMsubmit_button {win form button value} {
    upvar #0 HM$win var
    if {$form eq "" || ![info exists var(form$form)]} return
    HMsubmit_form $win $var(formparam$form) [HMform_query $win $form $button $value]
}

# Puts every control of the form back to the value it started with.
proc HMreset_form {win form} {
    upvar #0 HM$win var
    if {$form eq "" || ![info exists var(form$form)]} return
    foreach control $var(form$form) {
        lassign $control kind name where initial
        switch $kind {
            value - choice {set ::$where $initial}
            select {if {[llength [lindex $where 1]]} {[lindex $where 0] current $initial}}
            area {$where delete 1.0 end; $where insert end $initial}
        }
    }
}

# What a followed link and a submitted form do is the application's; its
# procedures stand whichever script was read first.
if {[info commands HMsubmit_form] eq ""} {proc HMsubmit_form {win param query} {}}

proc HMlink_click {win x y} {
    foreach t [$win tag names @$x,$y] {
        if {[string match href:* $t]} {HMlink_callback $win [string range $t 5 end]; return}
    }
}
if {[info commands HMlink_callback] eq ""} {proc HMlink_callback {win href} {}}

# A Tcl-side parser for a page held in a string: calls the command with the
# same words the native tokenizer gives.
proc HMparse_html {html {cmd HMrender} {win .}} {
    $cmd $win hmstart {} {} {}
    set at 0
    set length [string length $html]
    while {$at < $length} {
        set open [string first < $html $at]
        if {$open < 0} {set open $length}
        if {$open > $at} {$cmd $win P / {} [string range $html $at [expr {$open - 1}]]}
        if {$open >= $length} break
        set close [string first > $html $open]
        if {$close < 0} {set close $length}
        set body [string range $html [expr {$open + 1}] [expr {$close - 1}]]
        set slash ""
        if {[string index $body 0] eq "/"} {set slash /; set body [string range $body 1 end]}
        regexp {^([^ \t\n]*)[ \t\n]*(.*)$} $body -> name param
        set at [expr {$close + 1}]
        set next [string first < $html $at]
        if {$next < 0} {set next $length}
        $cmd $win [string toupper $name] $slash $param [string range $html $at [expr {$next - 1}]]
        set at $next
    }
    $cmd $win hmstart / {} {}
}
