# Writes a GDS2 stream of the shapes and references other tools put in
# streams, for the translator's stream tests:
#   klayout -b -r gds_fixtures.rb -rd out=fixtures.gds
# Cell leaf holds a polygon, a box, paths of every end style (flush, round,
# half-width and explicit extensions), texts (one with a blank, one of 300
# characters, rotated and mirrored ones) and shapes with properties; cell
# mid places leaf; cell top places leaf and mid rotated, mirrored and in
# arrays, one placement with a property.
ly = RBA::Layout.new
ly.dbu = 0.001
leaf = ly.create_cell("leaf")
mid = ly.create_cell("mid")
top = ly.create_cell("top")
poly = ly.layer(1, 0)
wire = ly.layer(2, 0)
label = ly.layer(10, 0)
note = ly.layer(10, 5)

pt = ->(x, y) { RBA::Point.new(x, y) }
leaf.shapes(poly).insert(RBA::Polygon.new([pt[0, 0], pt[1000, 0], pt[1000, 500], pt[500, 1000], pt[0, 1000]]))
leaf.shapes(poly).insert(RBA::Box.new(2000, 0, 2500, 800))
bend = [pt[0, 2000], pt[1000, 2000], pt[1000, 3000]]
shift = ->(points, dy) { points.map { |p| pt[p.x, p.y + dy] } }
leaf.shapes(wire).insert(RBA::Path.new(bend, 100))                          # flush ends
leaf.shapes(wire).insert(RBA::Path.new(shift[bend, 1500], 100, 0, 0, true))  # round ends
leaf.shapes(wire).insert(RBA::Path.new(shift[bend, 3000], 100, 50, 50))      # half-width extensions
leaf.shapes(wire).insert(RBA::Path.new(shift[bend, 4500], 100, 30, 70))      # explicit extensions

leaf.shapes(label).insert(RBA::Text.new("A B", RBA::Trans.new(100, 100)))
leaf.shapes(label).insert(RBA::Text.new("L" * 300, RBA::Trans.new(200, 300)))
leaf.shapes(label).insert(RBA::Text.new("turned", RBA::Trans.new(RBA::Trans::R90, 300, 500)))
leaf.shapes(note).insert(RBA::Text.new("mirrored", RBA::Trans.new(RBA::Trans::M0, 400, 700)))

props = ly.properties_id([[1, "ICUNEQUIV_WIRE"], [125, "net a"]])
leaf.shapes(poly).insert(RBA::Box.new(3000, 0, 3400, 400), props)
leaf.shapes(wire).insert(RBA::Path.new([pt[3000, 1000], pt[3000, 1800]], 60), ly.properties_id([[7, "ICOPTIONAL"]]))

mid.insert(RBA::CellInstArray.new(leaf.cell_index, RBA::Trans.new(RBA::Trans::R180, 5000, 5000)))

top.insert(RBA::CellInstArray.new(leaf.cell_index, RBA::Trans.new(0, 0)))
top.insert(RBA::CellInstArray.new(leaf.cell_index, RBA::Trans.new(RBA::Trans::R90, 10000, 0)))
top.insert(RBA::CellInstArray.new(leaf.cell_index, RBA::Trans.new(RBA::Trans::M0, 20000, 0)))
top.insert(RBA::CellInstArray.new(leaf.cell_index, RBA::Trans.new(RBA::Trans::M45, 30000, 0)),
           ly.properties_id([[8, "u1"]]))
top.insert(RBA::CellInstArray.new(leaf.cell_index, RBA::Trans.new(0, 20000),
                                  RBA::Vector.new(6000, 0), RBA::Vector.new(0, 8000), 3, 2))
top.insert(RBA::CellInstArray.new(mid.cell_index, RBA::Trans.new(RBA::Trans::R270, 0, 60000),
                                  RBA::Vector.new(0, 7000), RBA::Vector.new(9000, 0), 2, 2))
top.insert(RBA::CellInstArray.new(mid.cell_index, RBA::Trans.new(RBA::Trans::M90, 40000, 0)))
ly.write($out)
