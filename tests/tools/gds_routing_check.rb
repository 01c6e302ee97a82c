# Compares the routing of a design written as GDS2 with KLayout's own
# LEF/DEF reading of the design written to GDS2 through the same layer map:
#   klayout -b -r gds_routing_check.rb -rd lef=A.lef,B.lef -rd def=D.def \
#     -rd map=layers.map -rd gds=ours.gds -rd cell=gcd_routed -rd out=klayout.gds \
#     -rd halfwidths=1:35,2:35
# The map file is KLayout's LEF/DEF map ("metal1 NET,SPNET,VIA 1 0" per
# line): the nets, special nets and their vias are read.  Prints
#   xor L/D N ends E     polygons of the XOR of the flattened cell and KLayout's
#                        routing; E of them are end squares: boxes no larger than
#                        the layer's half wire width that only KLayout has (wires
#                        written without end extensions)
#   labels N off M       labels of the cell (texts on layers 100+L) and those not on a
#                        shape of layer L carrying the net-name property 125 of their text
load File.join(__dir__, "lefdef_layout.rb")
kl = read_lefdef($lef, $def, map_file: File.expand_path($map))
kl.write($out)
kl = RBA::Layout.new
kl.read($out)
ours = RBA::Layout.new
ours.read($gds)
cell = ours.cell($cell)
raise "no cell #{$cell}" unless cell
layers = (kl.layer_infos + ours.layer_infos).map { |li| [li.layer, li.datatype] }.uniq.sort.select { |l, _| l < 100 }
half = Hash[($halfwidths || "").split(",").map { |p| p.split(":").map(&:to_i) }]
layers.each do |l, d|
  a = (i = ours.find_layer(l, d)) ? RBA::Region.new(cell.begin_shapes_rec(i)) : RBA::Region.new
  b = (i = kl.find_layer(l, d)) ? RBA::Region.new(kl.top_cell.begin_shapes_rec(i)) : RBA::Region.new
  h = half[l] || 0
  ends = (a ^ b).each.count do |p|
    box = p.bbox
    p.is_box? && box.width <= h && box.height <= h && (a & RBA::Region.new(box)).area == 0
  end
  puts "xor #{l}/#{d} #{(a ^ b).count} ends #{ends}"
end
labels = 0
off = 0
ours.layer_indexes.each do |ti|
  info = ours.get_info(ti)
  next unless info.layer > 100
  metal = ours.find_layer(info.layer - 100, info.datatype)
  cell.shapes(ti).each do |t|
    next unless t.is_text?
    labels += 1
    p = t.text.trans.disp
    on = metal && cell.shapes(metal).each_overlapping(RBA::Box.new(p.x, p.y, p.x, p.y)).any? do |s|
      s.prop_id != 0 && ours.properties(s.prop_id).any? { |k, v| k == 125 && v == t.text.string }
    end
    off += 1 unless on
  end
end
puts "labels #{labels} off #{off}"
