# A window without a drawing canvas.
label .l -text "no drawing"
pack .l
set icsymbolicNameG(iccanvas) fhnone
