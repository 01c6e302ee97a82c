# Compares two designs, each a DEF file over its LEF files, as KLayout reads
# them:
#   klayout -b -r def_compare.py -rd lefs_a=t.lef,c.lef -rd def_a=a.def \
#                                -rd lefs_b=out.lef -rd def_b=b.def
# prints "instances N M" (the placed cells, vias left out), "placement same"
# or "placement differs K" (instances whose cell or transformation differ),
# "die A B" (the outline's box), "bbox A B" (the box of every shape but the
# die outline), one line
# "layer NAME xor K" per layer with the polygon count of the XOR of the two
# layouts flattened (the cells' own shapes included: the macros are built
# from their LEF geometry), and last "designs match" when everything agrees.
# With -rd xref=FILE the second design's cells are renamed through a
# cross-reference file first.
import pya


def load(lefs, deffile):
    opt = pya.LoadLayoutOptions()
    cfg = opt.lefdef_config
    cfg.lef_files = lefs.split(",")
    cfg.read_lef_with_def = False
    # Macros from their LEF geometry (else every cell is an empty ghost and
    # the XOR sees none of their pins and obstructions).
    cfg.macro_resolution_mode = 1
    ly = pya.Layout()
    ly.read(deffile, opt)
    return ly


def placements(ly, vias, names={}):
    top = ly.top_cell()
    found = {}
    for inst in top.each_inst():
        name = ly.cell(inst.cell_index).name
        name = names.get(name, name)
        if name.startswith(vias):
            continue
        found[(name, str(inst.trans))] = found.get((name, str(inst.trans)), 0) + 1
    return found


def die(ly):
    box = pya.Box()
    for li in ly.layer_indexes():
        if ly.get_info(li).name == "OUTLINE":
            box += ly.top_cell().bbox_per_layer(li)
    return box


def layers(ly):
    found = {}
    for li in ly.layer_indexes():
        info = ly.get_info(li)
        if info.name and info.name != "OUTLINE":
            found[info.name] = li
    return found


a = load(lefs_a, def_a)
b = load(lefs_b, def_b)
_opt = pya.LoadLayoutOptions()
prefix = _opt.lefdef_config.via_cellname_prefix
# With -rd xref=FILE the cells of the second design carry the short names
# of a cross-reference file ("short <tab> name" lines) and are compared
# under their names.
renamed = {}
if "xref" in globals():
    with open(xref) as f:
        for line in f:
            words = line.split()
            if len(words) == 2:
                renamed[words[0]] = words[1]
pa, pb = placements(a, prefix), placements(b, prefix, renamed)
print("instances %d %d" % (sum(pa.values()), sum(pb.values())))
differ = sum(abs(pa.get(k, 0) - pb.get(k, 0)) for k in set(pa) | set(pb))
print("placement same" if differ == 0 else "placement differs %d" % differ)
la, lb = layers(a), layers(b)
box_a, box_b = pya.Box(), pya.Box()
bad = differ
for name in sorted(set(la) | set(lb)):
    ra = pya.Region(a.top_cell().begin_shapes_rec(la[name])) if name in la else pya.Region()
    rb = pya.Region(b.top_cell().begin_shapes_rec(lb[name])) if name in lb else pya.Region()
    box_a += ra.bbox()
    box_b += rb.bbox()
    x = (ra ^ rb).merged()
    print("layer %s xor %d" % (name, x.size()))
    bad += x.size()
print("die %s %s" % (die(a), die(b)))
print("bbox %s %s" % (box_a, box_b))
if box_a != box_b or die(a) != die(b):
    bad += 1
if sum(pa.values()) != sum(pb.values()):
    bad += 1
print("designs match" if bad == 0 else "designs differ")
