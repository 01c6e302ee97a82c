// A leaf, a module over it, and the top with vectors, concatenations and
// an assignment.
module M (i, o, v);
  input i; output o; input [3:0] v;
  wire w;
  supply0 gnd;
  INV u3 (.A(i), .Z(w));
  INV u4 (w, o);
endmodule
module T (a, b, y, \p/q );
  input a, b; output [1:0] y; inout \p/q ;
  wire [3:0] bus;
  assign bus[0] = b;
  INV u1 (.A(a), .Z(y[0]));
  M u2 (.i(a), .o(y[1]), .v({bus[3:1], 1'b0}));
  M u5 (a, , bus);
  X u6 (.K(a));
endmodule
