# What KLayout finds in a DEF design over its LEF files:
#   klayout -b -r design_counts.py -rd lefs=tech.lef,cells.lef -rd design=design.def
# prints "components N" (the placed cells, vias left out), "nets N" (the
# nets that own shapes: wiring or pins), "die X1 Y1 X2 Y2" (the outline's
# box in microns) and, sorted, one line "place CELL TRANSFORMATION" per
# component, its transformation in microns.
import pya

opt = pya.LoadLayoutOptions()
cfg = opt.lefdef_config
cfg.lef_files = lefs.split(",")
cfg.read_lef_with_def = False
cfg.produce_net_names = True
cfg.net_property_name = "net"
layout = pya.Layout()
layout.read(design, opt)
top = layout.top_cell()
vias = cfg.via_cellname_prefix

places = []
for inst in top.each_inst():
    name = layout.cell(inst.cell_index).name
    if not name.startswith(vias):
        places.append("place %s %s" % (name, inst.dcplx_trans))

nets = set()
die = pya.DBox()
for li in layout.layer_indexes():
    if layout.get_info(li).name == "OUTLINE":
        die += top.dbbox_per_layer(li)
    for shape in top.shapes(li).each():
        if shape.has_prop_id():
            name = layout.properties(shape.prop_id)
            for key, value in name:
                if key == "net":
                    nets.add(value)

print("components %d" % len(places))
print("nets %d" % len(nets))
print("die %.3f %.3f %.3f %.3f" % (die.left, die.bottom, die.right, die.top))
for line in sorted(places):
    print(line)
