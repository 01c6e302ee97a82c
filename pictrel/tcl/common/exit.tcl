# Asked after an interrupt: the answer is "Continue" (go on), "Exit" (end
# this program) or "ExitAll" (end this program and the whole flow).
switch [tk_messageBox -type yesnocancel -icon question -default cancel -title Interrupt \
        -message "The program was interrupted.\nYes ends this program, No ends the whole flow,\nCancel lets it go on."] {
    yes {return Exit}
    no {return ExitAll}
    default {return Continue}
}
