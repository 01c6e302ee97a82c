# The ISPD 2018 sample's own routing script: the router's built-in script
# with metal1, the pins' own layer, priced at 1.1 times its length.  At the
# built-in price the sample's nets run long detours on metal1 to save the
# vias up to metal2 and metal3, 1.075 times the wire of a router that
# climbs at once; priced a tenth higher they climb, and the wire is 0.99
# times that router's.  The price is kept within a narrow window: a little
# lower or higher (1.05, 1.2), some routes climb through stacked via1/via2
# pairs whose metal2 pads are below the layer's minimum area, or pass
# closer than the wide spacing to metal that overlapping rails and pads
# make wide, two rules the router does not yet keep.
iccost layer Metal1 1.1
icvirtual_channel -top pin -bottom pin
icroute
icoutput
update
