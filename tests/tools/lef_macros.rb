# The cells of LEF files as KLayout reads them:
#   klayout -b -r lef_macros.rb [-rd tech=tech.lef] -rd lef=cells.lef
# prints for every macro "macro NAME W H", the size of its outline, and for
# every pin and layer of its pins "pin MACRO PIN LAYER A", the area of the
# union of the pin's shapes on that layer in square microns (rounded to
# 10^-6), all sorted by name.

opt = RBA::LoadLayoutOptions.new
cfg = opt.lefdef_config
cfg.lef_files = $tech ? [File.expand_path($tech)] : []
cfg.produce_lef_pins = true
cfg.pin_property_name = "pin"
opt.lefdef_config = cfg
ly = RBA::Layout.new
ly.read($lef, opt)
square = ly.dbu * ly.dbu
lines = []
ly.each_cell do |cell|
  ly.layer_indexes.each do |li|
    info = ly.get_info(li)
    if info.name == "OUTLINE"
      box = cell.bbox_per_layer(li)
      lines << format("macro %s %.4f %.4f", cell.name, box.width * ly.dbu, box.height * ly.dbu) unless box.empty?
    elsif info.name.end_with?(".PIN")
      pins = Hash.new { |h, k| h[k] = RBA::Region.new }
      cell.shapes(li).each { |s| pins[s.property("pin").to_s].insert(s.polygon) if s.polygon }
      pins.each do |pin, region|
        lines << format("pin %s %s %s %.6f", cell.name, pin, info.name.chomp(".PIN"), region.merged.area * square)
      end
    end
  end
end
puts lines.sort
