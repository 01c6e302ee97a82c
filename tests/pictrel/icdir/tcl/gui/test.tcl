# The test window: a 500 x 400 drawing canvas at the top left corner of the
# screen and a status button below it.
wm geometry . +0+0
canvas .c -width 500 -height 400 -borderwidth 0 -highlightthickness 0 -background black
button .status -text Idle
pack .c -side top
pack .status -side top -fill x
set icsymbolicNameG(iccanvas) .c
set icsymbolicNameG(icstatus) .status
foreach entry {icpause icposition icbuttonr icmenu iccommand ictranscript icmemory} {
    set icsymbolicNameG($entry) FHNONE
}
