# What KLayout reads from LEF files, for the LEF reader tests:
#   klayout -b -rd lefs=tech.lef,cells.lef -rd def=probe.def -r lef_klayout.rb
# prints "macros N" and "pins N" (the macros of every file after the first,
# read over the first; a single file is read alone), then, from the probe
# DEF read over all the files, "vias N" (via cells made) and "width LAYER W"
# (microns) for the routing layers its wires use.
lefs = $lefs.split(",")
macros = 0
pins = 0
(lefs.size == 1 ? lefs : lefs[1..-1]).each do |file|
  opt = RBA::LoadLayoutOptions::new
  opt.lefdef_config.lef_files = lefs.size == 1 ? [] : [lefs[0]]
  opt.lefdef_config.produce_lef_labels = true
  ly = RBA::Layout::new
  ly.read(file, opt)
  ly.each_cell do |cell|
    next if ly.cell(cell.cell_index).name == "OUTLINE"
    macros += 1
    names = {}
    ly.layer_indexes.each { |li| cell.shapes(li).each { |s| names[s.text_string] = 1 if s.is_text? } }
    pins += names.size
  end
end
puts "macros #{macros}"
puts "pins #{pins}"

opt = RBA::LoadLayoutOptions::new
cfg = opt.lefdef_config
cfg.lef_files = lefs
ly = RBA::Layout::new
ly.read($def, opt)
vias = 0
ly.each_cell { |cell| vias += 1 if cell.name.start_with?(cfg.via_cellname_prefix) }
puts "vias #{vias}"
top = ly.top_cell
ly.layer_indexes.each do |li|
  info = ly.get_info(li)
  width = nil
  top.shapes(li).each do |s|
    b = s.bbox
    w = [b.width, b.height].min * ly.dbu
    width = w if width.nil? || w < width
  end
  puts "width #{info.name} #{'%.4f' % width}" if width && info.name && !info.name.empty?
end
