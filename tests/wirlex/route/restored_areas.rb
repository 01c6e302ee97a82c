# Compares the routing a DEF holds, as KLayout reads it with its LEF files,
# with the tiles the router restored from the same file.  $def, $lef (files
# separated by commas) and $tiles (lines "layer M|B x1 y1 x2 y2" in
# nanometres: M metal and vias of nets, B pins and obstacles) are given with
# -rd.  Prints per layer "layer extra missing def_area restored_area" in
# square microns: extra is restored metal outside the DEF's routing, missing
# is DEF routing covered by neither restored metal nor a pin or obstacle.
opt = RBA::LoadLayoutOptions.new
c = opt.lefdef_config
c.lef_files = $lef.split(",")
c.read_lef_with_def = false
c.produce_pins = false
c.produce_special_routing = false
c.produce_cell_outlines = false
c.produce_placement_blockages = false
c.produce_obstructions = false
c.produce_blockages = false
opt.lefdef_config = c
ly = RBA::Layout.new
ly.read($def, opt)
top = ly.top_cell
ours = Hash.new { |h, k| h[k] = { "M" => RBA::Region.new, "B" => RBA::Region.new } }
File.foreach($tiles) do |line|
  name, kind, x1, y1, x2, y2 = line.split
  ours[name][kind].insert(RBA::DBox.new(x1.to_f / 1000, y1.to_f / 1000, x2.to_f / 1000, y2.to_f / 1000).to_itype(ly.dbu))
end
theirs = Hash.new { |h, k| h[k] = RBA::Region.new }
ly.layer_indexes.each do |li|
  it = top.begin_shapes_rec(li)
  it.unselect_cells("*")
  it.select_cells("VIA_*")
  it.select_cells(top.name)
  theirs[ly.get_info(li).name] += RBA::Region.new(it)
end
(theirs.keys | ours.keys).sort.each do |name|
  k = theirs[name].merged
  m = ours[name]["M"].merged
  b = ours[name]["B"].merged
  a = ly.dbu * ly.dbu
  puts "#{name} #{(m - k).area * a} #{(k - (m + b)).area * a} #{k.area * a} #{m.area * a}"
end
