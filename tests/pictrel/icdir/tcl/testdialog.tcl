# A dialog with two entries and the two buttons that answer it.
toplevel .testdialog
entry .testdialog.name -textvariable dialog_name
entry .testdialog.size -textvariable dialog_size
button .testdialog.ok -text OK -command {icdialog .testdialog destroy ACCEPT}
button .testdialog.cancel -text Cancel -command {icdialog .testdialog destroy}
pack .testdialog.name .testdialog.size .testdialog.ok .testdialog.cancel
