# The window of translate: the drawing window with a menu per view; the
# translator shows the menu of the view in force through icshow_menu_*.
source [file join [file dirname [info script]] window.tcl]
icwindow_build translate

menu .menubar -tearoff 0
. configure -menu .menubar
menu .menubar.parasitics -tearoff 0
foreach option {para_real para_temp para para_graph para_edge_used} {
    .menubar.parasitics add checkbutton -label $option -variable icmenuG($option) \
        -onvalue 1 -offvalue 0 -command [list icmenu_toggle $option]
}

# Each view's menu: shown with 1, taken out with 0; icmenu_shownG holds the
# views whose menus stand.
foreach view {ioeditor design gds model parasitics} {
    proc icshow_menu_$view {on} [string map [list VIEW $view] {
        global icmenu_shownG
        set icmenu_shownG(VIEW) $on
        if {"VIEW" ne "parasitics"} { return }
        if {$on && [catch {.menubar index Parasitics}]} {
            .menubar add cascade -label Parasitics -menu .menubar.parasitics
        } elseif {!$on && ![catch {.menubar index Parasitics}]} {
            .menubar delete Parasitics
        }
    }]
}

# A line typed into the entry reaches the translator as ickey: the answer
# to the prompt or pick waiting for it, else a command.
bind .cmd <Return> {ickey $icinputG}
