# The per-layer XOR of two DEFs of one design, as KLayout reads each with
# the same LEF files:
#   klayout -b -r layer_xor.rb -rd lef=tech.lef,cells.lef -rd a=x.def -rd b=y.def
# prints one line per layer that either design has shapes on,
# "xor LAYER AREA_A AREA_B XOR": the union areas of the layer's shapes in
# each design and the area of their XOR, in square microns.  With
# -rd box=x1,y1,x2,y2 (microns) each line goes on with " BOX STRAY": the
# area of a's shapes inside the box and that of the XOR's difference from
# it (0 when b is a with exactly the box taken out).  With -rd dbu=D
# (microns) both are read in that database unit in place of KLayout's
# default; DEFs written in 2000 units to the micron need dbu=0.0005 for a
# wire of an odd width to keep its edges.
load File.join(__dir__, "lefdef_layout.rb")

def layer_regions(lefs, def_file)
  ly = read_lefdef(lefs, def_file, $dbu ? { dbu: $dbu.to_f } : {})
  regions = Hash.new { |h, k| h[k] = RBA::Region.new }
  ly.layer_indexes.each do |li|
    info = ly.get_info(li)
    name = info.name.empty? ? info.to_s : info.name
    regions[name] += RBA::Region.new(ly.top_cell.begin_shapes_rec(li))
  end
  [regions, ly.dbu]
end

# Both DEFs must be read in one database unit (write them in the same units).
a, dbu = layer_regions($lef, $a)
b, dbu_b = layer_regions($lef, $b)
abort "layer_xor: the DEFs have database units #{dbu} and #{dbu_b}" if (dbu - dbu_b).abs > 1e-12
square = dbu * dbu
box = $box && RBA::Region.new(RBA::Box.new(*$box.split(",").map { |v| (v.to_f / dbu).round }))
(a.keys | b.keys).sort.each do |name|
  ra = a[name].merged
  rb = b[name].merged
  next if ra.is_empty? && rb.is_empty?
  line = "xor #{name} #{(ra.area * square).round(6)} #{(rb.area * square).round(6)} #{((ra ^ rb).area * square).round(6)}"
  line += " #{((ra & box).area * square).round(6)} #{(((ra ^ rb) ^ (ra & box)).area * square).round(6)}" if box
  puts line
end
$stdout.flush
