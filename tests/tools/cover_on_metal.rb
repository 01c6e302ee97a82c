# A cover model's ports against the routed metal of a DEF, as KLayout reads
# it with its LEF files:
#   klayout -b -r cover_on_metal.rb -rd lef=tech.lef,macro.lef -rd def=routed.def
#           -rd ports=FILE
# FILE holds lines "PIN LAYER X1 Y1 X2 Y2": a port's box in microns, in the
# frame of the DEF.  For each line prints "port PIN LAYER on" when the box
# lies within the DEF's wiring of the net named PIN on LAYER (grown by
# 0.005 micron, the grid step a coordinate is rounded to), else "... off".
# Then "net NAME ports N" for every net with wiring: the lines of FILE on
# it.  Last, per layer of the macros' obstructions, "obstructed LAYER AREA":
# the square microns of the DEF's wiring that lie inside them.
load File.join(__dir__, "lefdef_layout.rb")

ly = read_lefdef($lef, $def, net_property_name: "net")
top = ly.top_cell
grow = (0.005 / ly.dbu).round
metal = Hash.new { |h, k| h[k] = RBA::Region.new }
names = {}
ly.layer_indexes.each { |li| names[ly.get_info(li).name] = li }
names.each do |name, li|
  next if name.include?(".")
  top.shapes(li).each do |s|
    net = s.property("net")
    metal[[net.to_s, name]].insert(s.polygon) if net
  end
end
counts = Hash.new(0)
metal.each_key { |net, _| counts[net] = 0 }
File.readlines($ports).each do |line|
  pin, layer, *box = line.split
  next unless box.size == 4
  x1, y1, x2, y2 = box.map { |v| (v.to_f / ly.dbu).round }
  port = RBA::Region.new(RBA::Box.new(x1, y1, x2, y2))
  on = metal.key?([pin, layer]) && (port - metal[[pin, layer]].sized(grow)).is_empty? && !port.is_empty?
  counts[pin] += 1 if on
  puts "port #{pin} #{layer} #{on ? 'on' : 'off'}"
end
counts.sort.each { |net, n| puts "net #{net} ports #{n}" }
names.each do |name, li|
  next unless name.end_with?(".OBS")
  layer = name.sub(/\.OBS\z/, "")
  wiring = RBA::Region.new
  metal.each { |(_, l), r| wiring += r if l == layer }
  inside = wiring & RBA::Region.new(top.begin_shapes_rec(li))
  puts "obstructed #{layer} #{'%.4f' % (inside.area * ly.dbu * ly.dbu)}"
end
