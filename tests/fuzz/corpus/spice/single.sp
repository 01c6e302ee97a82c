.SUBCKT buf a z
X1 a m INV
X2 m z INV
.ENDS
