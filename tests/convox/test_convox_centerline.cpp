// Routing drawn as rectangles turned back into centerline wires
// (icrouting convert_centerline), judged from outside: a small fixture on
// gcd's technology read back through the routing file, and gcd's and a
// qrouter routing's wires entered as rectangles, converted and written as
// DEF, against the routed DEF by KLayout's per-layer XOR.
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "convox_steps.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class Centerline : public ConvoxSteps {
 protected:
  std::string lef_dir = std::string(TEST_DATA_DIR) + "/nangate45/";
  std::string tech = lef_dir + "Nangate45_tech.lef", cells = lef_dir + "Nangate45_stdcell.lef";

  // gcd with no routing at all, and gcd with its regular wiring only.
  void write_gcd() {
    std::string gcd = ztest::read_file(lef_dir + "gcd_nangate45.def");
    std::regex routed(R"(\+ ROUTED[^;]*;)");
    ztest::write_file(dir.file("unrouted.def"), std::regex_replace(gcd, routed, ";"));
    size_t a = gcd.find("SPECIALNETS"), b = gcd.find("END SPECIALNETS");
    ztest::write_file(dir.file("regular.def"),
                      gcd.substr(0, a) + std::regex_replace(gcd.substr(a, b - a), routed, ";") + gcd.substr(b));
  }

  // The wiring of a routed DEF as routing commands (tests/tools/def_wire_rects.py).
  void write_rects(const std::string &lefs, const std::string &def) {
    auto r = ztest::run({ztest::installed("python3"), std::string(TEST_SOURCE_DIR) + "/tools/def_wire_rects.py", "--lef",
                         lefs, "--def", def});
    ASSERT_EQ(r.status, 0) << r.err;
    ztest::write_file(dir.file("rects.tcl"), r.out);
  }

  // KLayout's per-layer XOR of two DEFs of 2000 units to the micron, read
  // in that unit: layer -> XOR area (square microns).
  std::map<std::string, double> xor_areas(const std::string &lefs, const std::string &a, const std::string &b) {
    auto k = ztest::run({ztest::installed("klayout"), "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/layer_xor.rb",
                         "-rd", "lef=" + lefs, "-rd", "a=" + a, "-rd", "b=" + b, "-rd", "dbu=0.0005"},
                        {}, dir.path());
    EXPECT_EQ(k.status, 0) << k.err;
    std::map<std::string, double> out;
    std::istringstream in(k.out);
    std::string word, layer;
    double area_a, area_b, x;
    while (in >> word >> layer >> area_a >> area_b >> x)
      if (word == "xor") out[layer] = x;
    return out;
  }
};

// A fixture on gcd's technology: an L of two rectangles becomes one
// three-point wire on the rectangles' middle (the shrink in plane units:
// in internal units it leaves strips two units wide, converted as wide
// tiles into wires a unit too long at each end); a crossing becomes three
// wires; a rectangle on a cut layer stays (it used to vanish); a net of vias
// alone keeps its via and gets no wire.  Every wire is extended and of the
// layer's width ("CLF layer +" without a WIDTH), on the grid.  Metal wider
// than the layer's wire, a band of two pieces side by side and a square,
// becomes a wire of its own width whose ends reach half the layer's width
// past its points, as far as the metal (it used to become a wire of the
// layer's width, losing the rest).  Wires come lowest strip first, and of
// strips with one bottom the one enumerated later first.
TEST_F(Centerline, RectanglesBecomeCenterlineWires) {
  write_gcd();
  auto out = run_steps({{"icread_lef " + tech + "; icread_lef " + cells + "; icread_def -exact_pads_only unrouted.def", 0},
                        {"icrouting addrect net87 metal2 {18.08 6.37 18.15 6.545}", 0},
                        {"icrouting addrect net87 metal2 {18.08 6.475 18.18 6.545}", 0},
                        {"icrouting addrect net87 via1 {18.08 6.475 18.18 6.545}", 0},
                        {"icrouting addrect net88 metal3 {10 20 11 20.07}", 0},
                        {"icrouting addrect net88 metal3 {10.465 19.5 10.535 20.5}", 0},
                        {"icrouting addvia _000_ via1_7 {26.885 27.79}", 0},
                        {"icrouting addrect net86 metal3 {10 20 11 20.07}", 0},
                        {"icrouting addrect net86 metal3 {10 20.05 11 20.12}", 0},
                        {"icrouting addrect net86 metal2 {30 30 30.2 30.2}", 0},
                        {"icrouting addrect net90 metal2 {20 20 20.07 21}", 0},
                        {"icrouting addrect net90 metal2 {22 20 22.07 21}", 0},
                        {"icrouting addrect net90 metal2 {21 20 21.07 21}", 0},
                        {"icrouting addrect net90 metal2 {24 19.5 24.07 21}", 0},
                        {"icrouting convert_centerline", 0, ""},
                        {"icwrite_routing after.rte", 0}},
                       "gcd");
  EXPECT_THAT(out[14].text, Not(HasSubstr("ERROR")));
  std::string rte = file("after.rte");
  EXPECT_THAT(rte, HasSubstr(" - net87\n      ( rebuffer34 Z ) ( _589_ A1 ) ( _580_ B1 ) ( _594_ A1 ) ( _600_ B1 ) "
                             "( _605_ A1 ) \n  + FIXED\n\tRECT via1 ( 18080 6475 ) ( 18180 6545 )\n"
                             "\tCLF metal2 + ( 18145 6510 ) ( 18115 * ) ( * 6405 )\n ;\n"));
  // The crossing: the vertical wire's two halves and the horizontal one,
  // each reaching the crossing's middle.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(rte, m, std::regex(R"( - net88\n[^\n]*\n  \+ FIXED\n((\t[^\n]*\n)*) ;)")));
  std::string wires = m[1];
  for (const char *w : {"\tCLF metal3 + ( 10500 19535 ) ( * 20035 )\n", "\tCLF metal3 + ( 10035 20035 ) ( 10965 * )\n",
                        "\tCLF metal3 + ( 10500 20035 ) ( * 20465 )\n"})
    EXPECT_THAT(wires, HasSubstr(w)) << wires;
  EXPECT_EQ(std::count(wires.begin(), wires.end(), '\n'), 3) << wires;
  EXPECT_THAT(rte, HasSubstr("  + FIXED\n\tCLF metal2 - WIDTH 200 ( 30100 30035 35 ) ( * 30165 35 )\n"
                             "\tCLF metal3 - WIDTH 120 ( 10035 20060 35 ) ( 10965 * 35 )\n ;\n"));
  // The lowest strip first; of strips with one bottom the one met later
  // (further right) first.
  EXPECT_THAT(rte, HasSubstr("  + FIXED\n\tCLF metal2 + ( 24035 19535 ) ( * 20965 )\n"
                             "\tCLF metal2 + ( 22035 20035 ) ( * 20965 )\n\tCLF metal2 + ( 21035 20035 ) ( * 20965 )\n"
                             "\tCLF metal2 + ( 20035 20035 ) ( * 20965 )\n ;\n"));
  EXPECT_THAT(rte, HasSubstr(" - _000_\n      ( _504_ ZN ) ( _672_ D ) \n  + FIXED\n\tVIA via1_7 ( 26885 27790 )\n ;\n"));
}

// gcd's regular wires entered as rectangles come back as centerlines whose
// metal, as KLayout reads the DEF written, is gcd's own on every layer.
TEST_F(Centerline, GcdRectanglesGoBackToItsWires) {
  if (ztest::installed("klayout").empty()) GTEST_SKIP() << "no klayout";
  write_gcd();
  write_rects(tech, lef_dir + "gcd_nangate45.def");
  auto out = run_steps({{"icread_lef " + tech + "; icread_lef " + cells + "; icread_def -exact_pads_only unrouted.def", 0},
                        {"source rects.tcl", 0},
                        {"icrouting convert_centerline", 0},
                        {"icwrite_def -routing -units 2000 centerline.def", 0}},
                       "gcd");
  EXPECT_THAT(out[2].text, Not(HasSubstr("Gridding problem")));
  EXPECT_THAT(out[2].text, Not(HasSubstr("ERROR")));
  auto x = xor_areas(tech + "," + cells, "regular.def", "centerline.def");
  for (const char *layer : {"metal1", "metal2", "metal3", "metal4", "metal5", "metal6", "via1", "via2", "via3"}) {
    ASSERT_TRUE(x.count(layer)) << layer;
    EXPECT_EQ(x[layer], 0.0) << layer;
  }
}

// The same for gcd routed afresh by qrouter on four metals: its regular
// wiring (its stubs are special wires, left out) converted back gives
// qrouter's metal on every layer.  On metal1 qrouter laid a few pieces
// closer than a wire's width beside each other; the band they make becomes
// one wire of its own width (it lost 0.006 square microns as a wire of the
// layer's width).  Written as a DSN wiring file and read back, the wires
// give the same metal.
TEST_F(Centerline, QrouterRoutingGoesBackToItsWires) {
  if (ztest::installed("klayout").empty() || ztest::installed("qrouter").empty())
    GTEST_SKIP() << "no klayout or qrouter";
  std::string gcd = ztest::read_file(lef_dir + "gcd_nangate45.def");
  size_t a = gcd.find("SPECIALNETS"), b = gcd.find("END SPECIALNETS\n") + 16;
  ztest::write_file(dir.file("gcd.def"), std::regex_replace(gcd.substr(0, a) + gcd.substr(b), std::regex(R"(\+ ROUTED[^;]*;)"), ";"));
  // Without the via-generation rules qrouter uses the library's fixed vias.
  ztest::write_file(dir.file("tech.lef"), std::regex_replace(ztest::read_file(tech),
                                                             std::regex("\nVIARULE (\\S+) GENERATE[\\s\\S]*?\nEND \\1\n"), "\n"));
  ztest::write_file(dir.file("route.cfg"), "lef tech.lef\nlef " + cells + "\nnum_layers 4\n");
  auto q = ztest::run({ztest::installed("qrouter"), "-nog", "-noc", "-c", "route.cfg", "-p", "VDD", "-g", "VSS", "gcd"}, {},
                      dir.path());
  std::string routed = file("gcd_route.def");
  ASSERT_NE(routed.find("+ ROUTED"), std::string::npos) << q.out << q.err;
  a = routed.find("SPECIALNETS"), b = routed.find("END SPECIALNETS\n");
  ztest::write_file(dir.file("regular.def"), a == std::string::npos ? routed : routed.substr(0, a) + routed.substr(b + 16));
  write_rects(dir.file("tech.lef"), dir.file("regular.def"));
  std::string read = "icread_lef tech.lef; icread_lef " + cells + "; icread_def -exact_pads_only gcd.def";
  auto out = run_steps({{read, 0},
                        {"source rects.tcl", 0},
                        {"icrouting convert_centerline", 0},
                        {"icwrite_def -routing -units 2000 centerline.def", 0},
                        {"icwrite_cct -routing -resolution 2000 centerline.w", 0}},
                       "gcd");
  EXPECT_THAT(out[2].text, Not(HasSubstr("ERROR")));
  // The wires, the band's too, keep their metal through a DSN wiring file.
  run_steps({{read, 0}, {"icread_cct centerline.w", 0}, {"icwrite_def -routing -units 2000 wiring.def", 0}}, "gcd");
  for (const char *def : {"centerline.def", "wiring.def"}) {
    auto x = xor_areas(dir.file("tech.lef") + "," + cells, "regular.def", def);
    for (const char *layer : {"metal1", "metal2", "metal3", "metal4", "via1", "via2", "via3"}) {
      ASSERT_TRUE(x.count(layer)) << def << " " << layer;
      EXPECT_EQ(x[layer], 0.0) << def << " " << layer;
    }
  }
}

}  // namespace
