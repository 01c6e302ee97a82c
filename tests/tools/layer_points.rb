# Points of a placed design to ask about, and the layers KLayout finds
# there, as KLayout reads the DEF with its LEF files:
#   klayout -b -r layer_points.rb -rd lef=tech.lef,cells.lef -rd def=x.def
#           -rd every=N
# From every N-th box of the cells' pins (LAYER.PIN) and of the wiring
# (LAYER), both in the order of their lower left corners, it takes the
# box's centre and prints
#   "point KIND X Y PIN_INSIDE PIN_TOUCH WIRE"
# in microns: KIND "pin" or "wire", then three comma lists of layer names
# ("-" when empty): the layers whose pin shapes hold the point with a
# margin of one database unit, those whose pin shapes touch it at all, and
# those whose wiring touches it.
load File.join(__dir__, "lefdef_layout.rb")

ly = read_lefdef($lef, $def)
top = ly.top_cell
every = ($every || "50").to_i

pins = Hash.new { |h, k| h[k] = RBA::Region.new }
wires = Hash.new { |h, k| h[k] = RBA::Region.new }
boxes = { "pin" => [], "wire" => [] }
ly.layer_indexes.each do |li|
  name = ly.get_info(li).name
  next unless name =~ /\Ametal\d+(\.PIN)?\z/
  base, pin = name.split(".")
  it = top.begin_shapes_rec(li)
  until it.at_end?
    s = it.shape
    if s.is_box? || s.is_polygon? || s.is_path?
      poly = s.polygon.transformed(it.trans)
      (pin ? pins : wires)[base].insert(poly)
      boxes[pin ? "pin" : "wire"] << poly.bbox if s.is_box?
    end
    it.next
  end
end

def layers_at(regions, probe, inside)
  names = regions.keys.sort.select do |n|
    inside ? (RBA::Region.new(probe) - regions[n]).is_empty? : !regions[n].interacting(RBA::Region.new(probe)).is_empty?
  end
  names.empty? ? "-" : names.join(",")
end

boxes.each do |kind, list|
  list.sort_by! { |b| [b.left, b.bottom, b.right, b.top] }
  list.each_with_index do |b, i|
    next unless i % every == 0
    c = b.center
    point = RBA::Box.new(c.x, c.y, c.x, c.y)
    margin = RBA::Box.new(c.x - 1, c.y - 1, c.x + 1, c.y + 1)
    puts "point #{kind} #{(c.x * ly.dbu).round(4)} #{(c.y * ly.dbu).round(4)} " \
         "#{layers_at(pins, margin, true)} #{layers_at(pins, margin, false)} #{layers_at(wires, margin, false)}"
  end
end
$stdout.flush
