# Lists the cells of a GDS2 file as KLayout reads them, in name order:
#   klayout -b -r gds_cells.py -rd gds=x.gds
# prints "cell NAME shapes N" per cell (shapes on every layer), followed by
# " instances M" when the cell places others.
import pya

ly = pya.Layout()
ly.read(gds)
for cell in sorted(ly.each_cell(), key=lambda c: c.name):
    shapes = sum(cell.shapes(li).size() for li in ly.layer_indexes())
    line = "cell %s shapes %d" % (cell.name, shapes)
    if cell.child_instances():
        line += " instances %d" % cell.child_instances()
    print(line)
