// Routing constraints of the constraints file: prerouting into the routing
// store through the default callbacks (areas named after the file), the
// echo of prerouting and global routes, and routing-file objects read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "constraints.h"
#include "test_yrouting_testkit.h"
#include "timing.h"
#include "ycons_testkit.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Runs ICreadcons over copies of one fixture and checks what comes out on three sides: the routing
// store, the echo text and the callbacks. The store hangs off YroutingG, a chain of areas; an
// area's nets array leads to chains of groups, and a group leads to its chain of objects. With
// flags CONS_APPLY the default callbacks fill that store, with flags 0 it stays empty. The store
// and the scale are process-wide, so the fixture sets and clears them around each test. The g_
// functions append to this shared list, which must be cleared before a read whose calls are
// compared.
std::vector<std::string> callsS;

// The callers pass two or four numbers, but all four go to snprintf; arguments beyond the format's
// conversions are ignored, so "point %g %g" is fine with c and d left at 0. %g prints 1000 as
// "1000" but keeps six digits, so a million would read "1e+06".
std::string fmt(const char *format, double a = 0, double b = 0, double c = 0, double d = 0) {
  char text[128];
  snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}
// A std::string must not be built from a null pointer; the placeholder also lets the expected list
// show a name that was not given.
std::string str(const char *s) { return s ? s : "(null)"; }

// push_back returns nothing, so the comma expression records the call and then yields the 0 that
// the callback returns.
int g_net(void *, const char *n) { return callsS.push_back("net " + str(n)), 0; }
int g_group(void *, int g) { return callsS.push_back("group " + std::to_string(g)), 0; }
// A pin of two words arrives with a null third name: (u1 Z) is recorded as "pin u1 Z (null)", (u2
// A B) as "pin u2 A B".
int g_pin(void *, const char *a, const char *b, const char *c) {
  return callsS.push_back("pin " + str(a) + " " + str(b) + " " + str(c)), 0;
}
// Coordinates arrive already scaled: the file's (10 20) is recorded as "point 1000 2000".
int g_point(void *, double x, double y) { return callsS.push_back(fmt("point %g %g", x, y)), 0; }
int g_area(void *, double a, double b, double c, double d) {
  return callsS.push_back(fmt("area %g %g %g %g", a, b, c, d)), 0;
}
int g_layer(void *, const char *l) { return callsS.push_back("layer " + str(l)), 0; }
int g_row(void *, int r) { return callsS.push_back("row " + std::to_string(r)), 0; }
int g_side(void *, const char *s) { return callsS.push_back("side " + str(s)), 0; }
// Comes once per route object, while g_done comes once after the last object of the net.
int g_end(void *) { return callsS.push_back("end"), 0; }
int g_done(void *) { return callsS.push_back("done"), 0; }

class ConsRouteTest : public routingtest::RoutingTest {
 protected:
  void SetUp() override {
    RoutingTest::SetUp();
    Yscale_set(100, -1);  // user units to internal units: times 100
  }
  void TearDown() override {
    // The reader's state and the scale outlive the test object; a scale left at 100 would multiply
    // the coordinates of later tests in this process.
    ICreadcons_free();
    Yscale_set(1.0, 0);
    RoutingTest::TearDown();
  }

  // The fixture copied to the temporary directory under this name.
  std::string copy(const std::string &name) {
    // The name may hold a directory part, but the directory must exist by then; the name also
    // decides which area the read goes to.
    std::string path = dir_.file(name);
    ztest::write_file(path, ztest::read_file(std::string(TEST_DATA_DIR) + "/cons/route_chip.con"));
    return path;
  }
  // Reads under the default callbacks; answers the echo after its banner.
  std::string read(const std::string &path, int flags = CONS_APPLY, unsigned echomask = 0) {
    // Set again on each read, so that callbacks installed by another test do not receive the
    // statements.
    ICreadcons_defaults(nullptr);
    std::string out_path = dir_.file("echo.out");
    // Without an echo mask no file is opened, the reader gets a null stream and the answer is an
    // empty string.
    FILE *out = echomask ? fopen(out_path.c_str(), "w") : nullptr;
    // An EXPECT rather than an ASSERT: after a failure the function still closes the file and
    // returns a string, which an ASSERT could not do here.
    EXPECT_EQ(ICreadcons(path.c_str(), flags, CONS_ALL_KINDS, out, echomask), 0) << heard();
    if (!out) return "";
    fclose(out);
    std::string all = ztest::read_file(out_path);
    // Cuts up to the first newline. If there is none, npos + 1 wraps to 0 and the whole text is
    // returned.
    return all.substr(all.find('\n') + 1);
  }
  // Number and fixed flag together pick the group: GROUP 2 FIXED_ROUTING is (2, 1), plain ROUTING
  // is (0, 0). Answers null if there is no area or no such group.
  static RoutingGroup *group_of(const char *net, int number, int fixed) {
    if (!YroutingG) return nullptr;
    // Searches the front area alone. That is the one just read, because a read leaves its area at
    // the head of the chain.
    for (RoutingGroup *g = YroutingG->nets[SAtime_net_index(net)]; g; g = g->next)
      if (g->group == number && g->fixed == static_cast<unsigned>(fixed)) return g;
    return nullptr;
  }
  ztest::TempDir dir_;
};

TEST_F(ConsRouteTest, AreaIndexFromTheFileName) {
  // Needed before the last case, whose copy is written into this directory.
  ASSERT_EQ(mkdir(dir_.file("my_dir.d").c_str(), 0755), 0);
  struct Case {
    const char *file, *area;
    int index;
  };
  // The index comes from what follows the underscore: top gives -1, pads in capitals -4, both 3
  // and R3 give 3, x gives -2, and a name without an underscore gives 0.
  const Case cases[] = {
      {"chip_top.con", "chip_top", -1}, {"chip_3.con", "chip_3", 3},
      {"chip.con", "chip", 0},          {"chip_x.con", "chip_x", -2},
      {"chip_R3.con", "chip_R3", 3},    {"CHIP_PADS.con", "CHIP_PADS", -4},
      {"my_dir.d/chip", "chip", 0},     // the directory does not count
  };
  for (const Case &c : cases) {
    read(copy(c.file));
    ASSERT_NE(YroutingG, nullptr);
    EXPECT_STREQ(YroutingG->name, c.area) << c.file;
    EXPECT_EQ(YroutingG->mode, c.index) << c.file;
    // Both ROUTING keywords of the file went to the one area.
    EXPECT_EQ(YroutingG->next, nullptr) << c.file;
    EXPECT_NE(group_of("n1", 0, 0), nullptr) << c.file;
    // Leaves an empty store for the next case; otherwise the old area would still be chained
    // behind the new one and the check of next would fail.
    Yrouting_delete_areas(nullptr);
  }
}

TEST_F(ConsRouteTest, ReadingAFileAgainFindsItsArea) {
  read(copy("chip_top.con"));
  // Kept to compare identity: the third read must find this very area, not make a second one of
  // the same name.
  RoutingArea *top = YroutingG;
  read(copy("chip_pads.con"));
  EXPECT_NE(YroutingG, top);
  // Uses the path of the first copy, so the area name is the same; the area moves back to the
  // front, ahead of chip_pads.
  read(dir_.file("chip_top.con"));
  EXPECT_EQ(YroutingG, top);
  ASSERT_NE(top->next, nullptr);
  EXPECT_STREQ(top->next->name, "chip_pads");
  EXPECT_EQ(top->next->next, nullptr);
  int objects = 0;
  // The fixture stores seven objects for n1, so two reads give 14.
  for (RoutingObject *o = group_of("n1", 0, 0)->objects; o; o = o->next) ++objects;
  EXPECT_EQ(objects, 14);  // both reads went into the one group
}

TEST_F(ConsRouteTest, PreroutingIntoTheStore) {
  read(copy("chip.con"));
  // The unknown layer gives a message, yet read() still expects the result 0.
  EXPECT_THAT(heard(), HasSubstr("Layer bogus not defined"));
  RoutingGroup *n1 = group_of("n1", 0, 0);
  ASSERT_NE(n1, nullptr);
  // A RECT without a layer takes the last good one, or none after a bad
  // one; "*" repeats the last point's coordinate; ARRAY 1 0 is one via.
  EXPECT_EQ(objects(n1),
            "\tRECT m1 ( 0 0 ) ( 10 20 )\n"
            "\tRECT m1 ( 5 5 ) ( 6 6 )\n"
            "\tCLF m2 - WIDTH 0 ( 100 50 ) ( * 200 ) ( 300 * )\n"
            "\tCLF m1 + ( 0 0 ) ( 10 * )\n"
            "\tVIA via12 ( 10 0 )\n"
            "\tVIA via12 ( 10 0 ) ARRAY 2 3 ORIENT 4\n"
            "\tVIA via12 ( 20 0 ) ORIENT 2\n");
  // The third object is the first wire. Its points count from 1, so index 2 is ( * 200 ): x
  // repeats 100 and becomes 10000, y becomes 20000.
  const RoutingObject *wire = n1->objects->next->next;
  EXPECT_EQ(wire->wire.x[2], 10000.0);
  EXPECT_EQ(wire->wire.y[2], 20000.0);
  // An explicit WIDTH 0 stays 0, while the next wire, which has no WIDTH, holds -1; the two must
  // stay distinguishable.
  EXPECT_EQ(wire->wire.width, 0.0);
  EXPECT_EQ(wire->next->wire.width, -1.0);

  RoutingGroup *n2 = group_of("n2", 2, 1);
  ASSERT_NE(n2, nullptr);
  EXPECT_EQ(n2->objects->flags, YROUTING_FEED);
  EXPECT_EQ(n2->objects->next->flags, YROUTING_KEEPOUT | YROUTING_FLEXIBLE);
  EXPECT_TRUE(ICreadcons_present(CONS_ROUTING, -1));
}

TEST_F(ConsRouteTest, EchoOfPreroutingAndGlobalRoutes) {
  // Flags 0 turn applying off although read() passes all kinds. The echo shows the file as read:
  // the bogus layer, the missing layers and ARRAY 1 0 remain, but "*" is already replaced, so the
  // last point reads ( 300 200 ).
  std::string echo = read(copy("chip.con"), 0, CONS_NET | CONS_ROUTING | CONS_GROUTING);
  EXPECT_EQ(YroutingG, nullptr);  // nothing applied
  EXPECT_EQ(echo,
            "NET n1 ROUTING\n"
            "\tRECT m1 ( 0 0 ) ( 10 20 )\n"
            "\tRECT ( 5 5 ) ( 6 6 )\n"
            "\tRECT bogus ( 1 1 ) ( 2 2 )\n"
            "\tRECT ( 7 7 ) ( 8 8 )\n"
            "\tWIRE m2 -  WIDTH 0 ( 100 50 ) ( 100 200 ) ( 300 200 )\n"
            "\tWIRE m1 +   ( 0 0 ) ( 10 0 )\n"
            "\tVIA via12 ( 10 0 ) ARRAY 1 0\n"
            "\tVIA via12 ( 10 0 ) ARRAY 2 3 ORIENT 4\n"
            "\tVIA via12 ( 20 0 ) ORIENT 2\n"
            "NET n2 GROUP 2 FIXED_ROUTING\n"
            "\tRECT m1 FEED ( 0 0 ) ( 4 4 )\n"
            "\tRECT m1 FLEXIBLE KEEPOUT ( 0 0 ) ( 4 4 )\n"
            "NET n2 GLOBAL_ROUTING n2\n"
            " 1 (u1 Z) (10 20) LAYER m1 ROW 3 SIDE left\n"
            " 2 (u2 A B) (0 0 10 10)\n");
}

TEST_F(ConsRouteTest, GlobalRoutesAreAlwaysReported) {
  ConsReaderCallbacks *cb = ICreadcons_callback_funcs(1);
  cb->groute_net = g_net;
  cb->groute_group = g_group;
  cb->groute_pin = g_pin;
  cb->groute_point = g_point;
  cb->groute_area = g_area;
  cb->groute_layer = g_layer;
  cb->groute_row = g_row;
  cb->groute_side = g_side;
  cb->groute_object_end = g_end;
  cb->groute_end = g_done;
  callsS.clear();
  // Both flags and kinds are 0, yet the global route callbacks are called. The temporary path
  // string lives until the call has returned.
  EXPECT_EQ(ICreadcons(copy("chip.con").c_str(), 0, 0, nullptr, 0), 0);
  EXPECT_THAT(callsS, ElementsAre("net n2", "group 1", "pin u1 Z (null)", "point 1000 2000", "layer m1",
                                  "row 3", "side left", "end", "group 2", "pin u2 A B",
                                  "area 0 0 1000 1000", "end", "done"));
}

// What the routing file writes of a group, feed and keepout rectangles
// included, reads back as the same objects.
TEST_F(ConsRouteTest, RoutingFileObjectsReadBack) {
  Yrouting_init("chip", 0, 0);
  // The wire and via calls below name no group; their objects land in this one, so it must be
  // opened first.
  RoutingGroup *group = Yrouting_net_group("n2", 0, 0);
  Yrouting_wire_feed_rect(Yrouting_wire_init("m1", YROUTING_RECT), 0, 0, 400, 400);
  Yrouting_wire_keepout(Yrouting_wire_init("m2", YROUTING_RECT), 0, 0, 1000, 500);
  Yrouting_wire_rect(Yrouting_wire_init("m1", YROUTING_RECT | YROUTING_FLEXIBLE), 0, 0, 100, 100);
  Yrouting_object()->flags |= YROUTING_FLEXIBLE;
  RoutingObject *w = Yrouting_wire_init("m2", YROUTING_WIRE | YROUTING_FEED);
  // The first element names the pair type; the bare braces after it are converted to it.
  for (auto [x, y] : {std::pair{0, 0}, {0, 1000}, {2000, 1000}}) Yrouting_wire_pt(w, x, y, 3);
  Yrouting_wire_width(w, 600);
  Yrouting_via_array("via12", 100, 200, 4, 2, 3);
  // Taken as text now, because the group does not survive the deletion of the areas below.
  // Internal 400 is written as 4.
  const std::string first = objects(group);
  EXPECT_THAT(first, HasSubstr("\tRECT m1 FEED ( 0 0 ) ( 4 4 )\n"));
  EXPECT_THAT(first, HasSubstr("\tRECT m2 KEEPOUT ( 0 0 ) ( 10 5 )\n"));

  std::string path = dir_.file("round.con");
  // objects() gives the object lines alone, so the NET head is added to make a readable statement.
  ztest::write_file(path, "NET n2 ROUTING\n" + first);
  // The comparison then sees objects that came from the file and not those built above.
  Yrouting_delete_areas(nullptr);
  read(path);
  ASSERT_STREQ(YroutingG->name, "round");
  EXPECT_EQ(objects(group_of("n2", 0, 0)), first);
}

// The prerouting the constraints writer makes of the fixture reads back to
// the same text, feed and keepout rectangles included; global routes are
// not its part.
TEST_F(ConsRouteTest, WrittenPreroutingReadsBackTheSame) {
  // With an input path this run does the child's half: read, write, and return before round_trip
  // would start children of its own.
  if (const char *in = constest::child_input()) {
    read(in);
    constest::child_write();
    return;
  }
  // r.text is what was written after reading the fixture, r.again what was written after reading
  // r.text.
  constest::RoundTrip r = constest::round_trip(copy("chip.con"), dir_);
  ASSERT_EQ(r.first.status, 0) << r.first.out;
  EXPECT_EQ(r.text,
            "NET n1 ROUTING\n"
            "  RECT m1 (0 0) (10 20)\n"
            "  RECT m1 (5 5) (6 6)\n"
            "  CLF m2 - WIDTH 0 (100 50) (100 200) (300 200)\n"
            "  CLF m1 + (0 0) (10 0)\n"
            "  VIA via12 (10 0)\n"
            "  VIA via12 (10 0) ARRAY 2 3 ORIENT 4\n"
            "  VIA via12 (20 0) ORIENT 2\n"
            "NET n2 GROUP 2 FIXED_ROUTING\n"
            "  RECT m1 FEED (0 0) (4 4)\n"
            "  RECT m1 FLEXIBLE KEEPOUT (0 0) (4 4)\n");
  ASSERT_EQ(r.second.status, 0) << r.second.out;
  EXPECT_EQ(r.again, r.text);
}

TEST_F(ConsRouteTest, ManyObjectsKeepTheNetName) {
  // Past 200 strings the lexer's table is emptied after an object; the
  // NET statement's later options still need its name.
  std::string text = "NET n1 ROUTING\n";
  for (int i = 0; i < 250; ++i) text += "\tRECT m1 ( 0 0 ) ( 1 1 )\n";
  // Continues the same NET statement without repeating the name, after 250 objects have taken the
  // lexer past its limit.
  text += " FIXED_ROUTING\n\tRECT m1 ( 0 0 ) ( 2 2 )\n";
  std::string path = dir_.file("many.con");
  ztest::write_file(path, text);
  read(path);
  EXPECT_THAT(heard(), Not(HasSubstr("bad net")));
  // The single RECT after FIXED_ROUTING must be alone in the fixed group of n1; the 250 before it
  // belong to the group that is not fixed.
  RoutingGroup *fixed = group_of("n1", 0, 1);
  ASSERT_NE(fixed, nullptr);
  ASSERT_NE(fixed->objects, nullptr);
  EXPECT_EQ(fixed->objects->next, nullptr);
}

}  // namespace
