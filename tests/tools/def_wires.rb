# The wires of a DEF's nets and special nets, as KLayout reads them with
# the LEF files, against rectangles a program gives for them:
#   klayout -b -r def_wires.rb -rd lef=tech.lef,cells.lef -rd def=x.def
#           -rd rects=FILE
# FILE holds lines "LAYER X1 Y1 X2 Y2" in microns.  Only the wiring is read
# (no vias, no cells, no pins).  Prints per layer that either side has
# shapes on "layer LAYER AREA_DEF AREA_FILE XOR EXTRA BEYOND": the union
# areas in square microns, the area of their XOR, the area of the file's
# rectangles outside the DEF's wires, and the area of the DEF's wires the
# file misses beyond the end caps of its paths (a square of the path's
# width around each end point: where an extended end reaches half the
# width past its point); then "nets N", the number of nets with wires.
load File.join(__dir__, "lefdef_layout.rb")

ly = read_lefdef($lef, $def, produce_via_geometry: false, produce_routing: true, produce_special_routing: true,
                             produce_cell_outlines: false, produce_lef_pins: false, produce_pins: false,
                             produce_obstructions: false, produce_blockages: false, net_property_name: "net")
top = ly.top_cell
dbu = ly.dbu
wires = Hash.new { |h, k| h[k] = RBA::Region.new }
caps = Hash.new { |h, k| h[k] = RBA::Region.new }
nets = {}
ly.layer_indexes.each do |li|
  info = ly.get_info(li)
  name = info.name.empty? ? info.to_s : info.name
  next if name.include?(".")
  top.shapes(li).each do |s|
    nets[s.property("net").to_s] = true if s.property("net")
    wires[name].insert(s.polygon)
    next unless s.is_path?
    path = s.path
    half = path.width / 2
    points = path.each_point.to_a
    [points.first, points.last].each do |p|
      caps[name].insert(RBA::Box.new(p.x - half, p.y - half, p.x + half, p.y + half))
    end
  end
end
given = Hash.new { |h, k| h[k] = RBA::Region.new }
File.readlines($rects).each do |line|
  w = line.split
  next unless w.size == 5
  box = RBA::DBox.new(*w[1, 4].map(&:to_f))
  given[w[0]].insert(RBA::Box.new((box.left / dbu).round, (box.bottom / dbu).round, (box.right / dbu).round,
                                  (box.top / dbu).round))
end
(wires.keys | given.keys).sort.each do |name|
  a = wires[name].merged
  b = given[name].merged
  sq = dbu * dbu
  printf("layer %s %.6f %.6f %.6f %.6f %.6f\n", name, a.area * sq, b.area * sq, (a ^ b).area * sq, (b - a).area * sq,
         ((a - b) - caps[name]).area * sq)
end
puts "nets #{nets.size}"
