# The undersize pins of a placed design, found by KLayout from its LEF and
# DEF: per instance pin and routing layer, the pin's port shapes merged;
# the pin is undersize when some part of them lies in no square of the
# layer's wire width that fits inside them.  Only pins of nets with two
# connections or more count.
#
#   klayout -b -r undersize_pins.rb -rd lef=a.lef,b.lef -rd def=d.def [-rd widen=<microns>]
#
# widen is added to every routing layer's width.  Prints "instance pin" per undersize pin, sorted, then "pins <n>".

SCALE = 10000  # integer units per micron: every LEF coordinate is a multiple

def tokens(path)
  File.read(path).gsub(/#.*$/, "").gsub(";", " ; ").split
end

# Routing-layer widths (microns) and per macro, pin and layer the port boxes.
def read_lef(path, widths, macros)
  t = tokens(path)
  i = 0
  while i < t.size
    case t[i]
    when "LAYER"
      # A via's "LAYER name ;" is no layer definition.
      if t[i + 2] == ";"
        i += 1
        next
      end
      name = t[i + 1]
      i += 2
      routing = false
      width = nil
      while i < t.size && !(t[i] == "END" && t[i + 1] == name)
        routing = true if t[i] == "TYPE" && t[i + 1] == "ROUTING"
        width ||= t[i + 1].to_f if t[i] == "WIDTH" && t[i + 2] == ";"
        i += 1
      end
      widths[name] = width if routing && width
      i += 2
    when "MACRO"
      name = t[i + 1]
      pins = macros[name] = {}
      i += 2
      while i < t.size && !(t[i] == "END" && t[i + 1] == name)
        if t[i] == "PIN"
          pin = t[i + 1]
          shapes = pins[pin] = Hash.new { |h, k| h[k] = [] }
          i += 2
          layer = nil
          while i < t.size && !(t[i] == "END" && t[i + 1] == pin)
            if t[i] == "LAYER"
              layer = t[i + 1]
            elsif t[i] == "RECT" || t[i] == "POLYGON"
              kind = t[i]
              i += 1
              i += 2 if t[i] == "MASK"
              values = []
              while t[i] != ";"
                values << (t[i].to_f * SCALE).round
                i += 1
              end
              points = values.each_slice(2).map { |x, y| RBA::Point.new(x, y) }
              if kind == "RECT"
                shapes[layer] << RBA::Polygon.new(RBA::Box.new(points[0], points[1]))
              else
                shapes[layer] << RBA::Polygon.new(points)
              end
            end
            i += 1
          end
        elsif t[i] == "OBS"
          i += 1 until t[i] == "END"
        end
        i += 1
      end
    end
    i += 1
  end
end

# Instance -> macro, and per net its connections (instance, pin; "PIN" for a terminal).
def read_def(path)
  t = tokens(path)
  insts = {}
  nets = []
  i = 0
  section = nil
  while i < t.size
    if t[i] == "COMPONENTS" || t[i] == "NETS"
      section = t[i]
      i += 1 until t[i] == ";"
    elsif t[i] == "END" && (t[i + 1] == "COMPONENTS" || t[i + 1] == "NETS")
      section = nil
      i += 1
    elsif t[i] == "-" && section == "COMPONENTS"
      insts[t[i + 1]] = t[i + 2]
      i += 2
    elsif t[i] == "-" && section == "NETS"
      conns = []
      i += 2
      while t[i] != ";"
        if t[i] == "+"
          i += 1 while t[i + 1] != ";"  # routing and properties: no more connections
        elsif t[i] == "("
          conns << [t[i + 1], t[i + 2]]
          i += 3
        end
        i += 1
      end
      nets << conns
    end
    i += 1
  end
  [insts, nets]
end

def undersize?(polygons, width)
  shape = RBA::Region.new
  polygons.each { |p| shape.insert(p) }
  shape.merge
  # A shape exactly one wire wide holds the wire.
  d = (width * SCALE / 2.0).round - 1
  opened = shape.sized(-d).sized(d)
  !(shape - opened).is_empty?
end

widths = {}
macros = {}
$lef.split(",").each { |f| read_lef(f, widths, macros) }
widen = ($widen || "0").to_f
widths.each_key { |k| widths[k] += widen }
insts, nets = read_def($def)
found = []
nets.each do |conns|
  next if conns.size < 2
  conns.each do |inst, pin|
    next if inst == "PIN"
    shapes = (macros[insts[inst]] || {})[pin]
    next unless shapes
    bad = shapes.any? { |layer, polygons| widths[layer] && undersize?(polygons, widths[layer]) }
    found << "#{inst} #{pin}" if bad
  end
end
found.sort.each { |line| puts line }
puts "pins #{found.size}"
