# Shorts and opens of every net of a routed DEF, as KLayout reads it with
# its LEF files:
#   klayout -b -r net_check.rb -rd lef=tech.lef,cells.lef -rd def=routed.def
#           [-rd nets=a,b,...] [-rd alone=1] [-rd detail=1] [-rd strict=1]
# prints one line per net (only the nets named, when given):
#   net NAME pins P parts C vias V shorts S [touches OWNER,...]
# P counts the instance pins and design pins the net connects; C the
# connected components of its wires, vias and pins (an open when above 1);
# V its vias; S the other owners its shapes touch or overlap on any layer:
# other nets' wires, vias and pins, pins of no net ("inst/pin"),
# obstructions ("OBS:inst") and blockages ("BLK").  With alone=1 each net
# named is judged as if it had been routed alone: the wires and vias of the
# other nets named do not count against it (their pins do).  With strict=1
# the exit status is 1 when a reported net is open or shorted.  With
# detail=1 each touch is followed by a line "touch NET OWNER LAYER X1 Y1 X2
# Y2" (the box of the other owner's shape, in microns), and each part of an
# open net by "part NET PINS" (or the layer and centre of its islands when
# it holds no pin).  The last line is "done", which a run that failed part
# way never prints.
#
# KLayout gives wires and design pins their net or pin name but not vias,
# and instance pins only their pin name, so the connection lists and via
# points are taken from the DEF's NETS and SPECIALNETS sections.

load File.join(__dir__, "def_nets.rb")

# Routing and cut layers in LEF order.
def lef_layers(files)
  layers = []
  files.each do |f|
    File.read(f).scan(/^\s*LAYER\s+(\S+)\s*$(.*?)^\s*END\s+\1/m) do |name, body|
      type = body[/^\s*TYPE\s+(\S+)/, 1]
      layers << [name, type] if %w[ROUTING CUT].include?(type) && !layers.any? { |l| l[0] == name }
    end
  end
  layers
end

# Union-find over integer nodes.
class Parts
  def initialize
    @up = {}
  end

  def add(a)
    @up[a] ||= a
  end

  def find(a)
    @up[a] = find(@up[a]) if @up[a] != a
    @up[a]
  end

  def join(a, b)
    @up[find(a)] = find(b)
  end

  def count
    @up.keys.map { |k| find(k) }.uniq.size
  end
end

lefs = $lef.split(",").map { |f| File.expand_path(f) }
opt = RBA::LoadLayoutOptions.new
cfg = opt.lefdef_config
cfg.lef_files = lefs
cfg.read_lef_with_def = false
cfg.net_property_name = "net"
cfg.pin_property_name = "pin"
cfg.instance_property_name = "inst"
cfg.produce_lef_pins = true
cfg.produce_pins = true
cfg.produce_obstructions = true
cfg.produce_blockages = true
cfg.produce_special_routing = true
cfg.macro_resolution_mode = 1
via_prefix = cfg.via_cellname_prefix
opt.lefdef_config = cfg
ly = RBA::Layout.new
ly.read($def, opt)
top = ly.top_cell
text = File.read($def)
def_units = (text[/UNITS\s+DISTANCE\s+MICRONS\s+(\d+)/, 1] || "1000").to_f
scale = 1.0 / def_units / ly.dbu
nets = def_nets(text)
layers = lef_layers(lefs)
layer_names = layers.map(&:first)

# Layout layer index -> [base layer, kind]; kind is nil for metal and cuts,
# "PIN", "OBS" or "BLK".
layer_kind = {}
ly.layer_indexes.each do |li|
  name = ly.get_info(li).name.to_s
  base, suffix = name.split(".", 2)
  next unless layer_names.include?(base)
  next if suffix && !%w[PIN OBS BLK].include?(suffix)
  layer_kind[li] = [base, suffix]
end

# Owner of every pin: "net" for pins a net connects, else "inst/pin".
pin_net = {}
star_pins = {}
nets.each do |n|
  n.conns.each do |inst, pin|
    if inst == "*"
      star_pins[pin] = n.name
    else
      pin_net[[inst, pin]] = n.name
    end
  end
end

# Every shape on a layer with its owner (and whether it is a net's wire or
# via); the nets' own shapes per layer, their pins, via counts.  A via the
# DEF does not give to a net is owned by "unnamed via ...", a short of the
# nets it touches.
shapes = Hash.new { |h, k| h[k] = [] }              # layer -> [[polygon, owner, wiring]]
own = Hash.new { |h, k| h[k] = Hash.new { |g, l| g[l] = [] } } # net -> layer -> [polygon]
pins = Hash.new { |h, k| h[k] = Hash.new { |g, p| g[p] = [] } } # net -> pin -> [[layer, polygon]]
via_count = Hash.new(0)
add = lambda do |layer, poly, owner, pin, wiring = false|
  shapes[layer] << [poly, owner, wiring]
  if pin && owner !~ /\//
    pins[owner][pin] << [layer, poly]
  end
  own[owner][layer] << poly unless owner.start_with?("OBS:") || owner == "BLK" || owner.include?("/")
end

layer_kind.each do |li, (base, kind)|
  top.shapes(li).each do |s|
    next unless s.is_box? || s.is_path? || s.is_polygon?
    poly = s.polygon
    if kind == "PIN"
      pin = s.property("pin").to_s
      pnet = pin_net[["PIN", pin]] || "PIN/#{pin}"
      add.call(base, poly, pnet, "PIN/#{pin}")
    elsif kind == "OBS" || kind == "BLK"
      add.call(base, poly, "BLK", nil)
    else
      owner = s.property("net")
      add.call(base, poly, owner ? owner.to_s : "BLK", nil, !owner.nil?)
    end
  end
end

via_at = Hash.new { |h, k| h[k] = [] }
nets.each { |n| n.vias.each { |v, x, y| via_at[[v, (x * scale).round, (y * scale).round]] << n.name } }
top.each_inst do |inst|
  cell = inst.cell
  trans = inst.cplx_trans
  if cell.name.start_with?(via_prefix)
    d = inst.trans.disp
    key = [cell.name[via_prefix.size..], d.x, d.y]
    owner = via_at[key].shift || "unnamed via #{cell.name} at #{d.x} #{d.y}"
    via_count[owner] += 1
    layer_kind.each do |li, (base, kind)|
      next if kind
      cell.begin_shapes_rec(li).each do |it|
        s = it.shape
        next unless s.is_box? || s.is_path? || s.is_polygon?
        add.call(base, s.polygon.transformed(it.trans).transformed(trans), owner, nil, true)
      end
    end
    next
  end
  name = inst.property("inst").to_s
  layer_kind.each do |li, (base, kind)|
    next unless kind == "PIN" || kind == "OBS"
    cell.begin_shapes_rec(li).each do |it|
      s = it.shape
      next unless s.is_box? || s.is_path? || s.is_polygon?
      poly = s.polygon.transformed(it.trans).transformed(trans)
      if kind == "OBS"
        add.call(base, poly, "OBS:#{name}", nil)
      else
        pin = s.property("pin").to_s
        owner = pin_net[[name, pin]] || star_pins[pin] || "#{name}/#{pin}"
        add.call(base, poly, owner, "#{name}/#{pin}")
      end
    end
  end
end

# Per layer: all shapes unmerged, and each polygon's owners.
region = {}
owners_of = {}
shapes.each do |layer, list|
  r = RBA::Region.new
  r.merged_semantics = false
  owners = Hash.new { |h, k| h[k] = [] }
  list.each do |poly, owner, wiring|
    r.insert(poly)
    owners[poly.to_s] << [owner, wiring]
  end
  region[layer] = r
  owners_of[layer] = owners
end

wanted = $nets ? $nets.split(",") : nets.map(&:name)
alone = $alone == "1" ? wanted.to_h { |n| [n, true] } : {}
failed = false
wanted.each do |name|
  touched = {}
  details = []
  parts = Parts.new
  islands = {}
  node = 0
  own[name].each do |layer, polys|
    mine = RBA::Region.new
    polys.each { |p| mine.insert(p) }
    region[layer].interacting(mine).each do |p|
      owners_of[layer][p.to_s].each do |o, wiring|
        next if o == name || (wiring && alone[o])
        touched[o] = true
        b = p.bbox
        details << format("touch %s %s %s %.4f %.4f %.4f %.4f", name, o, layer, b.left * ly.dbu, b.bottom * ly.dbu,
                          b.right * ly.dbu, b.top * ly.dbu)
      end
    end
    islands[layer] = mine.merged.each.map { |p| node += 1; parts.add(node); [node, RBA::Region.new(p)] }
  end
  find_islands = lambda do |layer, poly|
    (islands[layer] || []).select { |_, r| !r.interacting(RBA::Region.new(poly)).is_empty? }.map(&:first)
  end
  # A cut joins the islands it touches on the layers below and above it.
  layers.each_with_index do |(layer, type), k|
    next unless type == "CUT" && islands[layer]
    islands[layer].each do |n, r|
      [k - 1, k + 1].each do |adj|
        next if adj < 0 || adj >= layers.size
        r.each { |p| find_islands.call(layers[adj][0], p).each { |m| parts.join(n, m) } }
      end
    end
  end
  # The shapes of one pin are one node.
  pin_nodes = pins[name].transform_values do |list|
    found = list.flat_map { |layer, poly| find_islands.call(layer, poly) }
    found.each_cons(2) { |a, b| parts.join(a, b) }
    found
  end
  c = parts.count
  if $detail == "1" && c > 1
    # Each part with the pins it holds, or where its first island lies.
    held = Hash.new { |h, k| h[k] = [] }
    pin_nodes.each { |pin, found| held[parts.find(found.first)] << pin unless found.empty? }
    islands.each do |layer, list|
      list.each do |n, r|
        root = parts.find(n)
        next unless held[root].empty?
        b = r.bbox
        held[root] << format("%s@%.4f,%.4f", layer, b.center.x * ly.dbu, b.center.y * ly.dbu)
      end
    end
    held.each_value { |what| details << "part #{name} #{what.sort.join(",")}" }
  end
  s = touched.size
  failed ||= c > 1 || s > 0
  line = "net #{name} pins #{pins[name].size} parts #{c} vias #{via_count[name]} shorts #{s}"
  line += " touches #{touched.keys.sort.join(",")}" if s > 0
  puts line
  puts details if $detail == "1"
end
puts "done"
$stdout.flush
exit(1) if $strict == "1" && failed
