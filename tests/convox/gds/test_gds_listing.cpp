// The texts that scripts get from the GDS queries and listings, the edits
// of structures, and the faults they must not have: walks that never end,
// a fixed depth table, borrowed names, stale trees and identities, layer
// deletions that take references, and the grid test.
#include <gmock/gmock.h>

#include <cstring>

#include <gmock/gmock.h>

#include "gds_testkit.h"
#include "yhash.h"
#include "rules.h"
#include "ytechno.h"
#include "ytile.h"

using namespace gdskit;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

constexpr double kAll[4] = {-1e9, -1e9, 1e9, 1e9};
// A filter by kind has one bit for each kind number: a text is kind 12, so its bit is 0x1000.
const unsigned kTextsOnly[1] = {1u << GDS_TEXT};

// Takes the characters between "ID " and the next space: "STRUCT cell ID 17 2:0" gives "17". A
// description without an identity gives an empty string, which std::stol would throw on, so
// callers need a description made with GDS_OUT_ID.
std::string id_of(const std::string &description) {
  size_t at = description.find("ID ");
  return at == std::string::npos ? "" : description.substr(at + 3, description.find(' ', at + 3) - at - 3);
}

}  // namespace

class GdsListing : public GdsTest {};

TEST_F(GdsListing, DescriptionsOfElements) {
  gds_structure *inv = structure("inv");
  gds_element *square = boundary(inv, 8, 0, {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}});
  square->flags |= GDS_CLOSED;
  gds_element *gnd = text(inv, 26, 61, "gnd!", 1, -12);
  gds_element *wire = path(inv, 9, 4, 0, {{0, 0}, {10, 0}});
  Tcl_DString work;
  Tcl_DStringInit(&work);
  // The last row shows the raw units: a path of width 4 from 0 0 to 10 0 reaches 2 to each side,
  // and at 1000 raw units to one that is 0 -2000 10000 2000. Path type 0 adds nothing at the ends.
  // A text has no extent, so its rectangle is its point given twice.
  struct Case {
    gds_element *e;
    int flags;
    std::string text;
  } cases[] = {
      {square, GDS_OUT_VERBOSE, "8:0 BOUN {} 0 0 0 2 2 2 2 0 0 0"},
      {square, 0, "8:0 0 0 0 2 2 2 2 0 0 0"},
      {square, GDS_OUT_VERBOSE | GDS_OUT_SHAPES, "8:0 BOUN {} 0 0 0 2 2 2 2 0 0 0"},
      {square, GDS_OUT_VERBOSE | GDS_OUT_SHAPES | GDS_OUT_RECTANGLES, "8:0 BOUN {} 0 0 2 2"},
      {gnd, GDS_OUT_VERBOSE, "26:61 TEXT gnd! 1 -12 {} {}"},
      {gnd, GDS_OUT_SHAPES, "26:61 1 -12 1 -12 {} {}"},
      {wire, GDS_OUT_VERBOSE, "9:0 PATH {} 4 0 0 10 0"},
      {wire, GDS_OUT_RAW | GDS_OUT_SHAPES, "9:0 0 -2000 10000 2000"},
  };
  // One work string serves all the calls, so a case would also show text left over from the one
  // before it.
  for (const Case &c : cases) {
    gds_out_obj(interp, c.e, &work, c.flags);
    EXPECT_THAT(answer(), ElementsAre(c.text)) << c.flags;
  }
  gds_out_obj(interp, gnd, &work, GDS_OUT_VERBOSE | GDS_OUT_STRUCT | GDS_OUT_ID);
  std::string with_id = answer().at(0);
  EXPECT_EQ(with_id, "STRUCT inv ID " + id_of(with_id) + " 26:61 TEXT gnd! 1 -12 {} {}");
  // The identity leads back to the very element, not to a copy, because this one was described
  // straight from the library.
  EXPECT_EQ(gds_object_of_id(std::stol(id_of(with_id))), gnd);
  // Properties and text attributes.
  gdS->current_element = gnd;
  gds_text_presentation("5");
  // The number comes first and the value after it; two such pairs make two PROP entries.
  gds_property_attr(3);
  gds_property_value("ICPIN");
  gds_property_attr(125);
  gds_property_value("net a");
  gds_out_obj(interp, gnd, &work, GDS_OUT_VERBOSE);
  EXPECT_THAT(answer(), ElementsAre("26:61 TEXT gnd! 1 -12 {PRESENT 5 STRANS 0 ANGLE 0.000000 MAG -1.000000} "
                                    "{{PROP 3 ICPIN} {PROP 125 net a}}"));
  Tcl_DStringFree(&work);
}

TEST_F(GdsListing, FindsAnswerInPlacedCoordinatesAndSeeEveryEdit) {
  gds_structure *cell = structure("cell");
  box(cell, 1, 0, 0, 10, 20);
  text(cell, 2, 0, "a", 5, 5);
  gds_structure *top = structure("top");
  sref(top, "cell", 100, 0, 0, 90);
  box(top, 1, 0, 0, 1, 1);
  // The rotation by 90 degrees takes x y to -y x before the shift by 100: the corner 10 20 lands
  // on 80 10 and the text at 5 5 on 95 5.
  gds_find_objects(interp, top, kAll, nullptr, 0, -1, 0);
  EXPECT_THAT(answer(), ::testing::UnorderedElementsAre("1:0 100 0 80 0 80 10 100 10 100 0", "1:0 0 0 0 1 1 1 1 0 0 0",
                                                        "2:0 95 5 {} {}"));
  // The structure kept: no structure given.
  gds_find_objects(interp, nullptr, kAll, kTextsOnly, GDS_OUT_VERBOSE, -1, 0);
  EXPECT_THAT(answer(), ElementsAre("2:0 TEXT a 95 5 {} {}"));
  // Depth 0: the structure's own shapes only.
  gds_find_objects(interp, top, kAll, nullptr, 0, 0, 0);
  EXPECT_THAT(answer(), ElementsAre("1:0 0 0 0 1 1 1 1 0 0 0"));
  // An area: only what meets it exactly.
  const double corner[4] = {2, 2, 3, 3};
  // The area from 2 2 to 3 3 misses the box of top, which ends at 1 1, and the placed box, which
  // starts at x 80.
  gds_find_objects(interp, top, corner, nullptr, 0, -1, 0);
  EXPECT_TRUE(answer().empty());

  // An edit of a placed cell reaches the next find.
  gds_find_objects(interp, top, kAll, kTextsOnly, GDS_OUT_ID, -1, 0);
  // Kept across the edits below, to show that an identity lasts only as long as the tree it was
  // handed out from.
  std::string stale = id_of(answer().at(0));
  ASSERT_NE(gds_object_of_id(std::stol(stale)), nullptr);
  // Two ways of editing, the element builder and the worker for scripts; both must make the next
  // find build its tree anew. In top the new texts land on 94 6 and 93 7.
  text(cell, 2, 0, "b", 6, 6);
  gds_add_text(cell, 2, 0, "c", 7, 7, nullptr, 0, -1.0, 0, nullptr);
  gds_find_objects(interp, top, kAll, kTextsOnly, GDS_OUT_VERBOSE, -1, 0);
  EXPECT_THAT(answer(), ::testing::UnorderedElementsAre("2:0 TEXT a 95 5 {} {}", "2:0 TEXT b 94 6 {} {}",
                                                        "2:0 TEXT c 93 7 {} {}"));
  // The identity handed out before the edit leads nowhere now.
  Messages m;
  // A stale identity gives null and a message, so a caller has to check the result before using
  // it.
  EXPECT_EQ(gds_object_of_id(std::stol(stale)), nullptr);
  EXPECT_THAT(m.text, HasSubstr("No object has the ID"));
  // An edit of the structure of interest itself, too.
  gds_add_text(top, 2, 0, "d", 1, 1, nullptr, 0, -1.0, 0, nullptr);
  // Texts a, b and c through the placement, and d from top itself.
  gds_find_objects(interp, top, kAll, kTextsOnly, 0, -1, 0);
  EXPECT_EQ(answer().size(), 4u);
  // Dropping the tree also forgets the structure of interest, so a find without a structure has
  // nothing to search and says so.
  gds_free_edit_quadtree();
  gds_find_objects(interp, nullptr, kAll, nullptr, 0, -1, 0);
  EXPECT_TRUE(answer().empty());
  EXPECT_THAT(m.text, HasSubstr("Structure of interest has not been set.\n"));
}

// An identity from a find belongs to a copy in the search tree, with placed coordinates. Editing
// that copy has to reach the element in the cell it came from.
TEST_F(GdsListing, ObjectEditsReachTheLibraryThroughACopy) {
  gds_structure *cell = structure("cell");
  text(cell, 2, 0, "old", 5, 5);
  gds_structure *top = structure("top");
  sref(top, "cell", 100, 0);
  gds_find_objects(interp, top, kAll, nullptr, GDS_OUT_ID, -1, 0);
  std::string id = id_of(answer().at(0));
  gds_element *copy = gds_object_of_id(std::stol(id));
  ASSERT_NE(copy, nullptr);
  // The words of the script command as typed: the identity is word 2, and the option, the
  // attribute and the new value follow.
  const char *argv[] = {"icgds", "object", id.c_str(), "-edit", "text", "new"};
  gds_edit_object(interp, copy, 6, argv);
  // The answer describes the copy, at 105 5 in top, while the next check reads the element in
  // cell, where the text sits at 5 5.
  EXPECT_THAT(answer(), ElementsAre("STRUCT cell ID " + id + " 2:0 TEXT new 105 5 {} {}"));
  EXPECT_STREQ(gds_element_string(cell->first), "new");
  // The edit dropped the tree that held the copy: its identity is stale.
  EXPECT_EQ(gds_object_of_id(std::stol(id)), nullptr);
  Messages m;
  gds_find_objects(interp, top, kAll, nullptr, GDS_OUT_VERBOSE, -1, 0);
  EXPECT_THAT(answer(), ElementsAre("2:0 TEXT new 105 5 {} {}"));
  // Other kinds are refused but described.
  gds_element *square = box(top, 1, 0, 0, 1, 1);
  // A boundary has no text to edit: the call prints its refusal and still answers with one
  // description.
  gds_edit_object(interp, square, 6, argv);
  EXPECT_EQ(answer().size(), 1u);
  EXPECT_THAT(m.text, HasSubstr("Not implemented yet.\n"));
  // The form that only lists what can be edited; it ends at the option, so the count is 4.
  const char *list[] = {"icgds", "object", "1", "-available"};
  gds_edit_object(interp, square, 4, list);
  EXPECT_THAT(m.text, HasSubstr("Available attributes to edit:"));
  EXPECT_THAT(m.text, HasSubstr(" Object type : SREF"));
}

TEST_F(GdsListing, TextQueriesAndLayerOverlaps) {
  gds_structure *s = structure("s");
  text(s, 3, 0, "vdd", 1, 1);
  text(s, 4, 0, "vdd", 2, 2);
  text(s, 3, 0, "gnd", 3, 3);
  box(s, 5, 0, 0, 10, 10);
  box(s, 6, 5, 5, 20, 20);
  box(s, 6, 30, 30, 40, 40);
  gds_qtree *tree = gds_build_qtree(s, -1);
  // The text is looked up by its string: asking with 3:0 also brings the "vdd" on 4:0.
  gds_find_qtree(interp, tree, "3:0", "vdd", 0);
  EXPECT_THAT(answer(), ElementsAre("3:0 1 1 {} {}", "4:0 2 2 {} {}"));  // any layer's texts
  gds_find_qtree(interp, tree, "3:0", "gnd", 0);  // from the hash of the first call
  EXPECT_THAT(answer(), ElementsAre("3:0 3 3 {} {}"));
  // The box on 5:0 ends at 10 10 and overlaps the one on 6:0 that starts at 5 5; the one from 30
  // 30 meets nothing. The next call passes 1 and gets the partner on 6:0 as well.
  gds_intersect_qtree(interp, tree, "5:0", "6:0", 0, 0);
  EXPECT_THAT(answer(), ElementsAre("5:0 0 0 0 10 10 10 10 0 0 0"));
  gds_intersect_qtree(interp, tree, "5:0", "6:0", 1, 0);
  EXPECT_THAT(answer(), ElementsAre("5:0 0 0 0 10 10 10 10 0 0 0", "6:0 5 5 5 20 20 20 20 5 5 5"));
  gds_dump_qtree(interp, tree, kAll, 0);
  // Three texts and three boxes.
  EXPECT_EQ(answer().size(), 6u);
  gds_enumerate_qtree(interp, tree, "6:0", kAll, 0, nullptr);
  EXPECT_EQ(answer().size(), 2u);
  gds_free_qtree(tree);
}

// A tree kept beside the structure of interest (as an icgeometry object
// keeps one) shows its shapes as they were built, through an edit and the
// release of a structure it shows.
TEST_F(GdsListing, AKeptTreeShowsItsShapesAsTheyWereBuilt) {
  gds_structure *leaf = structure("leaf");
  box(leaf, 5, 0, 0, 10, 10);
  text(leaf, 6, 0, "a", 2, 3);
  gds_structure *top = structure("top");
  sref(top, "leaf", 100, 0, 0, 90);
  // Two trees of the same structure: one is dumped before the edit for the expected lines, the
  // other is first dumped after it, so its answer cannot rest on an earlier dump.
  gds_qtree *seen = gds_build_qtree(top, -1), *kept = gds_build_qtree(top, -1);
  gds_dump_qtree(interp, seen, kAll, 0);
  std::vector<std::string> built = answer();
  ASSERT_EQ(built.size(), 2u);
  // Index 0 is a filler, since the workers count points from 1. The five points that remain are
  // those of box() for 0 0 10 10.
  const double xs[] = {0, 0, 0, 10, 10, 0}, ys[] = {0, 0, 10, 10, 0, 0};
  EXPECT_EQ(gds_delete_object(leaf, GDS_BOUNDARY, 5, 0, 5, xs, ys, nullptr), 1);
  // The cell goes away while top still refers to it and both trees still show its shapes.
  gds_free_struct(leaf);
  gds_dump_qtree(interp, kept, kAll, 0);
  EXPECT_EQ(answer(), built);
  gds_free_qtree(seen);
  gds_free_qtree(kept);
}

TEST_F(GdsListing, DumpsFlatAndThroughTheHierarchy) {
  gds_structure *b = structure("b");
  box(b, 1, 0, 0, 1, 1);
  gds_structure *a = structure("a");
  gds_element *to_b = sref(a, "b", 5, 6);
  to_b->reference->instance = gds_clone("i2");
  gds_structure *top = structure("top");
  box(top, 1, 0, 0, 2, 2);
  gds_element *to_a = sref(top, "a", 10, 20, 0x8000, 90);
  to_a->reference->instance = gds_clone("i1");
  // sref() left the reference to "a" as the current element, so the property lands on it.
  gds_property_attr(8);
  gds_property_value("ICINSTNAME");
  // No structure has this name; the reference is kept and listed as unresolved.
  sref(top, "missing", 1, 2);
  // The orientation given as 0x8000 is printed in decimal, 32768.
  gds_dump_struct(interp, top, 0, 2);
  EXPECT_THAT(answer(), ElementsAre("1:0 BOUN {} 0 0 0 2 2 2 2 0 0 0",
                                    "a SREF resolved 10 20 32768 90 instname i1 {{PROP 8 ICINSTNAME}}",
                                    "missing SREF unresolved 1 2 0 0"));
  // Bit 0x8 leaves out the references that resolve, while the missing one stays. Bit 0x10 leaves
  // out both sorts.
  gds_dump_struct(interp, top, 0, 2 | 0x8);
  EXPECT_THAT(answer(), ElementsAre("1:0 BOUN {} 0 0 0 2 2 2 2 0 0 0", "missing SREF unresolved 1 2 0 0"));
  gds_dump_struct(interp, top, 0, 2 | 0x10);
  EXPECT_THAT(answer(), ElementsAre("1:0 BOUN {} 0 0 0 2 2 2 2 0 0 0"));
  // The 1 leaves out the shapes and 0x10 the references, so nothing remains.
  gds_dump_struct(interp, top, 1, 0x10);
  EXPECT_TRUE(answer().empty());
  // Each reference is followed at once by those inside it. Instance names are joined along the way
  // down, i1 and i2 giving i1/i2, but the coordinates stay those within the parent: b is at 5 6,
  // not at its place in top.
  gds_dump_struct_hierarchy(interp, top, 0, 2);
  EXPECT_THAT(answer(), ElementsAre("a SREF resolved 10 20 32768 90 instname i1", "b SREF resolved 5 6 0 0 instname i1/i2",
                                    "missing SREF unresolved 1 2 0 0"));
  gds_list_structs(interp);
  // In order of name, although b was made before a; a name that is only referred to does not
  // count.
  EXPECT_THAT(answer(), ElementsAre("a", "b", "top"));
  gds_number_structs(interp);
  EXPECT_THAT(answer(), ElementsAre("3"));
}

// Cells that place themselves must not send a walk round for ever, and a deep hierarchy must not
// run past a table of fixed size.
TEST_F(GdsListing, WalksEndAndTheNameTableGrows) {
  // A cycle through two structures, and one onto itself.
  gds_structure *p = structure("p");
  gds_structure *q = structure("q");
  box(p, 1, 0, 0, 1, 1);
  sref(p, "q", 10, 0);
  sref(q, "p", 10, 0);
  sref(q, "q", 0, 10);
  Messages m;
  gds_dump_struct_hierarchy(interp, p, 0, 2);
  // A reference back to a structure that is still open above is listed but not entered. From p the
  // walk enters q, lists p and q inside it, and stops there.
  EXPECT_THAT(answer(), ElementsAre("q SREF resolved 10 0 0 0", "p SREF resolved 10 0 0 0", "q SREF resolved 0 10 0 0"));
  // The second search starts one character after the first hit, and a third search further down
  // must find nothing: two messages exactly.
  size_t first = m.text.find("placed within itself"), again = m.text.find("placed within itself", first + 1);
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(again, std::string::npos);  // p once and q once, each once per walk
  EXPECT_EQ(m.text.find("placed within itself", again + 1), std::string::npos);
  gds_qtree *tree = gds_build_qtree(p, -1);
  gds_dump_qtree(interp, tree, kAll, 0);
  // The box shows once, at its own place; another round would have added it again at 20 0.
  EXPECT_THAT(answer(), ElementsAre("1:0 0 0 0 1 1 1 1 0 0 0"));
  gds_free_qtree(tree);

  // A chain of 2100 levels: the instance names of every level.
  constexpr int kLevels = 2100;
  std::vector<std::string> names;
  // One name more than there are levels, because the last structure is only placed and places
  // nothing itself.
  for (int i = 0; i <= kLevels; ++i) names.push_back("c" + std::to_string(i));
  for (int i = 0; i < kLevels; ++i) {
    gds_structure *s = structure(names[i].c_str());
    gds_element *r = sref(s, names[i + 1].c_str(), 0, 0);
    // The joined string is a temporary that dies with this statement, so the reference needs a
    // copy.
    r->reference->instance = gds_clone(("u" + std::to_string(i)).c_str());
  }
  box(structure(names[kLevels].c_str()), 1, 0, 0, 1, 1);
  gds_dump_struct_hierarchy(interp, gds_find_struct("c0"), 0, 2);
  auto lines = answer();
  // One line for each reference; the box at the bottom is a shape and is not listed.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kLevels));
  std::string expected = "instname ";
  // The deepest line must carry the full chain from u0 to u2099, with slashes between the names
  // and none at the end.
  for (int i = 1; i < kLevels; ++i) expected += "u" + std::to_string(i - 1) + "/";
  expected += "u" + std::to_string(kLevels - 1);
  EXPECT_THAT(lines.back(), HasSubstr(expected));
}

TEST_F(GdsListing, AddingDeletingMovingAndSorting) {
  gds_structure *s = structure("s");
  // Index 0 is again a filler. The polygon uses points 1 to 5, and the path below only the first
  // two, 0 0 and 0 4.
  const double xs[] = {0, 0, 0, 4, 4, 0}, ys[] = {0, 0, 4, 4, 0, 0};
  // The first two spellings, bare and in braces, are accepted. The third has no number and value:
  // it is reported and skipped, while the polygon is still made with the other two.
  const char *props[] = {"PROP 3 ICPIN", "{PROP 125 a}", "PROP x"};
  Messages m;
  gds_add_polygon(s, GDS_BOUNDARY, 7, 0, 5, xs, ys, 3, props);
  EXPECT_THAT(m.text, HasSubstr("Improperly specified properties:PROP x\n"));
  gds_add_polygon(s, GDS_PATH, 7, 1, 2, xs, ys, 0, nullptr);
  // Two texts with the same string, layer and place but different attributes, so that a deletion
  // by string and point matches both.
  gds_add_text(s, 7, 2, "t", 1, 1, "6", 0x8000, -1.0, 0, nullptr);
  gds_add_text(s, 7, 2, "t", 1, 1, nullptr, 0, 2.5, 0, nullptr);
  {
    std::string name = "leaf";
    gds_add_placement(s, name.data(), 3, 4, 0, 180);
    name.assign("XXXX");  // the caller's text changes; the library keeps its own copy
  }
  gds_dump_struct(interp, s, 0, 2);
  EXPECT_THAT(answer(), ElementsAre("7:0 BOUN {{PROP 3 ICPIN} {PROP 125 a}} 0 0 0 4 4 4 4 0 0 0",
                                    "7:1 PATH {} 0 0 0 0 4",
                                    "7:2 TEXT t 1 1 {PRESENT 6 STRANS 32768 ANGLE 0.000000 MAG -1.000000} {}",
                                    "7:2 TEXT t 1 1 {PRESENT -1 STRANS 0 ANGLE 0.000000 MAG 2.500000} {}",
                                    "leaf SREF unresolved 3 4 0 180"));
  // The entries made on the way are ordered.
  ASSERT_GE(gdS->ordered_count, 3);
  // The order table and the entries point at each other: an entry's order_position is its index in
  // gdS->ordered.
  EXPECT_EQ(gdS->ordered[gds_find_layertype(7, 1)->order_position], gds_find_layertype(7, 1));

  // The first matching text goes, the identical second stays.
  const double tx[] = {0, 1}, ty[] = {0, 1};
  // The result is the number of elements removed: 1 although two texts match, and 0 for a string
  // that is not there.
  EXPECT_EQ(gds_delete_object(s, GDS_TEXT, 7, 2, 1, tx, ty, "t"), 1);
  EXPECT_EQ(gds_delete_object(s, GDS_TEXT, 7, 2, 1, tx, ty, "u"), 0);
  gds_dump_struct(interp, s, 0, 0x10);
  // The polygon, the path and the second text; 0x10 leaves out the reference.
  EXPECT_EQ(answer().size(), 3u);

  // Layer 0:0 takes shapes and texts on it, never the references.
  box(s, 0, 0, 0, 1, 1);
  // The layer field of a reference also reads 0, as the "SREF0" further down shows, so a match on
  // the layer number alone would take the placement too.
  gds_delete_layer(s, gds_layertype(0, 0));
  gds_dump_struct(interp, s, 1, 0);
  EXPECT_THAT(answer(), ElementsAre("leaf SREF unresolved 3 4 0 180"));
  gds_dump_struct(interp, s, 0, 0x10);
  EXPECT_EQ(answer().size(), 3u);

  // The path moves from 7:1 to 7:0. The new origin at 1 1 is then subtracted from every point,
  // references included: 3 4 becomes 2 3.
  gds_merge_layers(nullptr, gds_find_layertype(7, 1), gds_find_layertype(7, 0));
  gds_reorigin_struct(s, 1, 1);
  gds_dump_struct(interp, s, 0, 0);
  EXPECT_THAT(answer(), ElementsAre("7:0 -1 -1 -1 3 3 3 3 -1 -1 -1", "7:0 -1 -1 -1 3", "7:2 0 0 {PRESENT -1 STRANS 0 ANGLE 0.000000 MAG 2.500000} {}",
                                    "leaf SREF unresolved 2 3 0 180"));

  // Sorting, then deleting the last and appending keep the list and its end.
  box(s, 1, 9, 9, 10, 10);
  box(s, 1, 5, 5, 6, 6);
  gds_sort_struct(s);
  std::vector<std::string> kinds;
  for (gds_element *e = s->first; e; e = e->next) kinds.push_back(gds_kind_name(e->kind) + std::to_string(e->layer));
  // The kind comes first, then the layer, which puts the reference with layer 0 behind the path on
  // layer 7. Equal ones go by their points: the box at 5 5 was added last and comes first.
  EXPECT_THAT(kinds, ElementsAre("BOUN1", "BOUN1", "BOUN7", "PATH7", "SREF0", "TEXT7"));
  EXPECT_EQ(gds_points(s->first).x[1], 5);
  const double lx[] = {0, 0}, ly[] = {0, 0};
  // A null string matches whatever the text says. This text is the last element, so the list's end
  // has to move back before the next one is appended.
  EXPECT_EQ(gds_delete_object(s, GDS_TEXT, 7, 2, 1, lx, ly, nullptr), 1);
  gds_add_text(s, 1, 0, "z", 0, 0, nullptr, 0, -1, 0, nullptr);
  int forward = 0;
  gds_element *end = nullptr;
  // Walking the links from the front finds the real end, to compare with the stored one. Six
  // elements were sorted, one was deleted and one added.
  for (gds_element *e = s->first; e; e = e->next) ++forward, end = e;
  EXPECT_EQ(forward, 6);
  EXPECT_EQ(end, s->last);
  EXPECT_STREQ(gds_element_string(s->last), "z");
}

// Flattening appends to the end of the list, so the element before the last tells whether more
// than one label was added. The result is null when the list has fewer than two elements.
static gds_element *before_last(gds_structure *s) {
  gds_element *before = nullptr;
  for (gds_element *e = s->first; e && e != s->last; e = e->next) before = e;
  return before;
}

// The label at 3 1 in leaf turns by 90 degrees to -1 3 in mid, and the shift by 100 puts it at 99
// 3 in top.
TEST_F(GdsListing, LabelsFlattenFromTwoLevelsDown) {
  gds_structure *leaf = structure("leaf");
  gds_element *label = text(leaf, 10, 0, "clk", 3, 1);
  text(leaf, 10, 0, "other", 0, 0);
  gds_structure *mid = structure("mid");
  sref(mid, "leaf", 0, 0, 0, 90);
  gds_structure *top = structure("top");
  text(top, 10, 0, "clk", 50, 50);
  sref(top, "mid", 100, 0);
  YHASH *names = Yhash_init(8);
  // The table is used as a set of label names: the key counts, and the value is merely a pointer
  // that is not null.
  Yhash_insert(names, "clk", names);
  Messages m;
  EXPECT_EQ(gds_flatten_labels(top, names, nullptr, 1), 0);
  EXPECT_THAT(m.text, HasSubstr("moving label clk @ (99 3) on layer 10:0\n"));
  ASSERT_EQ(top->last->kind, GDS_TEXT);
  EXPECT_EQ(gds_points(top->last).x[1], 99);
  EXPECT_EQ(gds_points(top->last).y[1], 3);
  // The new text remembers the element it was made from, two levels down.
  EXPECT_EQ(gds_element_source(top->last), label);
  // The reference directly before it proves that one label was added: neither "other", which is
  // not in the set, nor a second copy of top's own "clk".
  EXPECT_EQ(before_last(top)->kind, GDS_SREF);
  EXPECT_EQ(leaf->first, label);  // the label in the cell stays
  // The worker has to leave no structure open, or a later element could join the wrong one.
  EXPECT_EQ(gdS->current_structure, nullptr);
  // A layer set that lacks the label's layer takes nothing.
  YHASH *layers = Yhash_init_pointer(8);
  // This set is keyed by the address of the layer entry, not by a string, hence the other init
  // call.
  Yhash_insert(layers, gds_layertype(11, 0), layers);
  gds_flatten_labels(top, names, layers, 0);
  // A second label would have pushed the reference one place further from the end.
  EXPECT_EQ(before_last(top)->kind, GDS_SREF);
  Yhash_free(names);
  Yhash_free(layers);
}

TEST_F(GdsListing, KindWordsGridAndIntersections) {
  struct Kind {
    const char *word;
    int kind;
  } kinds[] = {{"boundary", 8}, {"BOUNDS", 8}, {"path", 9}, {"Sref", 10}, {"AREF", 11}, {"12", 12}, {"text", 12},
               {"polygon", 0}, {"paths", 0}};
  // Case does not matter and a number in text form passes through, but a word has to match whole:
  // "paths" gives 0, as a null word does.
  for (const Kind &k : kinds) EXPECT_EQ(gds_type2obj(k.word), k.kind) << k.word;
  EXPECT_EQ(gds_type2obj(nullptr), 0);
  char buffer[64];
  EXPECT_STREQ(gds_builtin_prop(125, buffer), "ICWIRE_NETNAME");
  EXPECT_STREQ(gds_builtin_prop(99, buffer), "");

  TechSummary tech{};
  tech.mgrid = 5;
  // The global points at a local object, so it is set back to null below before that object goes
  // away.
  techG = &tech;
  EXPECT_EQ(gds_off_grid(0), 0);
  // With a grid of 5, 12 lies between 10 and 15 and is off it. A deviation as small as 0.000001
  // counts as on the grid, and a grid of 0 turns the test off.
  EXPECT_EQ(gds_off_grid(12), 1);
  EXPECT_EQ(gds_off_grid(15), 0);
  EXPECT_EQ(gds_off_grid(15.000001), 0);  // the nearest multiple, not the next one up
  EXPECT_EQ(gds_off_grid(-15), 0);
  tech.mgrid = 0;
  EXPECT_EQ(gds_off_grid(12), 0);
  techG = nullptr;

  gds_structure *s = structure("s");
  // A name to print on failure, the two elements, and 1 if they share at least a point.
  struct Pair {
    const char *name;
    gds_element *a, *b;
    int meet;
  } pairs[] = {
      {"corner", box(s, 1, 0, 0, 10, 10), box(s, 1, 10, 10, 20, 20), 1},
      {"apart in y", box(s, 1, 0, 0, 10, 10), box(s, 1, 5, 11, 15, 20), 0},
      {"open square", boundary(s, 1, 0, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}), box(s, 1, 10, 5, 20, 6), 1},
      {"text in diamond", text(s, 2, 0, "t", 5, 5), boundary(s, 1, 0, {{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}}), 1},
      {"text outside diamond", text(s, 2, 0, "t", 1, 1),
       boundary(s, 1, 0, {{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}}), 0},
      {"text on diamond edge", text(s, 2, 0, "t", 7, 8),
       boundary(s, 1, 0, {{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}}), 1},
      // A label on any edge or corner of a shape shares that point with it.
      {"text on left edge", text(s, 2, 0, "t", 0, 5), box(s, 1, 0, 0, 10, 10), 1},
      {"text on right edge", text(s, 2, 0, "t", 10, 5), box(s, 1, 0, 0, 10, 10), 1},
      {"text on top edge", box(s, 1, 0, 0, 10, 10), text(s, 2, 0, "t", 5, 10), 1},
      {"text on top right corner", text(s, 2, 0, "t", 10, 10), box(s, 1, 0, 0, 10, 10), 1},
      {"text right of box", text(s, 2, 0, "t", 11, 5), box(s, 1, 0, 0, 10, 10), 0},
      {"text on path end", text(s, 2, 0, "t", 100, 5), path(s, 3, 10, 0, {{0, 0}, {100, 0}}), 1},
      {"text above path", text(s, 2, 0, "t", 50, 6), path(s, 3, 10, 0, {{0, 0}, {100, 0}}), 0},
      {"texts", text(s, 2, 0, "t", 1, 1), text(s, 2, 0, "t", 1, 1), 0},
      {"path reaches", path(s, 3, 10, 0, {{0, 0}, {100, 0}}), box(s, 1, 10, 5, 20, 30), 1},
      {"path misses", path(s, 3, 10, 0, {{0, 0}, {100, 0}}), box(s, 1, 10, 6, 20, 30), 0},
      {"repeated vertex", boundary(s, 1, 0, {{0, 0}, {0, 10}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}),
       box(s, 1, 11, 0, 20, 10), 0},
      {"crossing", box(s, 1, 0, 4, 30, 6), boundary(s, 1, 0, {{10, 0}, {12, 0}, {12, 10}, {10, 10}, {10, 0}}), 1},
  };
  // Touching counts. The path of width 10 covers y from -5 to 5, so the box from y 5 meets it and
  // the one from y 6 does not. The diamond's upper right edge is x + y = 15, so the text at 7 8
  // lies on it; at 1 1 the sum is 2, short of the 5 of the lower left edge. Two texts never meet,
  // even at the same point.
  for (const Pair &p : pairs) EXPECT_EQ(gds_obj_intersect(p.a, p.b), p.meet) << p.name;
  Messages m;
  gds_element *r = sref(s, "x", 0, 0);
  // References have no outline to test: the answer is 0, with a message that gives both kinds, 10
  // for the reference and 8 for the boundary.
  EXPECT_EQ(gds_obj_intersect(r, pairs[0].a), 0);
  EXPECT_THAT(m.text, HasSubstr("unknown object types 10 8\n"));
  YRECT bbox;
  gds_element empty{};
  // An element without points must still fill in the box, which was not initialised here.
  gds_obj_bbox(&empty, &bbox);
  EXPECT_EQ(bbox.x2, 0);
}

TEST_F(GdsListing, LayerOrderAndMarksOfLayersLeftOut) {
  Yrules_free();
  Yrules_init();
  int m1 = Yrules_layer("m1", nullptr, nullptr, nullptr, 0, 0, "HORIZONTAL", "METAL");
  int m2 = Yrules_layer("m2", nullptr, nullptr, nullptr, 0, 0, "VERTICAL", "METAL");
  int m3 = Yrules_layer("m3", nullptr, nullptr, nullptr, 0, 0, "HORIZONTAL", "METAL");
  gds_layer_entry *left_out = gds_layertype(31, 0), *with_ports = gds_layertype(32, 0), *kept = gds_layertype(33, 0);
  // Ties each GDS pair to a design layer; the marks are set on the design layers, not on the
  // pairs.
  left_out->design_layer = m1, with_ports->design_layer = m2, kept->design_layer = m3;
  left_out->output = with_ports->output = 0;
  with_ports->has_ports = 1;
  // Sets the mark beforehand, so the check below shows that marking also clears it on a layer that
  // is left out of the output but has ports.
  Yrules_modify_idlayer(m2, YLAYER_MOD_TYPE, Yreadpar_id2type(m2) | 0x4000);
  int m3_bits = Yreadpar_id2type(m3);
  gds_mark_skipped_layers();
  // The layer left out without ports gets the mark, and the one that is written keeps its type
  // bits unchanged.
  EXPECT_TRUE(Yreadpar_id2type(m1) & 0x4000);
  EXPECT_FALSE(Yreadpar_id2type(m2) & 0x4000);
  EXPECT_EQ(Yreadpar_id2type(m3), m3_bits);

  // A pair made between two others takes the place between theirs.
  gds_order_layers();
  // The new pair 32:5 sorts between 32:0 and 33:0, so the position of 33:0 has to grow by exactly
  // one.
  int before = gds_find_layertype(33, 0)->order_position;
  gds_layertype(32, 5);
  gds_order_layers();
  EXPECT_EQ(gds_find_layertype(32, 5)->order_position, gds_find_layertype(32, 0)->order_position + 1);
  EXPECT_EQ(gds_find_layertype(33, 0)->order_position, before + 1);
  // No entry may be missing from the order table or stand in it twice.
  EXPECT_EQ(gdS->ordered_count, gdS->entry_count);
  Yrules_free();
}
