* a hierarchical deck
.SUBCKT inv2 a z vdd vss
M1 z a vdd vdd pmos W=0.3U L=0.05U
M2 z a vss vss nmos W=0.2U L=0.05U
.ENDS
.SUBCKT chain in out VDD VSS
X1 in mid INV
X2 mid out INV
X3 out q VDD VSS inv2
.ENDS chain
.SUBCKT top i o
Xc i o v g chain
.ENDS
