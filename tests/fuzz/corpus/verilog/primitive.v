`timescale 1ns/1ps
`define WIDTH 4
`ifdef NEVER
module skipped; endmodule
`else
`endif
primitive udp (q, clk, d);
  output q; reg q; input clk, d;
  initial q = 1'b0;
  table
    (01) 0 : ? : 0 ;
    (01) 1 : ? : 1 ;
    (??) * : ? : - ;
  endtable
endprimitive
module R (clk, d, q);
  input clk; input [`WIDTH-1:0] d; output q;
  parameter P = 2;
  reg r; integer k; real x; event e; time t;
  udp g (q, clk, d[0]);
  and #(1, 2) (q, clk, d[1]);
  nand (strong0, weak1) #3 n1 (q, clk, d[2]);
  specify
    specparam tpd = 1.0;
    (clk => q) = (1, 2);
    if (d) (clk *> q) = 3;
    (posedge clk => (q +: d)) = 1;
    $setup(d, posedge clk, 1);
    $width(negedge clk, 2, 0);
  endspecify
  always @(posedge clk or negedge d)
    begin : blk
      if (d[0]) r <= #1 ~d[1]; else r = d[2] ^ d[3];
      case (d) 4'b00x1, 4'hf: r = 1; default: r = 0; endcase
      for (k = 0; k < 4; k = k + 1) x = x + 1.5;
      repeat (2) @(e) ;
      $display("x = %d", x);
      -> e;
    end
  task tk; input a; begin #5 r = a; end endtask
  function [1:0] f; input a; f = {2{a}}; endfunction
  defparam g.P = 3;
endmodule
