# gcd's own routing script: the router's built-in script with the via and
# bend costs at one cost unit each instead of 7 and 3.  The cost unit is
# the largest routing pitch, 1.6 microns on this library's ten metals, so
# the built-in costs price a via as 11.2 microns of wire and a bend as 4.8,
# dozens of the 0.14-micron tracks the lower metals route on: the wires
# wander to save vias and bends, and the negotiation needs four times the
# iterations.
iccost vias 1
iccost bend 1
icvirtual_channel -top pin -bottom pin
icroute
icoutput
update
