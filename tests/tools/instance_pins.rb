# The pin shapes of one placed instance, as KLayout reads a DEF with its LEF
# files:
#   klayout -b -r instance_pins.rb -rd lef=tech.lef,cells.lef -rd def=x.def
#           -rd inst=NAME
# prints one line per pin of the instance's cell, "pin NAME X1 Y1 X2 Y2":
# the box of the pin's shapes at the instance's placement, in microns.
# With several instances (inst=NAME,NAME,...) each line names the pin
# "INSTANCE/PIN".

load File.join(__dir__, "lefdef_layout.rb")

ly = read_lefdef($lef, $def, instance_property_name: "inst")
top = ly.top_cell

wanted = $inst.split(",")
top.each_inst do |inst|
  name = inst.property("inst").to_s
  next unless wanted.include?(name)
  boxes = cell_pin_boxes(ly, inst.cell)
  boxes.keys.sort.each do |pin|
    b = boxes[pin].transformed(inst.dcplx_trans)
    label = wanted.size > 1 ? "#{name}/#{pin}" : pin
    puts "pin #{label} #{b.left.round(4)} #{b.bottom.round(4)} #{b.right.round(4)} #{b.top.round(4)}"
  end
end
