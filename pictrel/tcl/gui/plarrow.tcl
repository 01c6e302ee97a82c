# The window of plarrow: the drawing window with the global router's menus,
# kept in step with its drawing switches through icmenuG.
source [file join [file dirname [info script]] window.tcl]
icwindow_build plarrow

proc icplarrow_menus {} {
    menu .menubar -tearoff 0
    menu .menubar.draw -tearoff 0
    .menubar add cascade -label Draw -menu .menubar.draw
    foreach option {blocks stdcells regions tiles nets pins steiner feedthrus keepouts orient labels wait} {
        .menubar.draw add checkbutton -label $option -variable icmenuG($option) \
            -onvalue 1 -offvalue 0 -command [list icmenu_toggle $option]
    }
    .menubar.draw add separator
    foreach value {all max 0} {
        .menubar.draw add radiobutton -label "density $value" -variable icmenuG(density) \
            -value $value -command [list icdraw density $value]
    }
    menu .menubar.routing -tearoff 0
    .menubar add cascade -label Routing -menu .menubar.routing
    foreach mode {off mst zero expand 3d} {
        .menubar.routing add radiobutton -label $mode -variable icmenuG(routing) -value $mode \
            -command [list icdraw_routing $mode]
    }
    . configure -menu .menubar
}

icplarrow_menus
# The pause button reads Continue while the router waits: it goes on.
.bar.pause configure -command {if {[.bar.pause cget -text] eq "Continue"} iccontinue}
# A line typed into the entry reaches the router as ickey: the answer to
# the prompt waiting for it, else a command.
bind .cmd <Return> {ickey $icinputG}
