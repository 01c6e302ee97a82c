# Whether the usable ports the global router left each model pin lie inside
# the pin's LEF shapes on their layer, as KLayout reads them:
#   klayout -b -r model_ports.rb -rd lef=tech.lef,cells.lef -rd def=x.def
#           -rd ports=FILE
# FILE holds lines "MODEL PIN LAYER PINLAYER x y ..." (the program tests'
# probe), the points in microns from the lower left corner of the cell's
# outline.  Prints "checked N" and a line "outside MODEL PIN LAYER" for
# every port the pin's shapes on that layer do not cover.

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
  inside = cell && (port - pin_region(ly, cell, pin, layer).merged).is_empty?
  puts "outside #{model} #{pin} #{layer}" unless inside
end
puts "checked #{checked}"
