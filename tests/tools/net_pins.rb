# Each net's instance pins as KLayout places them: a DEF read with its LEF
# files,
#   klayout -b -r net_pins.rb -rd lef=tech.lef,cells.lef -rd def=x.def
# prints, sorted, one line "net NET INST PIN X1 Y1 X2 Y2" per instance pin
# of every net that joins two or more: the box, in microns, of the pin's
# shapes on the instance's cell at its placement, or "missing" when KLayout
# finds no such pin on that cell (or no such instance).  Design pins and
# the "*" connections of special nets are left out.

load File.join(__dir__, "lefdef_layout.rb")
load File.join(__dir__, "def_nets.rb")

ly = read_lefdef($lef, $def, instance_property_name: "inst")
top = ly.top_cell

# The pin boxes of each cell, in its own frame.
cell_pins = Hash.new { |h, ci| h[ci] = cell_pin_boxes(ly, ly.cell(ci)) }

placed = {}
top.each_inst { |inst| placed[inst.property("inst").to_s] = inst }

lines = []
def_nets(File.read($def)).each do |net|
  conns = net.conns.reject { |inst, _| inst == "*" || inst == "PIN" }
  next if conns.size < 2
  conns.each do |inst_name, pin|
    inst = placed[inst_name]
    box = inst && cell_pins[inst.cell_index].key?(pin) ? cell_pins[inst.cell_index][pin].transformed(inst.dcplx_trans) : nil
    where = box ? "#{box.left.round(4)} #{box.bottom.round(4)} #{box.right.round(4)} #{box.top.round(4)}" : "missing"
    lines << "net #{net.name} #{inst_name} #{pin} #{where}"
  end
end
lines.sort.each { |l| puts l }
