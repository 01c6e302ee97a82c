// The Magic reader without the program: small cells over a technology with
// a contact whose via reaches over it, and a boundary layer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cif_magic.h"
#include "gds.h"
#include "rules.h"
#include "testsupport.h"
#include "yscale.h"

extern unsigned int bmodeG;

namespace {

class Magic : public ::testing::Test {
 protected:
  ztest::TempDir dir;

  void SetUp() override {
    gds_free_all();
    Yscale_set(1, -1);
    if (!Yrules_exist() || _Yreadpar_layer2id("polycontact", 0) <= 0) {
      gds_def_layer("46:1", "polysilicon", GDS_ORIENT_ORTHOGONAL, GDS_TYPE_POLY, "DEFAULT_COLOR", -1, -1, 1, 0);
      gds_def_layer("49:1", "metal1", GDS_ORIENT_HORIZONTAL, GDS_TYPE_METAL, "DEFAULT_COLOR", -1, -1, 1, 0);
      gds_def_layer("47:1", "polycontact", GDS_ORIENT_ORTHOGONAL, GDS_TYPE_CUT, "DEFAULT_COLOR", -1, -1, 1, 0);
      gds_def_layer("62:0", "outline", GDS_ORIENT_ORTHOGONAL, GDS_TYPE_BOUNDARY, "DEFAULT_COLOR", -1, -1, 1, 0);
      Yrules_layer("nogds", nullptr, nullptr, nullptr, 0, 0, "HORIZONTAL", "METAL");
      for (const char *layer : {"polysilicon", "polycontact", "metal1"}) Yrules_via_geometry(layer, -1, -1, 1, 1);
      Yrules_via("polycontact", "polysilicon", "metal1", 0, 0, -1.0);
      Yrules_overhang("polycontact", "metal1", 1);
      Yrules_end(0);
    }
  }

  std::string read(const std::string &name, const std::string &body, int convert = 0, int *result = nullptr) {
    std::string path = dir.file(name);
    std::ofstream(path) << "magic\ntech scmos\ntimestamp 1\n" << body << "<< end >>\n";
    int r = -2;
    std::string said = ztest::captured([&] { r = read_magic(path.c_str(), convert); });
    if (result) *result = r;
    return said;
  }

  // The elements of a structure as "kind layer x1 y1 x2 y2 [text]".
  static std::vector<std::string> elements(const std::string &name) {
    std::vector<std::string> out;
    gds_structure *s = gds_find_struct(name.c_str());
    for (gds_element *e = s ? s->first : nullptr; e; e = e->next) {
      char text[300];
      gds_points p(e);
      snprintf(text, sizeof text, "%s %d %d %d %d %d%s%s", e->kind == GDS_TEXT ? "text" : "box", e->layer, p.x[1],
               p.y[1], p.x[3], p.y[3], e->kind == GDS_TEXT ? " " : "", e->kind == GDS_TEXT ? gds_element_string(e) : "");
      out.push_back(text);
    }
    return out;
  }
};

TEST_F(Magic, RectanglesAndLabelsBecomeBoundariesAndTexts) {
  std::string said = read("cell.mag",
                          "rect 0 0 5 5\n<< nogds >>\nrect 0 0 5 5\n<< polysilicon >>\nrect 0 0 4 2\n"
                          "<< polycontact >>\nrect 0 0 10 10\n<< labels >>\n"
                          "rlabel polysilicon 1 1 2 2 5 in put\nrlabel outline 0 0 20 20 0 bound\n"
                          "rlabel polycontact 3 3 3 3 1 pc\n");
  EXPECT_EQ(said, "");
  EXPECT_EQ(elements(dir.file("cell")),
            (std::vector<std::string>{
                // Nothing before a header nor on a layer without a GDS2 number.
                "box 46 0 0 4 2",
                // The contact: its via's layers, the metal reaching over it by the overhang.
                "box 46 0 0 10 10", "box 47 0 0 10 10", "box 49 -1 -1 11 11",
                // A label's text is the rest of its line; a boundary layer's label a boundary.
                "text 46 1 1 2 2 in put", "box 62 0 0 20 20",
                "text 46 3 3 3 3 pc", "text 47 3 3 3 3 pc", "text 49 3 3 3 3 pc"}));
}

TEST_F(Magic, TheStructureIsTheFileNameUpToMag) {
  ztest::run({"/bin/mkdir", "-p", dir.file("cells")});
  read("Cell.MAG", "<< metal1 >>\nrect 0 0 1 1\n");
  read("cells/inv.mag", "<< metal1 >>\nrect 0 0 1 1\n");
  EXPECT_EQ(elements(dir.file("Cell")).size(), 1u);
  EXPECT_EQ(elements(dir.file("cells/inv")).size(), 1u);
}

TEST_F(Magic, NoConvertHoldsForOneRead) {
  bmodeG |= GDS_BMODE_CONVERT;
  std::string first = read("a.mag", "<< metal1 >>\nrect 0 0 1 1\n", 0);
  EXPECT_THAT(first, testing::Not(testing::HasSubstr("find_boundary")));
  EXPECT_TRUE(bmodeG & GDS_BMODE_CONVERT);
  // The read that converts makes models of the structures: with no boundary
  // layer each takes its minimum containing rectangle.
  std::string second = read("b.mag", "<< metal1 >>\nrect 0 0 1 1\n", 1);
  EXPECT_THAT(second, testing::HasSubstr("Couldn't find boundary on given layers for cell:" + dir.file("b") + "\n"));
}

TEST_F(Magic, ASyntaxErrorStopsTheReadAndKeepsWhatWasRead) {
  int result = 0;
  std::string said = read("bad.mag", "<< metal1 >>\nrect 0 0 1 1\nrect 0 0 1.5 1\n", 0, &result);
  EXPECT_EQ(result, 1);
  EXPECT_THAT(said, testing::HasSubstr("problem reading " + dir.file("bad.mag") + ":"));
  EXPECT_THAT(said, testing::HasSubstr("  line 6 near '1.5' : Found FLOAT.\nExpected INTEGER\n"));
  EXPECT_EQ(elements(dir.file("bad")).size(), 1u);
  EXPECT_EQ(read_magic(dir.file("none.mag").c_str(), 0), -1);
}

}  // namespace
