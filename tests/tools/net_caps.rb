# The lumped routing capacitance of each net of a routed DEF, from the
# shapes KLayout reads with the LEF files:
#   klayout -b -r net_caps.rb -rd lef=tech.lef,cells.lef -rd def=routed.def
# prints "cap NET C" per net, C in femtofarads: for every shape of the net
# on a layer whose tech LEF gives CAPACITANCE CPERSQDIST, its area times
# that value plus its perimeter times the layer's EDGECAPACITANCE.  Each
# shape counts alone (where shapes overlap, the overlap counts twice); a
# wire is taken segment by segment, each segment with the wire's width and
# end extensions; a via counts the shapes of its cell.

load File.join(__dir__, "lefdef_layout.rb")
load File.join(__dir__, "def_nets.rb")

# Per layer name: [capacitance per square micron, edge capacitance per micron] in pF.
caps = {}
$lef.split(",").each do |f|
  File.read(f).scan(/^LAYER (\S+)(.*?)^END \1/m) do |name, body|
    area = body[/CAPACITANCE\s+CPERSQDIST\s+(\S+)/, 1]
    caps[name] = [area.to_f, body[/EDGECAPACITANCE\s+(\S+)/, 1].to_f] if area
  end
end

ly = read_lefdef($lef, $def, net_property_name: "net")
top = ly.top_cell
dbu = ly.dbu
names = {}
ly.layer_indexes.each { |li| names[li] = ly.get_info(li).name }

total = Hash.new(0.0)
count = lambda do |net, layer, polygon|
  c = caps[layer] or return
  total[net] += polygon.area * dbu * dbu * c[0] + polygon.perimeter * dbu * c[1]
end

ly.layer_indexes.each do |li|
  next unless caps[names[li]]
  top.shapes(li).each do |s|
    net = s.property("net") or next
    if s.is_path?
      path = s.path
      points = path.each_point.to_a
      points.each_cons(2) do |a, b|
        segment = RBA::Path.new([a, b], path.width, path.bgn_ext, path.end_ext)
        count.call(net.to_s, names[li], segment.polygon)
      end
    else
      count.call(net.to_s, names[li], s.polygon)
    end
  end
end

# Via places in the DEF's units, as KLayout's database units place them.
text = File.read($def)
per_dbu = 1.0 / (text[/UNITS\s+DISTANCE\s+MICRONS\s+(\d+)/, 1].to_f * dbu)
owners = {}
def_nets(text).each do |n|
  n.vias.each { |name, x, y| owners[[name, (x * per_dbu).round, (y * per_dbu).round]] = n.name }
end
top.each_inst do |inst|
  next unless inst.cell.name.start_with?("VIA_")
  d = inst.trans.disp
  net = owners[[inst.cell.name.sub(/\AVIA_/, ""), d.x, d.y]] or next
  ly.layer_indexes.each do |li|
    next unless caps[names[li]]
    inst.cell.shapes(li).each { |s| count.call(net, names[li], s.polygon.transformed(inst.trans)) }
  end
end

total.keys.sort.each { |net| printf("cap %s %.6f\n", net, total[net] * 1000) }
