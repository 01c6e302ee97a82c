# The instances of a placed DEF as KLayout reads them:
#   klayout -b -r def_instance_boxes.rb -rd lef=a.lef,b.lef -rd def=d.def [-rd cell=MACRO]
# prints "inst NAME CELL L B R T" in microns for every instance (of the
# macro `cell` only, when given), the box of its cell's outline placed.
load File.join(__dir__, "lefdef_layout.rb")
ly = read_lefdef($lef, $def, instance_property_name: "name")
top = ly.top_cell
outline = ly.layer_indexes.find { |li| ly.get_info(li).name == "OUTLINE" }
top.each_inst do |inst|
  cell = ly.cell(inst.cell_index)
  next if $cell && cell.name != $cell
  box = (outline ? cell.bbox_per_layer(outline) : cell.bbox).transformed(inst.trans)
  name = inst.property("name").to_s
  printf("inst %s %s %.4f %.4f %.4f %.4f\n", name, cell.name, box.left * ly.dbu, box.bottom * ly.dbu,
         box.right * ly.dbu, box.top * ly.dbu)
end
