# Compares the rectangles the translator's geometry objects list for one
# layer of a design's routing with KLayout's own merge or sizing of the
# same layer:
#   klayout -b -r geometry_klayout.py -rd lefs=t.lef,c.lef -rd design=d.def \
#           -rd layer=metal2 -rd rects=r.txt [-rd dx=0.01 -rd dy=0.02]
# The routing is the DEF's wiring and vias (the placed cells are left out).
# rects holds one "x1 y1 x2 y2" line per rectangle in microns.  Prints
# "rects N", "klayout N" (the polygons of KLayout's result) and "xor K", the
# polygon count of the XOR of the two.
import pya

opt = pya.LoadLayoutOptions()
cfg = opt.lefdef_config
cfg.lef_files = lefs.split(",")
cfg.read_lef_with_def = False
cfg.macro_resolution_mode = 1
prefix = cfg.via_cellname_prefix
ly = pya.Layout()
ly.read(design, opt)
top = ly.top_cell()
for inst in list(top.each_inst()):
    if not ly.cell(inst.cell_index).name.startswith(prefix):
        inst.delete()
li = [i for i in ly.layer_indexes() if ly.get_info(i).name == layer][0]
theirs = pya.Region(top.begin_shapes_rec(li)).merged()
try:
    sx, sy = int(round(float(dx) / ly.dbu)), int(round(float(dy) / ly.dbu))
    theirs = theirs.sized(sx, sy, 2)
except NameError:
    pass
ours = pya.Region()
count = 0
with open(rects) as f:
    for line in f:
        v = [float(w) for w in line.split()]
        if len(v) == 4:
            ours.insert(pya.DBox(v[0], v[1], v[2], v[3]).to_itype(ly.dbu))
            count += 1
print("rects %d" % count)
print("klayout %d" % theirs.size())
print("xor %d" % (ours ^ theirs).merged().size())
