# What KLayout reads from LEF and DEF files, for the DEF reader tests:
#   klayout -b -rd lefs=tech.lef,cells.lef -rd def=design.def -r def_klayout.rb
# prints, in microns:
#   die X1 Y1 X2 Y2
#   comp NAME MACRO CX CY ORIENT   (centre of the macro's outline as placed)
#   pins N                         (PINS entries with a shape)
#   nets N                         (nets with wiring)
#   area LAYER A                   (union of the wiring and vias on the layer)
lefs = $lefs.split(",")
opt = RBA::LoadLayoutOptions::new
cfg = opt.lefdef_config
cfg.lef_files = lefs
cfg.read_lef_with_def = false
cfg.instance_property_name = "inst"
cfg.net_property_name = "net"
cfg.pin_property_name = "pin"
cfg.produce_cell_outlines = true
cfg.macro_resolution_mode = 1  # macros from LEF even when they name a FOREIGN layout
ly = RBA::Layout::new
ly.read($def, opt)
top = ly.top_cell
dbu = ly.dbu
um = lambda { |v| "%.4f" % (v * dbu) }
outline = ly.layer_indexes.find { |li| ly.get_info(li).name == "OUTLINE" }
die = top.bbox_per_layer(outline)
puts "die #{um.(die.left)} #{um.(die.bottom)} #{um.(die.right)} #{um.(die.top)}"

orient = { "r0" => "N", "r90" => "W", "r180" => "S", "r270" => "E",
           "m0" => "FS", "m45" => "FW", "m90" => "FN", "m135" => "FE" }
vias = []
top.each_inst do |inst|
  if inst.cell.name.start_with?(cfg.via_cellname_prefix)
    vias << inst
    next
  end
  box = inst.cell.bbox_per_layer(outline).transformed(inst.trans)
  c = box.center
  o = orient[inst.trans.to_s.split(" ")[0]]
  puts "comp #{inst.property("inst")} #{inst.cell.name} #{"%.4f" % (c.x * dbu)} #{"%.4f" % (c.y * dbu)} #{o}"
end

pins = {}
nets = {}
regions = {}
ly.layer_indexes.each do |li|
  name = ly.get_info(li).name
  next if name.nil? || name.empty? || name == "OUTLINE"
  top.shapes(li).each do |s|
    pins[s.property("pin")] = 1 if name.end_with?(".PIN") && s.property("pin")
    nets[s.property("net")] = 1 if !name.include?(".") && s.property("net")
  end
  next if name.include?(".")
  via_region = RBA::Region::new
  vias.each { |v| via_region.insert(RBA::Region::new(v.cell.begin_shapes_rec(li)).transformed(v.trans)) }
  # The boolean OR merges the two (insert followed by merged can count overlaps twice).
  regions[name] = RBA::Region::new(top.shapes(li)) | via_region
end
puts "pins #{pins.size}"
puts "nets #{nets.size}"
regions.keys.sort.each { |name| puts "area #{name} #{"%.6f" % (regions[name].area * dbu * dbu)}" }
