// The technology summary built from rules read as a program reads them.
#include <gtest/gtest.h>

#include <string>

#include "native.h"
#include "rules.h"
#include "testsupport.h"
#include "ylex.h"
#include "yrules_testkit.h"

namespace {

// Reads a RULES file into a fresh store; answers the reader's messages.
std::string load(const std::string &path) {
  // Drops the summary of the previous rules before the store changes. The tests that load in a
  // loop rely on this, as they free just once, after the last round.
  ICtechno_free();
  return rulestest::load_rules(path);
}

// Wraps the body in a complete RULES section. With SCALE 1000 a length of 0.25 in the body becomes
// 250 in the summary. The directory must live until load() has read the file, hence the local that
// outlasts the call.
std::string load_text(const std::string &body) {
  ztest::TempDir dir;
  std::string path = dir.file("t.par");
  ztest::write_file(path, "RULES\nSCALE 1000\n" + body + "\nENDRULES\n");
  return load(path);
}

// m1 (horizontal), cut12, m2 (vertical), nwell, in that order.
const char *kLayers =
    "LAYER m1 0 0 HORIZONTAL METAL\nLAYER cut12 0 0 none CUT\n"
    "LAYER m2 0 0 VERTICAL METAL\nLAYER nwell 0 0 none NWELL\n"
    "WIDTH m1 0.2\nSPACING m1 m1 0.2\nWIDTH m2 0.2\nSPACING m2 m2 0.3\n";

// Writes one VIA statement. Both metals are squares reaching m1 from the origin, and the cut
// always spans -0.1 to 0.1 in x, so a case can shift or stretch the cut in y alone. Empty flags
// make a via that is not a default.
std::string via(const char *name, const char *flags, double m1, double cut_y1, double cut_y2) {
  char text[512];
  snprintf(text, sizeof text,
           "VIA %s m1 m2 %s GEOMETRY\n RECT m1 %g %g %g %g\n RECT cut12 -0.1 %g 0.1 %g\n"
           " RECT m2 %g %g %g %g\n",
           name, flags, -m1, -m1, m1, m1, cut_y1, cut_y2, -m1, -m1, m1, m1);
  return text;
}

}  // namespace

TEST(Techno, Nangate45Summary) {
  load(std::string(TEST_DATA_DIR) + "/nangate45/nangate45.par");
  std::string heard;
  // The first argument is the size of the record to build; the second turns the via warnings into
  // errors, as ViaChecks shows. Clean rules must give no message under either.
  heard = ztest::captured([] { ICtechno_init(sizeof(TechSummary), 1); });
  ASSERT_NE(techG, nullptr);
  EXPECT_EQ(heard, "");
  const TechSummary &t = *techG;
  EXPECT_EQ(t.num_routing, 10);
  // Ten metals, nine cuts, poly, active and OVERLAP.
  EXPECT_EQ(t.num_layers, 22);
  EXPECT_EQ(t.num_horizontal, 5);
  EXPECT_EQ(t.num_vertical, 5);
  EXPECT_EQ(t.probe_step, 1.0);
  EXPECT_EQ(t.mgrid, 1.0);  // the grid is the internal unit
  EXPECT_EQ(t.min_area, nullptr);
  // metal1..metal10 are layer ids 3, 5, .. 21; via1..via9 4, 6, .. 20.
  for (int i = 1; i <= 10; i++) {
    SCOPED_TRACE(i);
    // Indices follow the routing order, not the layer ids: metal4 has id 9 and index 4.
    EXPECT_EQ(t.layer_of_index[i], 2 * i + 1);
    EXPECT_EQ(t.index_of_layer[2 * i + 1], i);
    EXPECT_EQ(t.direction[i], i % 2 ? 1 : 2);
    // Positions count within one direction: metal3 is the second horizontal layer and metal4 the
    // second vertical one, (4 + 1) / 2 = 2.
    EXPECT_EQ(i % 2 ? t.hori_pos[i] : t.vert_pos[i], (i + 1) / 2);
  }
  // Cut layers are numbered after the ten routing layers: via1, id 4, gets index 11, and via9, id
  // 20, gets 19.
  for (int c = 1; c <= 9; c++) EXPECT_EQ(t.index_of_layer[2 * c + 2], 10 + c);
  EXPECT_EQ(t.index_of_layer[1], 20);   // poly
  EXPECT_EQ(t.index_of_layer[2], 21);   // active
  EXPECT_EQ(t.index_of_layer[22], 22);  // OVERLAP
  // Values in grid units of 0.005 micron.
  struct Row {
    int index;
    double width, spacing, pitch;
  } rows[] = {{1, 14, 13, 28}, {2, 14, 14, 38}, {4, 28, 28, 56}, {10, 160, 160, 320}};
  // The pitch is checked on its own because it need not be width plus spacing: metal1 has 14 + 13
  // = 27 but a pitch of 28. Halves keep their fraction, so its half spacing is 6.5.
  for (const Row &r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(t.width[r.index], r.width);
    EXPECT_EQ(t.width2[r.index], r.width);
    EXPECT_EQ(t.half_width[r.index], r.width / 2);
    EXPECT_EQ(t.spacing[r.index], r.spacing);
    EXPECT_EQ(t.half_spacing[r.index], r.spacing / 2);
    EXPECT_EQ(t.pitch[r.index], r.pitch);
  }
  // The last default via of metal1/metal2 (via1_8) spans 0.14 x 0.07.
  EXPECT_EQ(t.up_via[1], 28);
  EXPECT_EQ(t.down_via[2], 28);
  // Half the via size: 0.14 / 0.005 = 28 grid units, halved to 14.
  EXPECT_EQ(ICtechno_via_w2(1, 2), 14);
  // The cut of a layer pair is found in either order, and it is the summary index 11, not the
  // layer id 4.
  EXPECT_EQ(t.pair_cut[1][2], 11);
  EXPECT_EQ(t.pair_cut[2][1], 11);
  EXPECT_EQ(t.cut_via_count[11], 9);
  // Lists here start at 1; entry 0 is not the first via.
  EXPECT_STREQ(t.cut_vias[11][1]->name, "via1_4");
  EXPECT_EQ(t.vias[1]->lower_index, 1);
  EXPECT_EQ(t.vias[1]->upper_index, 2);
  EXPECT_EQ(t.vias[1]->flags & TECHVIA_NOT_DEFAULT, 0);
  // via1_4: metal1 -0.035 -0.07 0.035 0.07 around the cut -0.035 .. 0.035.
  EXPECT_EQ(t.vias[1]->lower_enclosure.y1, -7);
  EXPECT_EQ(t.vias[1]->lower_enclosure.x2, 0);
  ICtechno_free();
}

// A program's own record behind the common fields.
struct ProgramTech : TechSummary {
  double extra[4];
};

TEST(Techno, IndicesDirectionsAndRecordSize) {
  load_text(std::string(kLayers) +
            "LAYER m3 0 0 ORTHOGONAL METAL\nLAYER m4 0 0 MINIMAL METAL\nLAYER m5 0 0 none METAL\n" +
            via("v12", "DEFAULT", 0.25, -0.1, 0.1));
  // Passing the size of the larger record is what makes the cast to ProgramTech below valid.
  ztest::captured([] { ICtechno_init(sizeof(ProgramTech), 0); });
  ASSERT_NE(techG, nullptr);
  EXPECT_EQ(static_cast<ProgramTech *>(techG)->extra[3], 0.0);  // cleared behind the common part
  const TechSummary &t = *techG;
  // m1 m2 m3 m4 m5 are 1..5, cut12 6, nwell 7.
  int index[] = {0, 1, 6, 2, 7, 3, 4, 5};
  for (int id = 1; id <= 7; id++) EXPECT_EQ(t.index_of_layer[id], index[id]) << id;
  // By routing index: 1 is horizontal, 2 vertical, 3 both and 0 none. MINIMAL is taken as
  // vertical.
  int direction[] = {0, 1, 2, 3, 2, 0};
  for (int i = 1; i <= 5; i++) EXPECT_EQ(t.direction[i], direction[i]) << i;
  // The orthogonal m3 stands in both lists and m5 in neither, so 2 and 3 also add up to five
  // layers.
  ASSERT_EQ(t.num_horizontal, 2);
  EXPECT_EQ(t.hori_list[1], 1);
  EXPECT_EQ(t.hori_list[2], 3);
  ASSERT_EQ(t.num_vertical, 3);
  EXPECT_EQ(t.vert_list[1], 2);
  EXPECT_EQ(t.vert_list[2], 3);
  EXPECT_EQ(t.vert_list[3], 4);
  // Position 0 means that the layer is not in the list, which is why positions start at 1.
  EXPECT_EQ(t.vert_pos[5], 0);
  EXPECT_EQ(t.hori_pos[5], 0);
  ICtechno_free();
}

// The size comes from the default via whatever the order of statements: a half size of 0.25 gives
// 2 * 0.25 * 1000 = 500, while the non-default via would give 400.
TEST(Techno, ViaSizesFollowTheDefaultVia) {
  struct Case {
    const char *name;
    std::string vias;
    double size;
  } cases[] = {
      {"non-default first", via("a", "", 0.2, -0.1, 0.1) + via("b", "DEFAULT", 0.25, -0.1, 0.1), 500},
      {"default first", via("b", "DEFAULT", 0.25, -0.1, 0.1) + via("a", "", 0.2, -0.1, 0.1), 500},
      {"two defaults: the later", via("b", "DEFAULT", 0.25, -0.1, 0.1) + via("c", "DEFAULT", 0.3, -0.1, 0.1),
       600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    load_text(std::string(kLayers) + c.vias);
    ztest::captured([] { ICtechno_init(sizeof(TechSummary), 0); });
    EXPECT_EQ(techG->up_via[1], c.size);
    EXPECT_EQ(techG->down_via[2], c.size);
    EXPECT_EQ(ICtechno_via_w2(1, 2), c.size / 2);
    EXPECT_EQ(ICtechno_via_w2(2, 1), c.size / 2);
    // For a layer paired with itself the answer is never below half the wire width, here 100.
    EXPECT_GE(ICtechno_max_via_w2(1, 1), techG->half_width[1]);
  }
  // The non-default via is marked.
  EXPECT_EQ(techG->vias[1]->flags, 0);
  ICtechno_free();
}

// Each case changes one thing about a via. The shifted cut is centred at y 0.1 but still at x 0,
// so the x message must stay away. The long cut reaches 0.2 where m1 ends at 0.15. The narrow
// metal is 0.1 wide against a WIDTH of 0.2.
TEST(Techno, ViaChecks) {
  struct Case {
    const char *name;
    std::string via;
    int fatal;
    const char *expect;  // expected in the messages, null: no messages
    const char *absent;
  } cases[] = {
      {"centred", via("v", "DEFAULT", 0.25, -0.1, 0.1), 0, nullptr, nullptr},
      {"shifted in y", via("v", "DEFAULT", 0.25, 0.0, 0.2), 0, "around the y-center", "x-center"},
      {"cut beyond m1, warning", via("v", "DEFAULT", 0.15, -0.2, 0.2), 0,
       "WARNING[tech_check_via_properties]:Cut layer:cut12 of via:v exceeds routing layer:m1", nullptr},
      {"cut beyond m1, error", via("v", "DEFAULT", 0.15, -0.2, 0.2), 1,
       "ERROR[tech_check_via_properties]:Cut layer:cut12 of via:v exceeds routing layer:m1", nullptr},
      {"narrower than the width", via("v", "DEFAULT", 0.05, -0.05, 0.05), 0,
       "violates minimum width of routing layer", nullptr},
      {"no cut", "VIA v m1 m2 DEFAULT GEOMETRY\n RECT m1 -0.2 -0.2 0.2 0.2\n", 0,
       "Fatal via configuration error for via:v No cut layer specified.", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    load_text(std::string(kLayers) + c.via);
    int fatal = c.fatal;
    std::string heard = ztest::captured([&] { ICtechno_init(sizeof(TechSummary), fatal); });
    if (!c.expect) {
      EXPECT_EQ(heard, "");
    } else {
      // A substring match, as one via can break several checks at once; the narrow one is also
      // narrower than its cut in x.
      EXPECT_NE(heard.find(c.expect), std::string::npos) << heard;
    }
    if (c.absent) {
      EXPECT_EQ(heard.find(c.absent), std::string::npos) << heard;
    }
  }
  EXPECT_EQ(techG->up_via[1], 0.0);  // the via without a cut gets no size
  ICtechno_free();
}

TEST(Techno, ForbiddenZonesAndNoVias) {
  // No VIA statement follows the two routing layers, which causes the warning expected below.
  load_text(std::string(kLayers) + "FORBIDDEN_ZONES m2 m1 (0.1 0.2) (0.5 0.9)\n");
  std::string heard = ztest::captured([] { ICtechno_init(sizeof(TechSummary), 0); });
  EXPECT_NE(heard.find("WARNING[ICtechno_init]:No vias found and number of routing layers > 1."),
            std::string::npos)
      << heard;
  ASSERT_NE(techG->zones, nullptr);
  // Zones hang on the higher routing index of the pair, with the lower one stored inside; entry 1
  // therefore stays empty.
  TechZone *zone = techG->zones[2];
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->lower_index, 1);
  // The largest upper end of the spans, 0.9 * 1000.
  EXPECT_EQ(zone->max_upper, 900);
  EXPECT_EQ(zone->next, nullptr);
  EXPECT_EQ(techG->zones[1], nullptr);
  ICtechno_free();
}
