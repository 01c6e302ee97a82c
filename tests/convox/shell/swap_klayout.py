# Checks that one design is the other mirrored about the diagonal x = y, as
# KLayout reads them (each a DEF over its LEF files):
#   klayout -b -r swap_klayout.py -rd lefs_a=t.lef,c.lef -rd def_a=a.def \
#                                 -rd lefs_b=b.lef -rd def_b=b.def
# prints "instances N M", "instances transposed K" (instances of b whose
# name, cell and box equal those of a's instance of that name transposed),
# one line "layer NAME xor K" per layer (the polygon count of the XOR of a
# transposed and b, the cells' own shapes included), "die A B", and last
# "transposed" when everything agrees.
import pya


def load(lefs, deffile):
    opt = pya.LoadLayoutOptions()
    cfg = opt.lefdef_config
    cfg.lef_files = lefs.split(",")
    cfg.read_lef_with_def = False
    cfg.macro_resolution_mode = 1
    cfg.produce_via_geometry = True
    ly = pya.Layout()
    ly.read(deffile, opt)
    return ly


def instances(ly, vias):
    found = {}
    for inst in ly.top_cell().each_inst():
        name = ly.cell(inst.cell_index).name
        if name.startswith(vias):
            continue
        found[inst.property(1) or str(len(found))] = (name, inst.bbox())
    return found


def layers(ly):
    return {ly.get_info(li).name: li for li in ly.layer_indexes() if ly.get_info(li).name}


a = load(lefs_a, def_a)
b = load(lefs_b, def_b)
_opt = pya.LoadLayoutOptions()
prefix = _opt.lefdef_config.via_cellname_prefix
t = pya.Trans(pya.Trans.M45)
ia, ib = instances(a, prefix), instances(b, prefix)
print("instances %d %d" % (len(ia), len(ib)))
same = sum(1 for k, (cell, box) in ia.items() if k in ib and ib[k][0] == cell and ib[k][1] == box.transformed(t))
print("instances transposed %d" % same)
bad = len(ia) - same + abs(len(ia) - len(ib))
la, lb = layers(a), layers(b)
for name in sorted(set(la) | set(lb)):
    ra = pya.Region(a.top_cell().begin_shapes_rec(la[name])) if name in la else pya.Region()
    rb = pya.Region(b.top_cell().begin_shapes_rec(lb[name])) if name in lb else pya.Region()
    x = (ra.transformed(t) ^ rb).merged()
    print("layer %s xor %d" % (name, x.size()))
    bad += x.size()
print("die %s %s" % (a.top_cell().bbox().transformed(t), b.top_cell().bbox()))
if bad == 0:
    print("transposed")
