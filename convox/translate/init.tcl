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

namespace eval ::icrules {
  # Turns the expression of "icgds_define RULE name expression" into sizing
  # rules.  It is called with the name and, as one word, the expression, a
  # blank, the rule layer's GDS pair and ") ENDLAYERS"; it answers
  #   LAYERIN <the pairs the expression names> ENDLAYERS
  #   name = expression LAYEROUT ( name pair ) ENDLAYERS
  # Names that are not pairs (technology layers, earlier rule layers) are
  # left to the sizer.
  proc substitute_rule {name rule} {
    if {![regexp {^(.*)\s(\S+)\) ENDLAYERS$} $rule -> expression pair]} {
      error "Rule of $name has no layer pair"
    }
    set inputs {}
    foreach word [regexp -all -inline {\S+} $expression] {
      if {[regexp {^[0-9]+:[0-9]+$} $word] && [lsearch -exact $inputs $word] < 0} {
        lappend inputs $word
      }
    }
    set text ""
    if {[llength $inputs]} {
      append text "LAYERIN " [join $inputs] " ENDLAYERS\n"
    }
    append text "\"$name\" = $expression\nLAYEROUT ( \"$name\" $pair ) ENDLAYERS\n"
    return $text
  }
}
