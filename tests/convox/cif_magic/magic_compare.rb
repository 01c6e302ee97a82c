# Compares cells read by the translator and written as GDS2 with Magic's
# own GDS2 of each cell (<cell>.gds), layer by layer:
#   klayout -b -r magic_compare.rb -rd ours=ours_%s.gds -rd cells=tut2a,tut2b
# ours names the file of each cell, %s standing for the cell's name.
# Prints "xor CELL L/D N A B" per layer of either file: the polygons of the
# XOR of the two (each flattened from its cell) and the areas of ours and
# Magic's, in square database units.
$cells.split(",").each do |name|
  ours = RBA::Layout.new
  ours.read($ours.sub("%s", name))
  magic = RBA::Layout.new
  magic.read("#{name}.gds")
  # A cell without shapes may be left out of either file.
  a_cell = ours.cell(name)
  b_cell = magic.cell(name) || magic.top_cell
  layers = (ours.layer_infos + magic.layer_infos).map { |li| [li.layer, li.datatype] }.uniq.sort
  layers.each do |l, d|
    a = (i = ours.find_layer(l, d)) && a_cell ? RBA::Region.new(a_cell.begin_shapes_rec(i)) : RBA::Region.new
    b = (i = magic.find_layer(l, d)) && b_cell ? RBA::Region.new(b_cell.begin_shapes_rec(i)) : RBA::Region.new
    next if a.is_empty? && b.is_empty?
    puts "xor #{name} #{l}/#{d} #{(a ^ b).count} #{a.area} #{b.area}"
  end
end
