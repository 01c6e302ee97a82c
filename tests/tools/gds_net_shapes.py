# Net tracing of a labelled GDS cell against nets listed in a file.
#   klayout -b -r gds_net_shapes.py -rd gds=<file> -rd cell=<name>
#     -rd layers=li1=67/20:67/5,mcon=67/44,met1=68/20:68/5
#     -rd connect=li1-mcon,mcon-met1 -rd shapes=<file>
# The shapes file holds one line per shape, in database units:
#   B <net> <layer> x1 y1 x2 y2 ...      a polygon
#   P <net> <layer> <width> <begin extension> <end extension> x1 y1 ...
# For every label name and layer, one line
#   NET <name> <layer> <traced area> <listed area> <xor area>
# (areas in dbu^2), the traced shapes those of every net whose name holds
# the label name; then "JOINED <name>" for every traced net that more than
# one label names (KLayout names it "A,B").
import pya

layout = pya.Layout()
layout.read(gds)
top = layout.cell(cell)
l2n = pya.LayoutToNetlist(pya.RecursiveShapeIterator(layout, top, []))
regions = {}
for layer_def in layers.split(","):
    name, rest = layer_def.split("=")
    parts = rest.split(":")
    l, d = map(int, parts[0].split("/"))
    regions[name] = l2n.make_layer(layout.layer(l, d), name)
    l2n.connect(regions[name])
    if len(parts) > 1:
        tl, td = map(int, parts[1].split("/"))
        text = l2n.make_text_layer(layout.layer(tl, td), name + "_labels")
        l2n.connect(regions[name], text)
for pair in connect.split(","):
    if pair:
        a, b = pair.split("-")
        l2n.connect(regions[a], regions[b])
l2n.extract_netlist()

listed = {}
for line in open(shapes):
    words = line.split()
    if len(words) < 4:
        continue
    key = (words[1], words[2])
    if words[0] == "B":
        xy = list(map(int, words[3:]))
        poly = pya.Polygon([pya.Point(xy[i], xy[i + 1]) for i in range(0, len(xy), 2)])
    else:
        xy = list(map(int, words[6:]))
        points = [pya.Point(xy[i], xy[i + 1]) for i in range(0, len(xy), 2)]
        poly = pya.Path(points, int(words[3]), int(words[4]), int(words[5])).polygon()
    listed.setdefault(key, pya.Region()).insert(poly)

circuit = l2n.netlist().circuit_by_name(top.name)
traced = {}
for net in circuit.each_net():
    if not net.name:
        continue
    names = net.name.split(",")
    if len(names) > 1:
        print("JOINED %s" % net.name)
    for label in names:
        for name, region in regions.items():
            traced.setdefault((label, name), pya.Region()).insert(l2n.shapes_of_net(net, region, True))
for key in sorted(set(traced) | set(listed)):
    shapes = traced.get(key, pya.Region()).merged()
    mine = listed.get(key, pya.Region()).merged()
    if shapes.is_empty() and mine.is_empty():
        continue
    print("NET %s %s %d %d %d" % (key[0], key[1], shapes.area(), mine.area(), (shapes ^ mine).area()))
