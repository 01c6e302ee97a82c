# A macro's shapes against a channel box, as KLayout's LEF reader sees them.
#   klayout -b -r lef_channel.py -rd lef=<file> -rd macro=<name> -rd box=x1,y1,x2,y2
# Prints "OUTLINE <width> <height>" (microns) and, per layer and purpose,
# "LAYER <name> <area> <area inside the box> <merged polygons>" (dbu^2).
import pya

layout = pya.Layout()
layout.read(lef)
cell = layout.cell(macro)
dbu = layout.dbu
x1, y1, x2, y2 = [float(v) for v in box.split(",")]
channel = pya.Region(pya.Box(int(round(x1 / dbu)), int(round(y1 / dbu)), int(round(x2 / dbu)), int(round(y2 / dbu))))
for li in layout.layer_indexes():
    name = layout.get_info(li).name
    region = pya.Region(cell.begin_shapes_rec(li)).merged()
    if name == "OUTLINE":
        b = region.bbox()
        print("OUTLINE %.3f %.3f" % (b.width() * dbu, b.height() * dbu))
    elif not region.is_empty():
        print("LAYER %s %d %d %d" % (name, region.area(), (region & channel).area(), region.count()))
