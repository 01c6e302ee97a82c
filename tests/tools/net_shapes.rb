# A router's account of each net's shapes against the same net's shapes as
# KLayout reads a DEF with its LEF files:
#   klayout -b -r net_shapes.rb -rd lef=tech.lef,cells.lef -rd def=routed.def
#           -rd shapes=FILE [-rd resolution=STEP]
# FILE holds lines "wires NAME {X1 Y1 X2 Y2 LAYER} ..." and "pins NAME
# {...} ...", rectangles in microns: a net's routing and its pin shapes as
# the router gives them.  For every net of the file and every layer where
# the union of its wires and the union of the DEF's shapes of that net
# differ outside all pin shapes (the file's pins of the net, the cells' pins
# and the design's pins as the DEF and LEF place them), prints "differ NET
# LAYER EXTRA MISSING": the area in square microns of the file's wires
# outside the DEF's shapes, and of the DEF's shapes outside them.  Then one
# line "nets N layers L".  The DEF's shapes of a net are its wires and the
# shapes of its vias.  With a resolution (microns), the step in which the
# file's coordinates were printed, differences no wider than the rounding
# of a coordinate to it, and to the database unit KLayout reads the DEF
# in, are not counted.
#
# KLayout gives wires their net name but not vias, so each via is given the
# net whose NETS or SPECIALNETS statement places it there.

load File.join(__dir__, "def_nets.rb")

opt = RBA::LoadLayoutOptions.new
cfg = opt.lefdef_config
cfg.lef_files = $lef.split(",").map { |f| File.expand_path(f) }
cfg.read_lef_with_def = false
cfg.net_property_name = "net"
cfg.produce_lef_pins = true
cfg.macro_resolution_mode = 1
opt.lefdef_config = cfg
ly = RBA::Layout.new
ly.read($def, opt)
top = ly.top_cell

# The DEF's shapes by net, then by layer; pin layers ("metal1.PIN") and
# the cells' contents are not read.
def_shapes = Hash.new { |h, k| h[k] = Hash.new { |g, l| g[l] = RBA::Region.new } }
names = {}
ly.layer_indexes.each do |li|
  info = ly.get_info(li)
  names[li] = info.name.empty? ? info.to_s : info.name
end
ly.layer_indexes.each do |li|
  next if names[li].include?(".")
  top.shapes(li).each do |s|
    net = s.property("net")
    def_shapes[net.to_s][names[li]].insert(s.polygon) if net && (s.is_box? || s.is_polygon? || s.is_path?)
  end
end
owners = {}
def_nets(File.read($def)).each { |n| n.vias.each { |v| owners[v] = n.name } }
top.each_inst do |inst|
  next unless inst.cell.name.start_with?("VIA_")
  d = inst.trans.disp
  net = owners[[inst.cell.name.sub(/\AVIA_/, ""), d.x, d.y]]
  next unless net
  ly.layer_indexes.each do |li|
    next if names[li].include?(".")
    region = RBA::Region.new(inst.cell.begin_shapes_rec(li))
    def_shapes[net][names[li]].insert(region.transformed(inst.trans)) unless region.is_empty?
  end
end

# The pin shapes of the cells and the design on a layer that touch a box:
# all those that can cover a part of the shapes within it.
pin_layers = Hash.new { |h, k| h[k] = [] }
ly.layer_indexes.each do |li|
  base, purpose = names[li].split(".", 2)
  pin_layers[base] << li if purpose == "PIN"
end
pins_touching = lambda do |layer, box|
  pin_layers[layer].map { |li| RBA::Region.new(top.begin_shapes_rec_touching(li, box)) }.inject(RBA::Region.new, :+)
end

# The file's rectangles by kind, net and layer.
given = { "wires" => {}, "pins" => {} }
File.foreach($shapes) do |line|
  kind, name, rest = line.chomp.split(" ", 3)
  next unless given[kind] && name
  name = unescape(name)
  nets = given[kind]
  nets[name] ||= Hash.new { |g, l| g[l] = RBA::Region.new }
  (rest || "").scan(/\{([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) (\S+)\}/) do |x1, y1, x2, y2, layer|
    nets[name][layer].insert(RBA::DBox.new(x1.to_f, y1.to_f, x2.to_f, y2.to_f).to_itype(ly.dbu))
  end
end
wires = given["wires"]

square = ly.dbu * ly.dbu
rounding = $resolution ? ($resolution.to_f / 2 / ly.dbu - 1e-9).ceil : 0
def counted(region, rounding)
  rounding > 0 && region.sized(-rounding).is_empty? ? 0 : region.area
end
layers = 0
wires.keys.sort.each do |net|
  (wires[net].keys | def_shapes[net].keys).sort.each do |layer|
    box = wires[net][layer].bbox + def_shapes[net][layer].bbox
    aside = pins_touching.call(layer, box) + (given["pins"][net] ? given["pins"][net][layer] : RBA::Region.new)
    a = wires[net][layer] - aside
    b = def_shapes[net][layer] - aside
    layers += 1
    extra = counted(a - b, rounding) * square
    missing = counted(b - a, rounding) * square
    printf("differ %s %s %.6f %.6f\n", net, layer, extra, missing) if extra > 0 || missing > 0
  end
end
puts "nets #{wires.size} layers #{layers}"
