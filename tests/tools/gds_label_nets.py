# Net tracing of a labelled GDS cell against the pins of the LEF written
# from it, or against net rectangles listed in a file.
#   klayout -b -r gds_label_nets.py -rd gds=<file> -rd lef=<file>
#     -rd layers=li1=67/20:67/5,mcon=67/44,met1=68/20:68/5
#     -rd connect=li1-mcon,mcon-met1
# or -rd rects=<file> in place of lef, a file of "<net> <layer> x1 y1 x2 y2"
# lines in microns.  For every net that a label names and every layer, one
# line "PIN <net> <layer> <traced area> <listed area> <xor area>" (areas in
# dbu^2); with a LEF then "SIZE <w> <h>" of the macro's outline.
import pya

layout = pya.Layout()
layout.read(gds)
top = layout.top_cell()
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
    a, b = pair.split("-")
    l2n.connect(regions[a], regions[b])
l2n.extract_netlist()

pins = {}
macro = None
try:
    listed = rects
except NameError:
    listed = None
if listed:
    for line in open(listed):
        words = line.split()
        if len(words) != 6:
            continue
        box = pya.DBox(*map(float, words[2:])).to_itype(layout.dbu)
        pins.setdefault((words[0], words[1]), pya.Region()).insert(box)
else:
    options = pya.LoadLayoutOptions()
    options.lefdef_config.produce_pin_props = True
    options.lefdef_config.pin_property_name = "pin"
    macro = pya.Layout()
    macro.read(lef, options)
    cell = macro.cell(top.name)
    for li in macro.layer_indexes():
        info = macro.get_info(li)
        if not info.name.endswith(".PIN"):
            continue
        layer = info.name[:-4]
        for s in cell.shapes(li).each():
            key = (s.property("pin"), layer)
            pins.setdefault(key, pya.Region())
            pins[key].insert(s.polygon)

# Nets of one name (a label layer given for two shape layers makes a net of
# the bare label on the layer it does not touch) are taken together.
circuit = l2n.netlist().circuit_by_name(top.name)
traced = {}
for net in circuit.each_net():
    if net.name:
        for name, region in regions.items():
            traced.setdefault((net.name, name), pya.Region()).insert(l2n.shapes_of_net(net, region, True))
for (net, name), shapes in sorted(traced.items()):
    shapes = shapes.merged()
    pin = pins.get((net, name), pya.Region()).merged()
    if shapes.is_empty() and pin.is_empty():
        continue
    print("PIN %s %s %d %d %d" % (net, name, shapes.area(), pin.area(), (shapes ^ pin).area()))
for li in (macro.layer_indexes() if macro else []):
    if macro.get_info(li).name == "OUTLINE":
        box = cell.bbox_per_layer(li)
        print("SIZE %d %d" % (box.width(), box.height()))
