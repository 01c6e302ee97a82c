.model INV Z A
.model INV A Z
.model IOPAD P Q
.global VDD
.model
bogus
.subckt top a b
x1 a b INV
x2 a IOPAD
x3 a b later
.ends
.subckt later p q
m1 p q p p nmos w=1u l=1u
.ends
