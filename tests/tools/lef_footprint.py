# A hard macro's footprint against KLayout's closing of its obstructions.
#   klayout -b -r lef_footprint.py -rd lef=<original> -rd footprint=<written>
#     -rd macro=<name> -rd amounts=metal1=0.065,metal2=0.07,...
# Per layer of the original obstructions: "LAYER <name> <reference area>
# <footprint area> <xor area>" (dbu^2), the reference being the merged
# obstructions sized(a).sized(-a) (a 0 for a layer not listed).
import pya

def obstructions(path):
    layout = pya.Layout()
    layout.read(path)
    cell = layout.cell(macro)
    out = {}
    for li in layout.layer_indexes():
        name = layout.get_info(li).name
        if name.endswith(".OBS"):
            out.setdefault(name[:-4], pya.Region()).insert(cell.begin_shapes_rec(li))
    return layout.dbu, out

dbu, original = obstructions(lef)
_, written = obstructions(footprint)
grow = {}
for item in amounts.split(","):
    name, value = item.split("=")
    grow[name] = int(round(float(value) / dbu))
for name, region in sorted(original.items()):
    a = grow.get(name, 0)
    reference = region.merged().sized(a).sized(-a)
    mine = written.get(name, pya.Region()).merged()
    print("LAYER %s %d %d %d" % (name, reference.area(), mine.area(), (reference ^ mine).area()))
