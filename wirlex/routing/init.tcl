# The detail router's start-up script, sourced from $ICDIR/tcl/routing after
# the design is read.  It defines icroute, which the built-in default script
# runs to route the whole design with the routing engine in use.
proc icroute {args} {
    foreach engine {icgraph_route icmaze_prerouter} {
        if {[llength [info commands $engine]]} {
            return [uplevel 1 [list $engine] $args]
        }
    }
    error "icroute: no routing engine is available in this version"
}
