# The detail router's start-up script, sourced from $ICDIR/tcl/routing after
# the design is read.  It defines icroute, which the built-in default script
# runs to route the whole design: the negotiated maze router of the routing
# engine in use (its options are icmaze_prerouter's).
proc icroute {args} {
    return [uplevel 1 [list icmaze_prerouter] $args]
}
