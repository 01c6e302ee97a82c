# The shapes and labels of one LEF macro as KLayout reads the LEF:
#   klayout -b -r lef_macro_shapes.py -rd lef=FILE -rd macro=NAME
# prints "LAYER (x1,y1;x2,y2)" per box or polygon (its bounding box) and
# "text LAYER STRING" per label, in database units of the LEF (1/1000 um).
import pya

opt = pya.LoadLayoutOptions()
ly = pya.Layout()
ly.read(lef, opt)
cell = ly.cell(macro)
if cell is None:
    raise SystemExit("no macro %s in %s" % (macro, lef))
for li in ly.layer_indexes():
    name = ly.get_info(li).name or str(ly.get_info(li))
    for s in cell.shapes(li).each():
        if s.is_box() or s.is_polygon():
            print("%s %s" % (name, s.bbox()))
        elif s.is_text():
            print("text %s %s" % (name, s.text_string))
