# The counts of a placed design as KLayout reads its LEF and DEF, to set
# beside those the global router prints for the same design made native:
#   klayout -b -r design_counts.rb -rd lef=tech.lef,cells.lef -rd def=x.def
# prints "cells C macros M ports P nets N rows R": the components (those of
# a cell more than three times the lowest cell's height are macros), the
# design pins, the nets of two or more connections (supply nets joined to
# every cell among them) and the rows.  KLayout
# keeps neither the connections of unrouted nets nor the rows, so those two
# come from the DEF's text (the nets through tests/tools/def_nets.rb).
# Then one line "inst NAME CX CY" per component: the centre of its placed
# cell's box in microns.
load File.join(__dir__, "..", "..", "tools", "def_nets.rb")
load File.join(__dir__, "..", "..", "tools", "lefdef_layout.rb")

ly = read_lefdef($lef, $def, instance_property_name: "inst")
top = ly.top_cell

heights = []
top.each_inst { |inst| heights << inst.cell.dbbox.height if inst.property("inst") }
lowest = heights.select(&:positive?).min || 0
macros = heights.count { |h| h > 3 * lowest }

ports = {}
ly.layer_indexes.each do |li|
  top.shapes(li).each do |s|
    pin = s.property("pin")
    ports[pin.to_s] = true if pin
  end
end

text = File.read($def)
wired = def_nets(text).select { |n| n.conns.size >= 2 || n.conns.any? { |c| c[0] == "*" } }
nets = wired.map(&:name).uniq.size
rows = text.scan(/^\s*ROW\s/).size

puts "cells #{heights.size - macros} macros #{macros} ports #{ports.size} nets #{nets} rows #{rows}"
top.each_inst do |inst|
  name = inst.property("inst")
  next unless name
  box = inst.dbbox
  puts "inst #{name} #{(box.left + box.right) / 2} #{(box.bottom + box.top) / 2}"
end
