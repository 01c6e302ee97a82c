library ieee; use ieee.std_logic_1164.all;
entity leaf is generic (w : integer := 4); port (i : in std_logic; o : out std_logic); end;
architecture a of leaf is
  constant c : integer := 16#F#;
  function f (x : integer) return integer is begin return x + 2#1_0#; end f;
begin
  o <= i after 1 ns;
  p : process (i) variable v : integer; begin
    if i = '1' then v := 8#17#; elsif i /= '0' then v := 2:101:; end if;
    case v is when 1 | 2 => null; when others => v := v ** 2 mod 3; end case;
  end process;
end a;
entity mid is port (x : in std_logic; y : out std_logic); end mid;
architecture s of mid is
  component leaf port (i : in std_logic; o : out std_logic); end component;
  for all : leaf use entity work.leaf(a);
  signal t : std_logic;
begin
  l1 : leaf generic map (w => 2) port map (i => x, o => t);
  l2 : leaf port map (i => t, o => y);
  b1 : block begin assert x = '1' report "x" & "y" severity note; end block;
end s;
-- a comment at the end of the file without a newline
