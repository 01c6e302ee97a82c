# The XOR of two dumps of the router's planes on one layer, each a file of
# the router's answers to "icgeometry intersect LAYER <layer> <area>", one
# tile a line:
#   LAYER metal2 {x1 y1 x2 y2} KIND [NET n]       (microns, KIND METAL, VIA, PIN, ...)
#   klayout -b -r plane_xor.rb -rd a=before.txt -rd b=after.txt -rd box=x1,y1,x2,y2
# prints "xor LAYER AREA_A AREA_B XOR BOX STRAY LEFT": the union areas of
# each dump's tiles, that of their XOR, the area of a's routing (METAL and
# VIA tiles) inside the box less the pins and obstacles there, the area of
# the XOR's difference from that, and the area of b's routing inside the
# box, in square microns.  With b the planes after the routing inside the
# box was taken out, STRAY and LEFT are 0 and XOR is BOX.
DBU = 0.0005
def regions(file)
  all, routing, others = RBA::Region.new, RBA::Region.new, RBA::Region.new
  layer = nil
  File.foreach(file) do |line|
    m = line.match(/\ALAYER (\S+) \{(\S+) (\S+) (\S+) (\S+)\} (\S+)/) or next
    layer = m[1]
    box = RBA::Box.new(*m[2..5].map { |v| (v.to_f / DBU).round })
    all.insert(box)
    (%w[METAL VIA].include?(m[6]) ? routing : others).insert(box)
  end
  [layer, all.merged, routing.merged, others.merged]
end

layer, a, a_routing, a_others = regions($a)
layer_b, b, b_routing, = regions($b)
box = RBA::Region.new(RBA::Box.new(*$box.split(",").map { |v| (v.to_f / DBU).round }))
square = DBU * DBU
taken = (a_routing & box) - a_others
area = ->(r) { (r.area * square).round(6) }
puts "xor #{layer || layer_b} #{area[a]} #{area[b]} #{area[a ^ b]} #{area[taken]} #{area[(a ^ b) ^ taken]} " \
     "#{area[b_routing & box]}"
$stdout.flush
