# Net tracing of a labelled GDS cell against the pins of the LEF written
# from it.  klayout -b -r gds_label_nets.py -rd gds=<file> -rd lef=<file>
#   -rd layers=li1=67/20:67/5,mcon=67/44,met1=68/20:68/5
#   -rd connect=li1-mcon,mcon-met1
# For every net that a label names and every layer, one line
#   "PIN <net> <layer> <traced area> <pin area> <xor area>" (areas in dbu^2),
# then "SIZE <w> <h>" and "OUTLINE <box>" of the macro as the LEF reader sees it.
import pya

layout = pya.Layout()
layout.read(gds)
top = layout.top_cell()
l2n = pya.LayoutToNetlist(pya.RecursiveShapeIterator(layout, top, []))
regions = {}
for spec in layers.split(","):
    name, rest = spec.split("=")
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

options = pya.LoadLayoutOptions()
options.lefdef_config.produce_pin_props = True
options.lefdef_config.pin_property_name = "pin"
macro = pya.Layout()
macro.read(lef, options)
cell = macro.cell(top.name)
pins = {}
for li in macro.layer_indexes():
    info = macro.get_info(li)
    if not info.name.endswith(".PIN"):
        continue
    layer = info.name[:-4]
    for s in cell.shapes(li).each():
        key = (s.property("pin"), layer)
        pins.setdefault(key, pya.Region())
        pins[key].insert(s.polygon)

circuit = l2n.netlist().circuit_by_name(top.name)
for net in circuit.each_net():
    if not net.name:
        continue
    for name, region in regions.items():
        traced = l2n.shapes_of_net(net, region, True).merged()
        pin = pins.get((net.name, name), pya.Region()).merged()
        if traced.is_empty() and pin.is_empty():
            continue
        print("PIN %s %s %d %d %d" % (net.name, name, traced.area(), pin.area(), (traced ^ pin).area()))
for li in macro.layer_indexes():
    if macro.get_info(li).name == "OUTLINE":
        box = cell.bbox_per_layer(li)
        print("SIZE %d %d" % (box.width(), box.height()))
