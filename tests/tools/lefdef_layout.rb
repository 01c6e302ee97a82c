# A placed design as the KLayout scripts of the tests read it: the DEF with
# its LEF files, the LEF macros as cells with their pin shapes, and each
# shape of a pin carrying the pin's name as property "pin".  Loaded with
#   load File.join(__dir__, "lefdef_layout.rb")
# (from tests/tools) and called as read_lefdef($lef, $def, settings), the
# settings further reader options by name, e.g. net_property_name: "net".
def read_lefdef(lefs, def_file, settings = {})
  opt = RBA::LoadLayoutOptions.new
  cfg = opt.lefdef_config
  cfg.lef_files = lefs.split(",").map { |f| File.expand_path(f) }
  cfg.read_lef_with_def = false
  cfg.produce_lef_pins = true
  cfg.macro_resolution_mode = 1
  cfg.pin_property_name = "pin"
  settings.each { |name, value| cfg.send("#{name}=", value) }
  opt.lefdef_config = cfg
  ly = RBA::Layout.new
  ly.read(def_file, opt)
  ly
end

# The box of each pin's shapes in a cell, in the cell's own frame: pin name
# => RBA::DBox.
def cell_pin_boxes(ly, cell)
  boxes = Hash.new { |h, k| h[k] = RBA::DBox.new }
  ly.layer_indexes.each do |li|
    it = cell.begin_shapes_rec(li)
    until it.at_end?
      pin = it.shape.property("pin")
      boxes[pin.to_s] += it.shape.dbbox.transformed(it.dtrans) if pin
      it.next
    end
  end
  boxes
end
