.subckt cell a b c
m1 a b c c nmos w=1meg l=2m
+ m=2
c1 a b 1p
r1 b c 1k
.ends
.subckt top x y
xcell x y z cell PARAMS: k=1
xinv x y INV
.ends
