# A drawing canvas that is never shown, so it never gets an X window.
canvas .hidden
set icsymbolicNameG(iccanvas) .hidden
