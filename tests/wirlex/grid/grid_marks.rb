# The obstacle and pin-area marks of one routing layer's grid points by the
# grid's rule, from the LEF/DEF shapes as KLayout reads them:
#   klayout -b -r grid_marks.rb -rd lef=tech.lef,cells.lef -rd def=x.def
#           -rd layer=metal1 -rd grid="XO XS COLS YO YS ROWS" -rd grow="GX GY SX SY"
# (microns).  The point of row r and column c lies at (XO + c XS, YO + r YS).
# A cell pin is connected when a net of the DEF's NETS section names it.
# A point is an obstacle when an obstruction
# of the layer, or a shape of a pin not connected, meets the open box of one
# grid step around it; it is a pin area when it lies in the box of a
# connected pin's shape grown by its spacing (SX, SY) and snapped outward to
# the grid lines, or inside the shape grown by the via bloat with spacing
# (GX, GY) that the port marking uses.  With -rd obs=1 the obstructions are
# the cells' wire keepouts, which the router keeps its spacing from: each is
# grown by the spacing first.  Prints "O row col" and "P row col" lines,
# then "done".
load File.join(__dir__, "../../tools/lefdef_layout.rb")

xo, xs, cols, yo, ys, rows = $grid.split.map(&:to_f)
cols, rows = cols.to_i, rows.to_i
gx, gy, sx, sy = $grow.split.map(&:to_f)
eps = 1e-6

# "inst pin" of every connection the NETS section names.
connected = {}
text = File.read($def)
nets = text[/^NETS\b.*?^END NETS/m] || ""
nets.split(/;\s*$/).each do |net|
  net.split(/^\s*\+/)[0].scan(/\(\s*(\S+)\s+(\S+)\s*\)/) { |inst, pin| connected["#{inst} #{pin}"] = true }
end

ly = read_lefdef($lef, $def, instance_property_name: "inst", produce_obstructions: true, produce_routing: false,
                             produce_special_routing: false, produce_via_geometry: false, produce_pins: false,
                             produce_cell_outlines: false, produce_blockages: false,
                             produce_placement_blockages: false)
top = ly.top_cell
obstacles = []
pins = []
ly.layer_indexes.each do |li|
  info = ly.get_info(li)
  next unless info.name == $layer || info.name.start_with?("#{$layer}.")
  it = top.begin_shapes_rec(li)
  until it.at_end?
    box = it.shape.dbbox.transformed(it.dtrans)
    pin = it.shape.property("pin")
    if pin
      inst = it.path.empty? ? "" : it.path[0].inst.property("inst").to_s
      if connected["#{inst} #{pin}"]
        pins << box
      else
        obstacles << [box, false]
      end
    elsif info.name.end_with?("OBS")
      obstacles << [box, true]
    end
    it.next
  end
end

marks = Hash.new { |h, k| h[k] = {} }
# Columns (or rows) whose line lies strictly between a and b.
open_range = lambda do |a, b, o, s, n|
  lo = ((a - o) / s + eps).floor + 1
  hi = ((b - o) / s - eps).ceil - 1
  [[lo, 1].max, [hi, n].min]
end
keepouts = defined?($obs) && $obs == "1"
obstacles.each do |b, keepout|
  kx, ky = keepouts && keepout ? [sx, sy] : [0, 0]
  c1, c2 = open_range.call(b.left - kx - xs, b.right + kx + xs, xo, xs, cols)
  r1, r2 = open_range.call(b.bottom - ky - ys, b.top + ky + ys, yo, ys, rows)
  (r1..r2).each { |r| (c1..c2).each { |c| marks["O"][[r, c]] = true } }
end
pins.each do |b|
  c1 = [((b.left - sx - xo) / xs + eps).floor, 1].max
  c2 = [((b.right + sx - xo) / xs - eps).ceil, cols].min
  r1 = [((b.bottom - sy - yo) / ys + eps).floor, 1].max
  r2 = [((b.top + sy - yo) / ys - eps).ceil, rows].min
  (r1..r2).each { |r| (c1..c2).each { |c| marks["P"][[r, c]] = true } }
  c1 = [((b.left - gx - xo) / xs - eps).ceil, 1].max
  c2 = [((b.right + gx - xo) / xs + eps).floor, cols].min
  r1 = [((b.bottom - gy - yo) / ys - eps).ceil, 1].max
  r2 = [((b.top + gy - yo) / ys + eps).floor, rows].min
  (r1..r2).each { |r| (c1..c2).each { |c| marks["P"][[r, c]] = true } }
end
%w[O P].each { |k| marks[k].keys.sort.each { |r, c| puts "#{k} #{r} #{c}" } }
puts "done"
