# The test window with every widget the drawing layer uses: the 500 x 400
# canvas at the top left corner of the screen, then the status line, the
# menu bar, the command entry and the transcript.
wm geometry . +0+0
canvas .c -width 500 -height 400 -borderwidth 0 -highlightthickness 0 -background black
frame .bar
button .bar.status -text Idle
button .bar.pause -text Pause
label .bar.position
label .bar.lcmd -text LCmd:
button .bar.memory
pack .bar.status .bar.pause .bar.position .bar.lcmd .bar.memory -side left
frame .menu
menubutton .menu.file -text File
menubutton .menu.view -text View
pack .menu.file .menu.view -side left
entry .cmd -textvariable icinputG
bind .cmd <Return> {ickey $icinputG}
text .t -height 3 -width 40
pack .c -side top -anchor w
pack .bar .menu .cmd .t -side top -fill x
array set icsymbolicNameG {
    iccanvas .c icstatus .bar.status icpause .bar.pause icposition .bar.position icbuttonr .bar.lcmd
    icmenu .menu iccommand .cmd ictranscript .t icmemory .bar.memory
}
