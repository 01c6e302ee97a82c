package p is
  constant a : bit_vector := X"F0" & B"1010" & O"17";
  constant c : character := ''';
  constant r : real := 1.5E-3;
  type t is (one, two, 'x');
  type arr is array (natural range <>) of bit;
  type rec is record f : integer; end record;
  subtype s is integer range 0 to 7;
  alias al : integer is c;
  attribute at : string;
  signal g : bit bus;
end p;
package body p is end p;
configuration cfg of top is for structure end for; end cfg;
