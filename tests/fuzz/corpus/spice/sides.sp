* pin orders
.global VDD
.model INV Z A
.model INV A Z
.model IOPAD P Q
nonsense here
.model
.model NOSUCH a b
nch INV w=0.21u l=0.05u
nch IOPAD w=1MEG l=2M
instance X7 INV
instance |X8 IOPAD
instance short
X1 n1 n2 INV
M1 a b c d nch w=0.21u l=0.05u
M2 a b c d nch w=1e6 l=2m
X7 p q INV
X8 r IOPAD
.subckt INV A Z
.ends
R1 a b r='res1'
