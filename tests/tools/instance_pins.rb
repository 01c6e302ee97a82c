# The pin shapes of one placed instance, as KLayout reads a DEF with its LEF
# files:
#   klayout -b -r instance_pins.rb -rd lef=tech.lef,cells.lef -rd def=x.def
#           -rd inst=NAME
# prints one line per pin of the instance's cell, "pin NAME X1 Y1 X2 Y2":
# the box of the pin's shapes at the instance's placement, in microns.

opt = RBA::LoadLayoutOptions.new
cfg = opt.lefdef_config
cfg.lef_files = $lef.split(",").map { |f| File.expand_path(f) }
cfg.read_lef_with_def = false
cfg.produce_lef_pins = true
cfg.macro_resolution_mode = 1
cfg.pin_property_name = "pin"
cfg.instance_property_name = "inst"
opt.lefdef_config = cfg
ly = RBA::Layout.new
ly.read($def, opt)
top = ly.top_cell

top.each_inst do |inst|
  next unless inst.property("inst").to_s == $inst
  boxes = Hash.new { |h, k| h[k] = RBA::DBox.new }
  cell = inst.cell
  ly.layer_indexes.each do |li|
    it = cell.begin_shapes_rec(li)
    until it.at_end?
      pin = it.shape.property("pin")
      boxes[pin.to_s] += it.shape.dbbox.transformed(it.dtrans) if pin
      it.next
    end
  end
  boxes.keys.sort.each do |pin|
    b = boxes[pin].transformed(inst.dcplx_trans)
    puts "pin #{pin} #{b.left.round(4)} #{b.bottom.round(4)} #{b.right.round(4)} #{b.top.round(4)}"
  end
end
