# The area of a DEF's shapes per layer, as KLayout reads the DEF with its
# LEF files:
#   klayout -b -r layer_areas.rb -rd lef=tech.lef,cells.lef -rd def=x.def
#           [-rd box=X1,Y1,X2,Y2 | -rd tiles=FILE] [-rd pins=NAME,...]
# prints one line per layer with shapes, "area LAYER A": the area of the
# union of the layer's shapes in square microns (cells' pins are on
# LAYER.PIN, their obstructions on LAYER.OBS).  With a box (microns) it
# prints instead, for each layer and each net whose shapes on that layer
# meet the box, "net NAME LAYER A": the area of the union of the net's
# shapes inside the box ("-" for shapes of no net).  With a file of
# rectangles, lines "LAYER X1 Y1 X2 Y2" in microns, it prints for every
# layer of the file or the DEF "compare LAYER EXTRA MISSING": the area of
# the rectangles outside the layer's shapes and of the shapes outside the
# rectangles.  With pins, the cells' pin shapes are only those of the pins
# named.

load File.join(__dir__, "lefdef_layout.rb")

ly = read_lefdef($lef, $def, net_property_name: "net")
top = ly.top_cell
box = $box && RBA::DBox.new(*$box.split(",").map(&:to_f)).to_itype(ly.dbu)

# The shapes by layer name, then by net ("" for all without a box).
layers = Hash.new { |h, k| h[k] = Hash.new { |g, n| g[n] = RBA::Region.new } }
ly.layer_indexes.each do |li|
  info = ly.get_info(li)
  name = info.name.empty? ? info.to_s : info.name
  it = top.begin_shapes_rec(li)
  until it.at_end?
    s = it.shape
    pin = s.property("pin")
    if (s.is_box? || s.is_polygon? || s.is_path?) && !(pin && $pins && !$pins.split(",").include?(pin.to_s))
      net = box ? (s.property("net") || "-").to_s : ""
      layers[name][net].insert(s.polygon.transformed(it.trans))
    end
    it.next
  end
end
square = ly.dbu * ly.dbu
if $tiles
  given = Hash.new { |h, k| h[k] = RBA::Region.new }
  File.foreach($tiles) do |line|
    name, *c = line.split
    given[name].insert(RBA::DBox.new(*c.map(&:to_f)).to_itype(ly.dbu)) if c.size == 4
  end
  (given.keys | layers.keys).sort.each do |name|
    ours = given[name].merged
    theirs = layers[name][""].merged
    puts "compare #{name} #{((ours - theirs).area * square).round(6)} #{((theirs - ours).area * square).round(6)}"
  end
  exit
end
layers.keys.sort.each do |name|
  layers[name].each do |net, region|
    if box
      inside = region & RBA::Region.new(box)
      puts "net #{net} #{name} #{(inside.area * square).round(6)}" unless inside.is_empty?
    else
      puts "area #{name} #{(region.merged.area * square).round(6)}"
    end
  end
end
$stdout.flush
