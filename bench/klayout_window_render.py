# KLayout drawing a DEF over its LEF files to an image, every layer solid,
# at two views: the best of three times of each, "klayout full|zoom S".
#   klayout -b -r klayout_window_render.py -rd lefs=a.lef,b.lef -rd design=d.def
#           -rd full=X1,Y1,X2,Y2 -rd zoom=X1,Y1,X2,Y2 -rd width=W -rd height=H -rd out=k.png
import time
import pya
opt = pya.LoadLayoutOptions()
cfg = opt.lefdef_config
cfg.lef_files = lefs.split(",")
cfg.read_lef_with_def = False
opt.lefdef_config = cfg
view = pya.LayoutView()
view.load_layout(design, opt, True)
view.set_config("grid-visible", "false")
view.set_config("text-visible", "false")
it = view.begin_layers()
while not it.at_end():
    it.current().dither_pattern = 0
    it.next()
view.max_hier()
for name, box in (("full", full), ("zoom", zoom)):
    x1, y1, x2, y2 = [float(v) for v in box.split(",")]
    best = None
    for _ in range(3):
        view.zoom_box(pya.DBox(x1, y1, x2, y2))
        start = time.time()
        view.update_content()
        view.save_image(out, int(width), int(height))
        best = min(best or 1e9, time.time() - start)
    print("klayout %s %.4f" % (name, best))
