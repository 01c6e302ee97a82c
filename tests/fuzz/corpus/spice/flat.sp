* a flat deck of cells and devices
.GLOBAL VDD GND
X1 a b INV
X2 b c INV
M1 c a VDD VDD PMOS W=1U L=0.05U
M2 c a GND GND NMOS W=0.5U L=0.05U
C1 c GND 1.5F
R1 a
+ c 10K
Xp d IOPAD
.END
