# The rows of a DEF as its ROW statements give them, with the sizes of
# their sites from the LEF files:
#   klayout -b -r def_rows.rb -rd lef=tech.lef,cells.lef -rd def=x.def
# KLayout reads the DEF for its database unit but keeps no rows, so the
# ROW statements and the LEF's SITE sizes are read from the text.  Prints
# one line per row in ascending y, then x: "row LEFT BOTTOM RIGHT TOP
# SITES X Y" in microns: the box its sites cover (a site turned by E, W,
# FE or FW has width and height exchanged), their count, and the first
# site's corner.
load File.join(__dir__, "lefdef_layout.rb")

ly = read_lefdef($lef, $def)
units = 1.0 / ly.dbu
text = File.read($def)
if (m = text.match(/^\s*UNITS\s+DISTANCE\s+MICRONS\s+(\d+)\s*;/))
  units = m[1].to_f
end
sizes = {}
$lef.split(",").each do |lef|
  File.read(lef).scan(/^\s*SITE\s+(\S+)\s*$(.*?)^\s*END\s+\1/m) do |name, body|
    size = body.match(/SIZE\s+([\d.]+)\s+BY\s+([\d.]+)/)
    sizes[name] = [size[1].to_f, size[2].to_f] if size
  end
end
rows = []
text.scan(/^\s*ROW\s+\S+\s+(\S+)\s+(-?\d+)\s+(-?\d+)\s+(\S+)\s+DO\s+(\d+)\s+BY\s+(\d+)\s+STEP\s+(\d+)\s+(\d+)/) do |site, x, y, orient, nx, ny, sx, sy|
  w, h = sizes.fetch(site)
  w, h = h, w if %w[E W FE FW].include?(orient)
  x = x.to_f / units
  y = y.to_f / units
  nx = nx.to_i
  ny = ny.to_i
  right = x + (nx - 1) * sx.to_f / units + w
  top = y + (ny - 1) * sy.to_f / units + h
  rows << [y, x, format("row %.4f %.4f %.4f %.4f %d %.4f %.4f", x, y, right, top, nx * ny, x, y)]
end
rows.sort.each { |r| puts r[2] }
