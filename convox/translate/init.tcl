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

namespace eval ::icmagic {
  # Called by icread_magic with the tech word of a Magic cell, as one
  # argument.  For "scmos" it gives the technology the Magic layer names,
  # on the GDS layers of Magic's own scmos output: plain
  # layers as they are, contacts and transistors as vias of their name that
  # stand for the layers they are made of.  Sites replace it with their own.
  variable scmos_layers {
    polysilicon 46:1 POLY    metal1 49:1 METAL    metal2 51:1 METAL
    ndiffusion 43:1 NDIFF    pdiffusion 43:1 PDIFF
    nwell 42:1 NWELL         pwell 41:1 PWELL
  }
  variable scmos_composites {
    polycontact 47:1 {polysilicon polycontact metal1}
    ndcontact 48:1 {ndiffusion ndcontact metal1}
    pdcontact 48:1 {pdiffusion pdcontact metal1}
    nsubstratencontact 48:1 {ndiffusion nsubstratencontact metal1}
    psubstratepcontact 48:1 {pdiffusion psubstratepcontact metal1}
    m2contact 50:1 {metal1 m2contact metal2}
    ntransistor 201:1 {polysilicon ndiffusion}
    ptransistor 202:1 {polysilicon pdiffusion}
  }
  proc init_technology {name} {
    variable scmos_layers
    variable scmos_composites
    if {$name ne "scmos"} return
    # MERGE keeps the GDS2 number of a layer the technology already has.
    foreach {layer pair type} $scmos_layers {
      icgds_define LAYER $pair $layer ORTHOGONAL $type MERGE
    }
    foreach {layer pair parts} $scmos_composites {
      icgds_define LAYER $pair $layer ORTHOGONAL CUT MERGE
      if {[lsearch -exact [icvia get] $layer] < 0} { icvia add_no_geom $layer {*}$parts }
    }
  }
}

# The I/O ports that a DSN file's wiring carries, handed over at the end of
# the file as
#   ic_cct_process_ios PORTS -portfile FILE ?-unconstrained?
# where each entry of PORTS is {net direction layer layer ?{x1 y1 x2 y2}?
# io_port name} (the corners only for a rectangle wire; direction input,
# output or bidirectional).  This default writes the port file: a line per
# port, "NAME NET DIRECTION LAYER" and the corners in microns when the wire
# gave them, after a first line "unconstrained" when pad constraints are off.
proc ic_cct_process_ios {ports args} {
  set file ""
  set unconstrained 0
  for {set i 0} {$i < [llength $args]} {incr i} {
    switch -- [lindex $args $i] {
      -portfile { set file [lindex $args [incr i]] }
      -unconstrained { set unconstrained 1 }
      default { error "ic_cct_process_ios: unknown option [lindex $args $i]" }
    }
  }
  if {$file eq ""} { error "ic_cct_process_ios: no -portfile given" }
  set f [open $file w]
  if {$unconstrained} { puts $f unconstrained }
  foreach port $ports {
    set line [list [lindex $port end] [lindex $port 0] [lindex $port 1] [lindex $port 2]]
    if {[llength $port] == 7} { lappend line {*}[lindex $port 4] }
    puts $f [join $line " "]
  }
  close $f
}
