.PARAM w=2
Xi1 n1 n2 INV PARAMS: w=3 l={a b}
M3 n2 n1 n3 n3 nch m=2 c='NAME'
.include missing.sp
D1 n1 n2 dio
V1 n1 0 1.2
