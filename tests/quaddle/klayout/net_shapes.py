# Compares the routing rectangles the suite lists for each net (file `ours`,
# written by routing_rects.tcl) with KLayout's shapes of the same net read
# from the DEF with the LEFs: the wires carrying the net's name and the via
# cells placed at the net's vias.  Per net and layer the suite's rectangles
# must lie inside KLayout's shapes, and what KLayout has beyond them must lie
# in the half-width extensions DEF gives the ends of flush wires.
import pya

opt = pya.LoadLayoutOptions()
cfg = opt.lefdef_config
cfg.produce_net_names = True
cfg.net_property_name = "NET"
cfg.dbu = 0.0005
cfg.read_lef_with_def = False
cfg.lef_files = [lefdir + "/Nangate45_tech.lef", lefdir + "/Nangate45_stdcell.lef"]
ly = pya.Layout()
ly.read(defn, opt)
top = ly.top_cell()
dbu = ly.dbu
layers = {ly.get_info(li).name: li for li in ly.layer_indexes()}


# Escaped names of the DEF come back without their backslashes.
def key(name):
    return name.replace("\\", "")


def um(v):
    return int(round(float(v) / dbu))


def box(x1, y1, x2, y2):
    return pya.Box(um(x1), um(y1), um(x2), um(y2))


# KLayout's wires by net and layer.
wires = {}
for name, li in layers.items():
    for s in top.shapes(li).each():
        net = s.property("NET")
        if net is not None:
            wires.setdefault(key(net), {}).setdefault(name, pya.Region()).insert(s.polygon)

# Via instances by cell name and position.
vias = {}
for inst in top.each_inst():
    cell = inst.cell
    if cell.name.startswith("VIA_"):
        vias[(cell.name[4:], inst.trans.disp.x, inst.trans.disp.y)] = inst


def via_shapes(name, x, y, into):
    inst = vias.get((name, um(x), um(y)))
    if inst is None:
        return False
    for lname, li in layers.items():
        for s in inst.cell.shapes(li).each():
            into.setdefault(lname, pya.Region()).insert(s.polygon.transformed(inst.trans))
    return True


nets = []
for line in open(ours):
    w = line.split()
    if w[0] == "NET":
        nets.append({"name": w[1], "R": {}, "E": {}, "V": []})
    elif w[0] == "R":
        nets[-1]["R"].setdefault(w[1], pya.Region()).insert(box(*w[2:6]))
    elif w[0] == "E":
        h = float(w[4]) / 2
        x, y = float(w[2]), float(w[3])
        nets[-1]["E"].setdefault(w[1], pya.Region()).insert(box(x - h, y - h, x + h, y + h))
    elif w[0] == "V":
        nets[-1]["V"].append(w[1:4])

bad = 0
for net in nets:
    theirs = {k: v.dup() for k, v in wires.get(key(net["name"]), {}).items()}
    for name, x, y in net["V"]:
        if not via_shapes(name, x, y, theirs):
            print("net %s: no via %s at %s %s" % (net["name"], name, x, y))
            bad += 1
    for lname in sorted(set(theirs) | set(net["R"])):
        o = net["R"].get(lname, pya.Region())
        k = theirs.get(lname, pya.Region())
        e = net["E"].get(lname, pya.Region())
        extra = o - k
        missing = (k - o) - e
        if not extra.is_empty() or not missing.is_empty():
            print("net %s layer %s: beyond KLayout %d, missing %d (square dbu)" %
                  (net["name"], lname, extra.area(), missing.area()))
            bad += 1
print("checked %d nets, %d differences" % (len(nets), bad))
