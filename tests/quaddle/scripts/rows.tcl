# Rows: boxes (given, computed from the instances, of pseudo instances),
# centres, lengths, free segments, direction, row numbers of instances and
# the moves onto the centre lines.
# A hundred internal units per user unit: raw boxes are in internal units.
icdb_scale 100
cd $env(ZORVEX_TEST_DATA)/quaddle
t icrow max_length
t icrow number
t icrow boundary 1
t icdb_load place.lib place.ckt
t icdb_rows place.blk
t icrow
t icrow number -help
t icrow number
t icrow max_length
t icrow segments 1
t icrow segments 2
t icrow segments 3
t icrow segments 4
t icrow segments 1 2
t icrow vertical 3
t icrow vertical 1
t icrow vertical
# A row given by one of its instances.
icinstance row u1 2
t icrow index u1
t icrow index u1 extra
t icrow index nosuch
t icrow segments u1
# A pseudo instance stands for row 1.
t icmodel create ICROW:1 v1
t icinstance add ICROW:1 row1
t icdb_row_pseudo 1 [icinstance index row1]
icinstance xpos row1 0
icinstance ypos row1 0
t icrow name 1
t icrow name 0
t icrow name 2
t icrow name x
t icrow name
t icrow boundary 1
t icrow boundary 1 raw
t icrow boundary row1
t icrow center 1
t icrow center 1 raw
t icrow center 2
t icrow center 9
t icrow center
# Row 2 has no pseudo instance: its box is computed from its instances,
# and so are all the others (row 3 has none left: all zero).
icinstance xpos u1 30
icinstance ypos u1 20
icinstance row u2 2
icinstance xpos u2 60
icinstance ypos u2 24
t icrow boundary 2
t icrow boundary 3
t icrow boundary 2 raw
t icrow boundary 9
t icrow boundary
t icrow max_length
# Instances go onto their rows' centre lines.
icinstance row m1 3
t icrow reset
t icinstance placed u1
t icinstance placed m1
t icrow reset extra
