# One layer of a DEF design over its LEF files (or of a GDS stream, with no
# LEF files) as KLayout draws it:
#   klayout -b -r klayout_layer_image.py -rd lefs=tech.lef,cells.lef -rd design=d.def
#           -rd layer=5/0 -rd box=X1,Y1,X2,Y2 -rd width=W -rd height=H -rd out=image.png
#           [-rd probe=X,Y]
# writes the image of the box (microns) at W x H pixels: that layer alone,
# solid red on black, no grid, texts or frames.  With a probe point it also
# prints "net NAME" for every net with a shape of the layer at the point.
import pya

layer_number, datatype = [int(v) for v in layer.split("/")]
opt = pya.LoadLayoutOptions()
cfg = opt.lefdef_config
cfg.lef_files = [f for f in lefs.split(",") if f]
cfg.read_lef_with_def = False
cfg.produce_net_names = True
cfg.net_property_name = "net"
opt.lefdef_config = cfg

view = pya.LayoutView()
view.load_layout(design, opt, True)
for name, value in (("background-color", "#000000"), ("grid-visible", "false"), ("text-visible", "false"),
                    ("bitmap-oversampling", "1")):
    view.set_config(name, value)
it = view.begin_layers()
while not it.at_end():
    node = it.current()
    node.visible = node.source_layer == layer_number and node.source_datatype == datatype
    node.fill_color = node.frame_color = 0xff0000
    node.dither_pattern = 0
    node.width = 1
    it.next()
view.max_hier()
x1, y1, x2, y2 = [float(v) for v in box.split(",")]
view.zoom_box(pya.DBox(x1, y1, x2, y2))
view.update_content()
view.save_image(out, int(width), int(height))

try:
    probe
except NameError:
    probe = None
if probe:
    ly = view.cellview(0).layout()
    px, py = [float(v) for v in probe.split(",")]
    li = ly.find_layer(layer_number, datatype)
    names = set()
    spot = pya.DBox(px - 0.0005, py - 0.0005, px + 0.0005, py + 0.0005)
    shapes = ly.top_cell().begin_shapes_rec_touching(li, spot)
    while not shapes.at_end():
        net = shapes.shape().property("net")  # wires carry their net; vias carry none
        if net is not None:
            names.add(str(net))
        shapes.next()
    for n in sorted(names):
        print("net %s" % n)
