# The obstructions KLayout reads from LEF files, for the obstruction tests:
#   klayout -b -rd tech=tech.lef -rd lef=cells.lef -r lef_obs_klayout.rb
# prints "CELL LAYER AREA" for every macro and layer with obstructions, the
# area of their union in square microns (a single file is read alone).
opt = RBA::LoadLayoutOptions::new
opt.lefdef_config.lef_files = $tech == $lef ? [] : [$tech]
ly = RBA::Layout::new
ly.read($lef, opt)
ly.each_cell do |cell|
  ly.layer_indexes.each do |li|
    name = ly.get_info(li).name
    next unless name && name.end_with?(".OBS")
    region = RBA::Region::new(cell.begin_shapes_rec(li))
    next if region.is_empty?
    puts "#{cell.name} #{name.chomp('.OBS')} #{'%.6f' % (region.merged.area * ly.dbu * ly.dbu)}"
  end
end
