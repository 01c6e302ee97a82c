-- A small structural netlist: ports, a vector, components and named maps.
entity top is
  port (a, b : in bit; bus_in : in bit_vector(3 downto 0); y : out bit; z : inout bit);
end top;

architecture structure of top is
  component NAND2 port (A, B : in bit; Z : out bit); end component;
  component INV port (A : in bit; Z : out bit); end component;
  signal n1, n2 : bit;
  signal v : bit_vector(0 to 1);
begin
  u1 : NAND2 port map (A => a, B => bus_in(2), Z => n1);
  u2 : INV port map (A => n1, Z => v(0));
  u3 : INV port map (n1, open);
  u4 : NAND2 port map (A => v(0), B => b, Z => y);
  z <= '1';
  n2 <= a when b = '1' else '0';
end structure;
