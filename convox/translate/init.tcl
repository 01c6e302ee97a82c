# Start-up script of the translator, sourced from $ICDIR/tcl/translate.
# Sites add their own procedures here.
namespace eval ::iclogfile {
  # Shows the design log after a failed script: in a window when one is
  # open, else on standard error.
  proc readfile {path} {
    if {$path eq "unknown" || ![file readable $path]} {
      puts stderr "No log file available."
      return
    }
    set f [open $path r]
    set text [read $f]
    close $f
    if {[info commands text] ne "" && [winfo exists .]} {
      toplevel .iclog
      text .iclog.t -width 100 -height 40
      pack .iclog.t -fill both -expand 1
      .iclog.t insert end $text
    } else {
      puts stderr $text
    }
  }
}
