# Compares two GDS2 streams as KLayout reads them:
#   klayout -b -r gds_compare.rb -rd a=first.gds -rd b=second.gds
# Prints
#   cells same|differ NAMES        the cell names of both
#   xor CELL L/D N                 polygons of the XOR of a top cell, flattened, per layer
#   refs CELL same|differ          the placements (cell, transformation, array, properties)
#   texts CELL same|differ         the texts (layer, string, transformation)
#   props CELL same|differ         the properties of the shapes
a = RBA::Layout.new
a.read($a)
b = RBA::Layout.new
b.read($b)
names = ->(ly) { ly.each_cell.map(&:name).sort }
puts "cells #{names[a] == names[b] ? 'same' : 'differ'} #{names[a].join(',')} | #{names[b].join(',')}"
layers = (a.layer_infos + b.layer_infos).map { |li| [li.layer, li.datatype] }.uniq.sort
region = lambda do |ly, cell, l, d|
  index = ly.find_layer(l, d)
  index ? RBA::Region.new(cell.begin_shapes_rec(index)) : RBA::Region.new
end
a.top_cells.each do |ca|
  cb = b.cell(ca.name)
  next puts("xor #{ca.name} missing") unless cb
  layers.each { |l, d| puts "xor #{ca.name} #{l}/#{d} #{(region[a, ca, l, d] ^ region[b, cb, l, d]).count}" }
end
props_text = ->(ly, id) { id == 0 ? "" : ly.properties(id).map { |k, v| "#{k}=#{v}" }.sort.join(";") }
listing = lambda do |ly, cell, what|
  case what
  when :refs
    cell.each_inst.map do |i|
      ia = i.cell_inst
      array = ia.is_regular_array? ? " #{ia.a} #{ia.b} #{ia.na} #{ia.nb}" : ""
      "#{ly.cell(i.cell_index).name} #{ia.trans}#{array} #{props_text[ly, i.prop_id]}"
    end
  when :texts
    ly.layer_indexes.flat_map do |li|
      info = ly.get_info(li)
      cell.shapes(li).each.select(&:is_text?).map { |s| "#{info.layer}/#{info.datatype} #{s.text.string} #{s.text.trans}" }
    end
  when :props
    ly.layer_indexes.flat_map do |li|
      info = ly.get_info(li)
      cell.shapes(li).each.select { |s| s.prop_id != 0 }.map do |s|
        "#{info.layer}/#{info.datatype} #{s.bbox} #{props_text[ly, s.prop_id]}"
      end
    end
  end.sort
end
a.each_cell do |ca|
  cb = b.cell(ca.name)
  next unless cb
  [:refs, :texts, :props].each do |what|
    same = listing[a, ca, what] == listing[b, cb, what]
    puts "#{what} #{ca.name} #{same ? 'same' : 'differ'}"
    unless same
      puts "  a: #{listing[a, ca, what].join(' | ')}"
      puts "  b: #{listing[b, cb, what].join(' | ')}"
    end
  end
end
