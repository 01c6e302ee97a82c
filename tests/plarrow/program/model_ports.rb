# Whether the usable ports the global router left each model pin come from
# the pin's LEF shapes on their layer, as KLayout reads them:
#   klayout -b -r model_ports.rb -rd lef=tech.lef,cells.lef -rd def=x.def
#           -rd ports=FILE
# FILE holds lines "MODEL PIN LAYER PINLAYER x y ..." (the program tests'
# probe), the points in microns from the lower left corner of the cell's
# outline.  A port is judged one of three ways: inside the pin's shapes; an
# access port centred on the cell's bottom or top edge, whose span is
# covered by the shapes' edges facing that cell edge; or a shape of the pin
# moved straight up or down onto the edge.  Prints "checked N", the count
# of each kind ("inside N", "access N", "moved N") and a line
# "outside MODEL PIN LAYER" for every port none of them explains.

load File.join(__dir__, "..", "..", "tools", "lefdef_layout.rb")

ly = read_lefdef($lef, $def)
dbu = ly.dbu

# The layer of a name, nil when the layout has none.
def named_layer(ly, name)
  ly.layer_indexes.find { |li| ly.get_info(li).name == name }
end

# The shapes of a cell's pin on a layer, from the cell's lower left corner.
def pin_region(ly, cell, pin, layer)
  region = RBA::Region.new
  li = named_layer(ly, "#{layer}.PIN")
  return region unless li
  outline = named_layer(ly, "OUTLINE")
  box = outline && !cell.shapes(outline).is_empty? ? cell.shapes(outline).each.first.bbox : cell.bbox
  cell.shapes(li).each { |s| region.insert(s.polygon.moved(-box.left, -box.bottom)) if s.property("pin").to_s == pin }
  region
end

# The x stretches (as boxes one unit tall at y 0) of the region's
# horizontal edges that face up (the shape lies below them) or down.
def facing_stretches(region, up)
  out = RBA::Region.new
  region.edges.each do |e|
    next unless e.p1.y == e.p2.y && e.p1.x != e.p2.x
    lo, hi = [e.p1.x, e.p2.x].minmax
    mid = (lo + hi) / 2
    probe = up ? RBA::Box.new(mid, e.p1.y - 1, mid + 1, e.p1.y) : RBA::Box.new(mid, e.p1.y, mid + 1, e.p1.y + 1)
    out.insert(RBA::Box.new(lo, 0, hi, 1)) if (RBA::Region.new(probe) - region).is_empty?
  end
  out.merged
end

counts = Hash.new(0)
checked = 0
File.readlines($ports).each do |line|
  words = line.split
  next if words.size < 6
  model, pin, layer = words[0, 3]
  pts = words[4..].map(&:to_f).each_slice(2).map { |x, y| RBA::Point.new((x / dbu).round, (y / dbu).round) }
  cell = ly.cell(model)
  port = RBA::Region.new
  if pts.size >= 3
    port.insert(RBA::Polygon.new(pts))
  else
    a, b = pts[0], pts[-1]
    port.insert(RBA::Box.new([a.x, b.x].min, [a.y, b.y].min, [a.x, b.x].max, [a.y, b.y].max).enlarged(pts.size == 1 ? 1 : 0))
  end
  checked += 1
  kind = nil
  if cell
    shapes = pin_region(ly, cell, pin, layer).merged
    outline = named_layer(ly, "OUTLINE")
    height = (outline && !cell.shapes(outline).is_empty? ? cell.shapes(outline).each.first.bbox : cell.bbox).height
    box = port.bbox
    centre = (box.bottom + box.top) / 2.0
    if (port - shapes).is_empty?
      kind = "inside"
    elsif centre.abs <= 1 || (centre - height).abs <= 1
      span = RBA::Region.new(RBA::Box.new(box.left, 0, box.right, 1))
      kind = "access" if (span - facing_stretches(shapes, centre > height / 2.0)).is_empty?
      # A shape of the pin moved onto the edge: the port fits into the
      # pin's shapes moved back by the difference of its bottom or top and
      # a piece's.
      shapes.each do |piece|
        [piece.bbox.bottom - box.bottom, piece.bbox.top - box.top].each do |dy|
          kind ||= "moved" if (port.moved(0, dy) - shapes).is_empty?
        end
      end
    end
  end
  if kind
    counts[kind] += 1
  else
    puts "outside #{model} #{pin} #{layer}"
  end
end
puts "checked #{checked}"
%w[inside access moved].each { |k| puts "#{k} #{counts[k]}" }
