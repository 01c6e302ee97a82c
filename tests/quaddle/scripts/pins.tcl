# Model pins and ports: descriptions, attributes, types, renames, antenna
# areas, port options, soft pins, deletion and pin objects.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load cells.lib
t icmodel pins AND2
t icmodel pins AND2 -nooffset
t icmodel pins AND2 -offset {0.1 0.1}
t icmodel pins AND2 -offset {0.1}
t icmodel pins AND2 -offset
t icmodel pin AND2 Z
t icmodel pin AND2 B ports
t icmodel pin AND2 B port
t icmodel pin AND2 B type O
t icmodel pin AND2 B kind O
t icmodel pintype AND2 B
t icmodel pintype AND2 NOPE
t icmodel pinnames RAM
t icmodel pin_exists RAM DO
t icmodel pin_exists RAM NOPE
t icmodel ports RAM DO
t icmodel pin RAM {DO DO2} area
t icmodel pin RAM DO area -nooffset
t icmodel pin RAM {DO DO2} rename DX
t icmodel pinnames RAM
t icmodel pin RAM {DO NOPORT} rename DY
t icmodel rename_pin RAM DX DO
t icmodel rename_pin RAM NOPE DO
t icmodel pinattribute AND2 A
t icmodel pinattribute AND2 A LOGI on
t icmodel pinattribute AND2 A high yes
t icmodel pinattribute AND2 A
t icmodel pinattribute AND2 A ab
t icmodel portoption AND2 B B
t icmodel portoption AND2 B B -conductor on -layer metal2 -une off
t icmodel portoption AND2 B B -layer 9
t icmodel portoption AND2 B B -layer
t icmodel portoption AND2 B B -colour red
t icmodel pin AND2 B
t icmodel softpin SOFT P
t icmodel softpin SOFT P restrictside {left 2 nowhere}
t icmodel softpin SOFT P restrictside {}
t icmodel softpin SOFT P restrictside none
t icmodel softpin AND2 A
t icmodel layers AND2
t icmodel pobject create RAM DO DO
t icmodel pobject create RAM DO DO
t icmodel pobject create RAM DO NONE
t icmodel#1 pin RAM NOSUCHPIN
t icmodel#1 pobject free
t icmodel#1 pin RAM DO
t icmodel#2 pobject free
t icmodel delete port AND2 B B2
t icmodel delete port AND2 B B2
t icmodel delete pin AND2 NOPE
t icmodel delete pin AND2 VDD
t icmodel pinnames AND2
# A pin object goes with its pin, and with its model.
t icmodel pobject create AND2 Z Z
t icmodel delete pin AND2 Z
t icmodel#3 pin AND2 Z
# The arcs that ended at the pin went with it.
t icmodel delays AND2
t icmodel pobject create DFF Q Q
t icmodel free DFF
t icmodel#4 pin DFF Q
