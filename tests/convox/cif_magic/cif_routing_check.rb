# Compares routing written as CIF with KLayout's own LEF/DEF reading of the
# design, layer by layer:
#   klayout -b -r cif_routing_check.rb -rd lef=A.lef,B.lef -rd def=D.def \
#     -rd map=layers.map -rd cif=ours.cif -rd layers=M1:1,V1:21
# The map file is KLayout's LEF/DEF map ("metal1 NET,SPNET,VIA 1 0" per
# line); layers pairs each CIF layer name with the map's layer number.
# Prints "xor NAME N" per pair: the polygons of the XOR of the CIF layer
# (flattened from its top cell) and KLayout's routing on that layer, and
# "boxes N" for the CIF layout's shapes.
load File.join(__dir__, "..", "..", "tools", "lefdef_layout.rb")
kl = read_lefdef($lef, $def, map_file: File.expand_path($map))
ours = RBA::Layout.new
ours.read($cif)
top = ours.top_cell
raise "no top cell in #{$cif}" unless top
shapes = 0
$layers.split(",").each do |pair|
  name, number = pair.split(":")
  i = ours.layer_indexes.find { |li| ours.get_info(li).name == name }
  a = i ? RBA::Region.new(top.begin_shapes_rec(i)) : RBA::Region.new
  shapes += a.count
  j = kl.find_layer(number.to_i, 0)
  b = j ? RBA::Region.new(kl.top_cell.begin_shapes_rec(j)) : RBA::Region.new
  b.merged_semantics = true
  a.merged_semantics = true
  puts "xor #{name} #{(a ^ b).count} #{a.area} #{b.area}"
end
puts "boxes #{shapes}"
