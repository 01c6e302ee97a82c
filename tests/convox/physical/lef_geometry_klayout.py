# Whether two LEF readings give the same macro geometry, for the LEF round trip:
#   klayout -b -rd first=tech.lef,cells.lef -rd second=written.lef -r lef_geometry_klayout.py
# Each argument is a list of files: the last is read over the others.  Prints
# "differ CELL LAYER AREA" for every macro and layer whose shapes differ (the
# area, in square microns, of what lies in only one of the two), "missing
# CELL" for a macro of the first not in the second, and "macros N".
import pya


def read(files):
    names = files.split(",")
    opt = pya.LoadLayoutOptions()
    opt.lefdef_config.lef_files = names[:-1]
    layout = pya.Layout()
    layout.read(names[-1], opt)
    return layout


def shapes(layout, cell):
    out = {}
    for li in layout.layer_indexes():
        name = layout.get_info(li).name
        region = pya.Region(cell.begin_shapes_rec(li))
        if name and not region.is_empty():
            out[name] = region.merged()
    return out


first, second = read(first), read(second)
macros = 0
for cell in first.each_cell():
    if cell.name == "OUTLINE" or cell.is_top() is False:
        continue
    other = second.cell(cell.name)
    if other is None:
        print("missing %s" % cell.name)
        continue
    macros += 1
    a, b = shapes(first, cell), shapes(second, other)
    for layer in sorted(set(a) | set(b)):
        empty = pya.Region()
        difference = a.get(layer, empty) ^ b.get(layer, empty)
        if not difference.is_empty():
            print("differ %s %s %.6f" % (cell.name, layer, difference.area() * first.dbu * first.dbu))
print("macros %d" % macros)
