# What a routed DEF's signal wiring consists of, as KLayout reads the DEF
# with its LEF files:
#   klayout -b -r wiring_stats.rb -rd lef=tech.lef,cells.lef -rd def=x.def
#           [-rd nets=NAME,...] [-rd terminals=pins|wiring]
# prints for each routing layer with wiring "area LAYER A": the area in
# square microns of the layer's merged wiring (wires, patches and via pads)
# outside the cells' pin shapes; the design's own pins (terminals) are left
# out as well (pins), counted as wiring of their net when it has routing
# (wiring: a design without terminal pins, whose router holds them as
# routing) or neither;
# for each via name
# "via NAME N": how many the nets' routing places.  With nets, the same for
# each net named, as "net NAME area LAYER A" and "net NAME via VIA N" (a
# via's pads count for the net whose routing places it).  Supply wiring
# should be left out of the DEF: it would count as any other.

load File.join(__dir__, "lefdef_layout.rb")

ly = read_lefdef($lef, $def, net_property_name: "net")
top = ly.top_cell
square = ly.dbu * ly.dbu
chosen = ($nets || "").split(",")

# The nets' via placements from the DEF text: per net, [via name, x, y].
text = File.read($def)
units = text[/UNITS\s+DISTANCE\s+MICRONS\s+(\d+)/, 1].to_f
# The routing may be in NETS or, as the translator writes it, SPECIALNETS.
sections = %w[NETS SPECIALNETS].map { |s| text[/^\s*#{s}\s+\d+\s*;(.*?)^\s*END\s+#{s}/m, 1] || "" }
placed = Hash.new { |h, k| h[k] = [] }
wired = {}
sections.join("\n").split(/;\s*$/).each do |statement|
  name = statement[/^\s*-\s+(\S+)/, 1] or next
  statement.split(/\+\s*ROUTED|\bNEW\b/).drop(1).each do |path|
    wired[name] = true
    x = y = nil
    path.split("+").first.scan(/\(\s*(\S+)\s+(\S+)(?:\s+\S+)?\s*\)|([A-Za-z_][\w\[\]]*)/) do |px, py, word|
      if px
        x = px == "*" ? x : px.to_f
        y = py == "*" ? y : py.to_f
      elsif word && x && !%w[RECT MASK VIRTUAL].include?(word) && word !~ /^metal|^poly/i
        placed[name] << [word, x, y]
      end
    end
  end
end

# The layers by name: wiring ("metal2") and pins ("metal2.PIN").
wiring = {}
pins = Hash.new { |h, k| h[k] = RBA::Region.new }
terminals = Hash.new { |h, k| h[k] = Hash.new { |g, n| g[n] = RBA::Region.new } }  # layer, net
ly.layer_indexes.each do |li|
  name = ly.get_info(li).name
  next if name.empty?
  base, kind = name.split(".", 2)
  if kind == "PIN"
    it = top.begin_shapes_rec(li)
    until it.at_end?
      polygon = it.shape.polygon.transformed(it.trans)
      if it.path.empty? && $terminals != "pins"
        net = it.shape.property("pin").to_s
        terminals[base][net].insert(polygon) if $terminals == "wiring" && wired[net]
      else
        pins[base].insert(polygon)
      end
      it.next
    end
  elsif kind.nil? && base =~ /^metal/i
    wiring[base] = li
  end
end

wiring.keys.sort.each do |layer|
  all = RBA::Region.new(top.begin_shapes_rec(wiring[layer]))
  terminals[layer].each_value { |r| all += r }
  area = (all.merged - pins[layer]).area * square
  puts "area #{layer} #{area.round(6)}"
end
placed.values.flatten(1).group_by(&:first).sort.each { |via, list| puts "via #{via} #{list.size}" }

# A net's wiring: its own shapes and the pads of the vias its routing places.
via_cells = {}
top.each_inst { |i| via_cells[[i.trans.disp.x, i.trans.disp.y, i.cell.name]] = i if i.cell.name =~ /^VIA_/ }
chosen.each do |net|
  regions = Hash.new { |h, k| h[k] = RBA::Region.new }
  wiring.each do |layer, li|
    it = top.begin_shapes_rec(li)
    it.max_depth = 0
    until it.at_end?
      regions[layer].insert(it.shape.polygon.transformed(it.trans)) if it.shape.property("net").to_s == net
      it.next
    end
  end
  placed[net].each do |via, x, y|
    inst = via_cells[[(x / units / ly.dbu).round, (y / units / ly.dbu).round, "VIA_#{via}"]] or next
    wiring.each do |layer, li|
      inst.cell.each_shape(li) { |s| regions[layer].insert(s.polygon.transformed(inst.trans)) }
    end
  end
  wiring.keys.sort.each do |layer|
    area = ((regions[layer] + terminals[layer][net]).merged - pins[layer]).area * square
    puts "net #{net} area #{layer} #{area.round(6)}" if area > 0
  end
  placed[net].group_by(&:first).sort.each { |via, list| puts "net #{net} via #{via} #{list.size}" }
end
