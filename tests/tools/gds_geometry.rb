# KLayout's side of the GDS geometry checks:
#   klayout -b -r gds_geometry.rb -rd mode=MODE ...
# mode=pairs out=F      cells pair_<n>, each with shape A on 1:0 and shape B
#                       on 2:0 (boxes, polygons, paths, texts) that touch,
#                       cross or lie apart
# mode=slanted out=F    cell slanted: slanted polygons and paths on 1:0
# mode=flatten cells=F@C,F@C...
#                       for each stream F and cell C a line "== F@C", then
#                       every shape of C flattened, one line each:
#                       B l:d <corners sorted> | P l:d <width> <points> |
#                       T l:d <x> <y> <string>
# mode=interacting gds=F
#                       "pair_<n> 0|1": whether A interacts with B
# mode=staircase gds=F cell=C rects=F step=S
#                       the XOR of C's 1:0 shapes with the rectangles of F
#                       ("x1 y1 x2 y2" lines), less a band of S around every
#                       slanted edge: "xor <area> outside <area> ..."
#                       (verbose=1: the boxes of what lies outside)
mode = $mode
pt = ->(x, y) { RBA::Point.new(x, y) }

def each_flat(ly, cell)
  ly.layer_indexes.each do |li|
    info = ly.get_info(li)
    it = cell.begin_shapes_rec(li)
    until it.at_end?
      yield "#{info.layer}:#{info.datatype}", it.shape, it.trans
      it.next
    end
  end
end

case mode
when "pairs"
  ly = RBA::Layout.new
  ly.dbu = 0.001
  a = ly.layer(1, 0)
  b = ly.layer(2, 0)
  box = ->(x1, y1, x2, y2) { RBA::Box.new(x1, y1, x2, y2) }
  poly = ->(*c) { RBA::Polygon.new(c.each_slice(2).map { |x, y| pt[x, y] }) }
  path = ->(w, ext, *c) { RBA::Path.new(c.each_slice(2).map { |x, y| pt[x, y] }, w, ext, ext) }
  text = ->(s, x, y) { RBA::Text.new(s, RBA::Trans.new(x, y)) }
  pairs = [
    [box[0, 0, 100, 100], box[50, 50, 150, 150]],      # overlap
    [box[0, 0, 100, 100], box[100, 0, 200, 100]],      # shared edge
    [box[0, 0, 100, 100], box[100, 100, 200, 200]],    # shared corner
    [box[0, 0, 100, 100], box[101, 0, 200, 100]],      # apart
    [box[0, 0, 300, 300], box[100, 100, 200, 200]],    # inside
    [box[0, 40, 300, 60], box[100, 0, 120, 100]],      # crossing, no corner inside
    [poly[0, 0, 100, 0, 0, 100], box[50, 50, 100, 100]],  # slanted edge touches a corner
    [poly[0, 0, 100, 0, 0, 100], box[60, 60, 100, 100]],  # slanted edge misses
    [poly[0, 0, 200, 0, 200, 200, 100, 200, 100, 100, 0, 100], box[20, 120, 80, 180]],  # in the notch
    [poly[0, 0, 200, 0, 200, 200, 100, 200, 100, 100, 0, 100], box[20, 90, 80, 180]],   # into the arm
    [path[20, 0, 0, 0, 200, 0], box[50, 10, 80, 40]],  # touches the side
    [path[20, 0, 0, 0, 200, 0], box[50, 11, 80, 40]],  # misses the side
    [path[20, 0, 0, 0, 200, 0], box[200, -5, 220, 5]],  # flush end touches
    [path[20, 10, 0, 0, 200, 0], box[205, -5, 220, 5]],  # extended end reaches
    [path[20, 0, 0, 0, 200, 0], box[205, -5, 220, 5]],  # flush end stops short
    [path[20, 0, 0, 0, 200, 200], box[150, 0, 200, 20]],  # diagonal path misses a box
    [path[20, 0, 0, 0, 200, 200], box[100, 80, 200, 90]],  # diagonal path crosses a box
    [path[10, 0, 0, 100, 200, 100], path[10, 0, 100, 0, 100, 200]],  # crossing paths
    [path[10, 0, 0, 100, 200, 100], path[10, 0, 0, 120, 200, 120]],  # parallel paths apart
    [path[10, 0, 0, 100, 200, 100], path[10, 0, 0, 110, 200, 110]],  # parallel paths touching
    [box[0, 0, 100, 100], text["in", 50, 50]],
    [box[0, 0, 100, 100], text["out", 150, 50]],
    [poly[50, 0, 100, 50, 50, 100, 0, 50], text["diamond", 50, 50]],
    [poly[50, 0, 100, 50, 50, 100, 0, 50], text["corner", 5, 5]],
    [path[20, 0, 0, 0, 200, 0], text["on path", 100, 5]],
    [path[20, 0, 0, 0, 200, 0], text["off path", 100, 50]],
  ]
  pairs.each_with_index do |(first, second), n|
    cell = ly.create_cell("pair_#{n}")
    cell.shapes(a).insert(first)
    cell.shapes(b).insert(second)
  end
  ly.write($out)
when "slanted"
  ly = RBA::Layout.new
  ly.dbu = 0.001
  l = ly.layer(1, 0)
  cell = ly.create_cell("slanted")
  count = ($count || "24").to_i
  count.times do |i|
    x0 = (i % 6) * 20000
    y0 = (i / 6) * 20000
    a = 2000 + 700 * i
    case i % 4
    when 0 then cell.shapes(l).insert(RBA::Polygon.new([pt[x0, y0], pt[x0 + 9000, y0 + a], pt[x0 + 3000, y0 + 12000]]))
    when 1 then cell.shapes(l).insert(RBA::Polygon.new(RBA::Box.new(0, 0, 8000, 3000)).transformed(RBA::ICplxTrans.new(1.0, 10.0 + 7 * i, false, x0 + 5000, y0 + 2000)))
    when 2 then cell.shapes(l).insert(RBA::Path.new([pt[x0, y0], pt[x0 + 12000, y0 + a], pt[x0 + 12000, y0 + 15000]], 800))
    else cell.shapes(l).insert(RBA::Polygon.new([pt[x0, y0 + 5000], pt[x0 + 5000, y0], pt[x0 + 10000, y0 + 5000], pt[x0 + 10000, y0 + 9000], pt[x0 + 5000, y0 + 14000], pt[x0, y0 + 9000]]))
    end
  end
  ly.write($out)
when "flatten"
  $cells.split(",").each do |entry|
  file, name = entry.split("@")
  ly = RBA::Layout.new
  ly.read(file)
  puts "== #{entry}"
  each_flat(ly, ly.cell(name)) do |ld, s, t|
    if s.is_text?
      tx = s.text.transformed(t)
      puts "T #{ld} #{tx.trans.disp.x} #{tx.trans.disp.y} #{tx.string}"
    elsif s.is_path?
      p = s.path.transformed(t)
      puts "P #{ld} #{p.width} " + p.each_point.map { |q| "#{q.x} #{q.y}" }.join(" ")
    elsif s.is_polygon? || s.is_box?
      corners = s.polygon.transformed(t).each_point_hull.map { |q| [q.x, q.y] }.sort
      puts "B #{ld} " + corners.map { |x, y| "#{x} #{y}" }.join(" ")
    end
  end
  end
when "interacting"
  ly = RBA::Layout.new
  ly.read($gds)
  a = ly.find_layer(1, 0)
  b = ly.find_layer(2, 0)
  ly.each_cell do |cell|
    next unless cell.name.start_with?("pair_")
    first = RBA::Region.new(cell.begin_shapes_rec(a))
    texts = RBA::Texts.new(cell.begin_shapes_rec(b))
    second = RBA::Region.new(cell.begin_shapes_rec(b))
    meets = texts.count > 0 ? !first.interacting(texts).is_empty? : !first.interacting(second).is_empty?
    puts "#{cell.name} #{meets ? 1 : 0}"
  end
when "staircase"
  ly = RBA::Layout.new
  ly.read($gds)
  cell = ly.cell($cell)
  step = $step.to_i
  original = RBA::Region.new(cell.begin_shapes_rec(ly.find_layer(1, 0)))
  original.merge
  stairs = RBA::Region.new
  File.readlines($rects).each do |line|
    x1, y1, x2, y2 = line.split.map(&:to_i)
    stairs.insert(RBA::Box.new(x1, y1, x2, y2))
  end
  stairs.merge
  # A band of one step around every slanted edge; a path's centre line is
  # what is stepped, so around its edges the band is half its width wider:
  # the square corners and the flush ends of a stepped centre line lie that
  # much off the outline of the slanted one.
  band = RBA::Region.new
  it = cell.begin_shapes_rec(ly.find_layer(1, 0))
  until it.at_end?
    s = it.shape
    reach = step
    reach += (s.path.width + 1) / 2 if s.is_path?
    slanted = RBA::Edges.new
    s.polygon.transformed(it.trans).each_edge { |e| slanted.insert(e) if e.dx != 0 && e.dy != 0 }
    band += slanted.extended(reach, reach, reach, reach, false)
    it.next
  end
  xor = original ^ stairs
  outside = xor - band
  puts "xor #{xor.area} outside #{outside.area} stairs #{stairs.area} original #{original.area}"
  outside.each { |p| puts "outside #{p.bbox}" } if $verbose
end
