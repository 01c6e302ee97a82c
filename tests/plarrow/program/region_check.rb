# The routing regions the global router cut a placed design into, judged
# beside the design's DEF:
#   klayout -b -r region_check.rb -rd regions=tables.txt -rd def=x.def -rd height=1.4
# reads the "region INDEX TYPE X1 Y1 X2 Y2" lines (microns) and the DEF's
# ROW statements (each row HEIGHT microns high) and prints
# "regions N overlap A holes H core_outside C rows_outside R": the summed
# areas where two regions overlap, the area of the regions' bounding box
# no region covers, the area of the rows outside the regions, and the row
# regions not on a DEF row (areas in square database units of 1e-5 um).
dbu = 1e-5
to_db = ->(v) { (v.to_f / dbu).round }

boxes = []
File.foreach($regions) do |line|
  w = line.split
  next unless w[0] == "region"
  boxes << [w[2], RBA::Box.new(to_db[w[3]], to_db[w[4]], to_db[w[5]], to_db[w[6]])]
end

units = 1.0
rows = RBA::Region.new
File.foreach($def) do |line|
  w = line.split
  units = w[3].to_f if w[0] == "UNITS" && w[1] == "DISTANCE"
  next unless w[0] == "ROW"
  x = w[3].to_f / units
  y = w[4].to_f / units
  count = w[7].to_i
  step = w[11].to_f / units
  rows.insert(RBA::Box.new(to_db[x], to_db[y], to_db[x + count * step], to_db[y + $height.to_f]))
end
rows.merge

all = RBA::Region.new
sum = 0
boxes.each do |_, b|
  all.insert(b)
  sum += b.area
end
merged = all.dup.merged
overlap = (sum - merged.area).to_i
holes = (RBA::Region.new(merged.bbox) - merged).area
core_outside = (rows - merged).area
rows_outside = boxes.count { |t, b| t == "R" && !(RBA::Region.new(b) - rows).is_empty? }
puts "regions #{boxes.size} overlap #{overlap} holes #{holes} core_outside #{core_outside} rows_outside #{rows_outside}"
