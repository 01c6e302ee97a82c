# Nets: lookup of net words, pins and instances, properties, global nets,
# priorities, ignored pins, widths and spacings, the extension protocol.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icnet number
t icnet get
t icnet exists a
t icdb_load nets.lib nets.ckt
t icnet numnets
t icnet get
# Net words: a name, an index, a name that looks like an index, leading digits.
t icnet index b
t icnet index 3
t icnet index 1
t icnet name 4
t icnet index 2abc
t icnet index {b 1}
t icnet index {b x}
t icnet index nosuch
t icnet index 99
t icnet qindex nosuch
t icnet exists b
t icnet exists nosuch
t icnet exists b c
t icnet name 0
t icnet name x
t icnet groupname b
t icnet strlen
t icnet strlen x
# Pins and instances.
t icnet binding b
t icnet binding b -ignore_feeds
t icnet pins b -model -pintype -pinattr
t icnet binding b -antenna
t icnet binding -model
t icnet binding nosuch
t icnet binding
t icnet numpins b
t icnet numpins b -ignore_feeds
t icnet instances b
t icnet onepin
# Flags and properties.
t icnet draw b
t icnet draw b on
t icnet create b
t icnet draw b
t icnet properties b do_not_route on
t icnet properties b
t icnet properties b DO_NOT_ROUTE
t icnet properties b do_no
t icnet properties b wired yes
t icnet properties b
t icnet properties b wired off
t icnet properties b global_inactive on
t icnet properties b
t icnet global b
t icnet globalnets
t icnet global c on
t icnet globalnets
t icnet global c off
t icnet properties b loud on
t icnet properties
# Global bindings.
t icnet globalbind a VDD
t icnet globalbind a VSS i1
t icnet globalbind
t icnet globalbind a
t icnet globalbind c
t icnet globalnets
# Priorities.
t icnet priority
t icnet priority b
t icnet priority b 5 NORIPUP
t icnet priority c 9
t icnet priority b
t icnet priority -sort
t icnet priority
t icnet priority c 7 loud
t icnet priority c 0
t icnet priority c
t icnet priority -sorted
# Ignored pins.
t icnet ignore_pins
t icnet ignore_pins add i1 A
t icnet ignore_pins add i2 Z
t icnet ignore_pins
t icnet ignore_pins remove i1 A
t icnet ignore_pins
t icnet ignore_pins swap i1 A
t icnet ignore_pins add i1
# Widths and spacings before and after the technology summary.
t icnet width b
t icdb_techno
t icnet width b
t icnet width b 0
t icnet width b -0.1
t icnet width b 0.2
t icnet width b layer metal2 0
t icnet width b layer 3 0.3
t icnet width b layer via1 0.3
t icnet width b layer 9 0.3
t icnet width b 0.2 x
t icnet spacing b 0.1
t icnet spacing b default
t icnet width b
t icnet width b DEFAULT
t icnet width b
t icnet spacing c layer metal3 0.5
t icnet spacing c
t icnet width c 0.1
t icnet spacing c default
t icnet width c
t icnet spacing c 0
# Unknown and ambiguous words, help, the extension answering first.
t icnet num
t icnet bogus
t icdb_net_extension get
t icnet get
t icnet index b
t icnet
