// Magic cells and CIF through the translator: the flat tutorial cells of
// Magic read as .mag and as the CIF Magic writes of them, written as GDS2
// and compared by KLayout with Magic's own GDS2 of each cell; the label and
// boundary counts of one cell; the one-read scope of -noconvert; the tech
// word of a cell kept out of Tcl's reach; and the answers to broken cells.
#include <dirent.h>

#include <map>

#include "convox_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

bool peer_available(const char *program) { return system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

// The flat cells of the tutorial (those without use lines), by name.
std::vector<std::string> flat_cells() {
  std::vector<std::string> cells;
  std::string folder = data("magic");
  if (DIR *d = opendir(folder.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() < 5 || name.substr(name.size() - 4) != ".mag") continue;
      if (ztest::read_file(folder + "/" + name).find("\nuse ") != std::string::npos) continue;
      cells.push_back(name.substr(0, name.size() - 4));
    }
    closedir(d);
  }
  std::sort(cells.begin(), cells.end());
  return cells;
}

// Magic's CIF layers of its scmos style, on the GDS2 layers of its GDS2 output.
const char *const kCifLayers[][2] = {{"CWN", "42:1"}, {"CWP", "41:1"}, {"CMS", "51:1"}, {"CMF", "49:1"},
                                     {"CPG", "46:1"}, {"CAA", "43:1"}, {"CCP", "47:1"}, {"CSN", "45:1"},
                                     {"CSP", "44:1"}, {"CCA", "48:1"}, {"CVA", "50:1"}};

struct Xor {
  long count;
  double ours, magic;
};

}  // namespace

class ConvoxCifMagic : public ConvoxTest {
 protected:
  void copy_cell(const std::string &name) { ztest::run({"/bin/cp", data("magic/" + name), dir.file(name)}); }

  // Per cell and layer the XOR of ours (a file per cell: pattern with %s)
  // against Magic's <cell>.gds.
  std::map<std::string, std::map<std::string, Xor>> compare(const std::vector<std::string> &cells,
                                                           const std::string &pattern) {
    std::string list;
    for (const std::string &cell : cells) list += (list.empty() ? "" : ",") + cell;
    auto r = ztest::run({"/usr/bin/env", "klayout", "-b", "-r",
                         std::string(TEST_SOURCE_DIR) + "/convox/cif_magic/magic_compare.rb", "-rd", "ours=" + pattern,
                         "-rd", "cells=" + list},
                        {}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::map<std::string, Xor>> out;
    for (const std::string &line : lines_with(r.out, "xor ")) {
      char cell[64], layer[32];
      Xor x{};
      if (sscanf(line.c_str(), "xor %63s %31s %ld %lf %lf", cell, layer, &x.count, &x.ours, &x.magic) == 5)
        out[cell][layer] = x;
    }
    return out;
  }
};

// Every flat tutorial cell: Magic writes CIF and GDS2; the translator reads
// the .mag and, apart, Magic's CIF, and writes each as GDS2.  Metal1, metal2
// and polysilicon, which Magic's output writes as drawn, match exactly from
// the .mag; the CIF, which holds Magic's output itself, matches on every
// layer, and so does Magic's GDS2 read with icread_gds2 and written back.
// The areas of the other layers are printed.
TEST_F(ConvoxCifMagic, TutorialCellsMatchMagicsOwnStreams) {
  if (!peer_available("magic") || !peer_available("klayout")) GTEST_SKIP() << "magic or klayout is not installed";
  std::vector<std::string> cells = flat_cells();
  ASSERT_GE(cells.size(), 30u);
  std::string magic_script, mag_script = "", cif_define;
  for (const std::string &c : cells) {
    copy_cell(c + ".mag");
    magic_script += "load " + c + "\ncif write " + c + "\ngds write " + c + "\n";
    mag_script += "icread_magic -noconvert " + c + ".mag\n";
  }
  ztest::write_file(dir.file("magic.tcl"), magic_script + "quit -noprompt\n");
  auto m = ztest::run({"/usr/bin/env", "magic", "-dnull", "-noconsole", "-T", "scmos", "magic.tcl"}, {}, dir.path());
  ASSERT_TRUE(exists(cells[0] + ".gds")) << m.out << m.err;
  auto r = script(mag_script + "icwrite_gds2 -allstructs mag.gds\n", "cells");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const auto &l : kCifLayers) cif_define += std::string("icgds_define LAYER ") + l[1] + " " + l[0] + " ORTHOGONAL BASE\n";
  for (const std::string &c : cells) {
    auto read = script(cif_define + "icread_cif " + c + ".cif\nicwrite_gds2 -allstructs cif_" + c + ".gds\n", c);
    EXPECT_EQ(read.status, 0) << c << read.out << read.err;
    EXPECT_THAT(read.out + read.err, Not(HasSubstr("ERROR"))) << c;
    // Magic's own stream goes through icread_gds2 and back out unchanged.
    auto stream = script("icread_gds2 -noconvert " + c + ".gds\nicwrite_gds2 -allstructs gds_" + c + ".gds\n", c);
    EXPECT_EQ(stream.status, 0) << c << stream.out << stream.err;
    EXPECT_THAT(stream.out + stream.err, Not(HasSubstr("ERROR"))) << c;
  }
  auto mag = compare(cells, "mag.gds");
  auto cif = compare(cells, "cif_%s.gds");
  auto gds = compare(cells, "gds_%s.gds");
  std::map<std::string, std::pair<double, double>> totals;
  for (const std::string &c : cells) {
    SCOPED_TRACE(c);
    for (const char *exact : {"46/1", "49/1", "51/1"})
      if (mag[c].count(exact)) EXPECT_EQ(mag[c][exact].count, 0) << exact;
    for (const auto &[layer, x] : mag[c]) {
      totals[layer].first += x.ours;
      totals[layer].second += x.magic;
    }
    for (const auto &[layer, x] : cif[c]) EXPECT_EQ(x.count, 0) << "CIF " << layer;
    for (const auto &[layer, x] : gds[c]) EXPECT_EQ(x.count, 0) << "GDS2 " << layer;
  }
  EXPECT_GT(totals["49/1"].first, 0);
  EXPECT_GE(cif.size(), 25u) << "cells with shapes";
  EXPECT_GE(gds.size(), 25u) << "cells with shapes read from Magic's streams";
  // The other layers by area, ours against Magic's (square nanometres).
  for (const auto &[layer, t] : totals) printf("area %s .mag %.0f magic %.0f\n", layer.c_str(), t.first, t.second);
}

// tut2a read for viewing: a boundary per rectangle and a text per label, a
// contact standing for the three layers of its via; the structure is named
// after the file.  The next read converts again.
TEST_F(ConvoxCifMagic, ACellReadForViewingHoldsItsRectanglesAndLabels) {
  copy_cell("tut2a.mag");
  copy_cell("tut2b.mag");
  auto r = script("icread_magic tut2a.mag -noconvert\nputs READ\nicwrite_gds2 -allstructs out.gds\n"
                  "icread_magic tut2b.mag\n",
                  "lib");
  std::string gds = file("out.gds");
  int boundaries = 0, texts = 0;
  std::vector<std::string> names, strings;
  for (size_t at = 0; at + 4 <= gds.size();) {
    size_t n = (static_cast<unsigned char>(gds[at]) << 8) | static_cast<unsigned char>(gds[at + 1]);
    if (n < 4) break;
    int type = static_cast<unsigned char>(gds[at + 2]);
    if (type == 8) ++boundaries;
    if (type == 12) ++texts;
    if (type == 6) names.push_back(gds.substr(at + 4, n - 4).c_str());
    if (type == 25) strings.push_back(gds.substr(at + 4, n - 4).c_str());
    at += n;
  }
  EXPECT_EQ(names, std::vector<std::string>{"tut2a"});
  // Four plain rectangles and a polycontact (polysilicon, its cut, metal1).
  EXPECT_EQ(boundaries, 4 + 3);
  EXPECT_EQ(texts, 4 + 3);
  EXPECT_THAT(strings, testing::IsSupersetOf({"ndiff", "poly", "pcontact", "metal2", "pdiff"}));
  // -noconvert held for the first read only: the second converts.
  std::string before = r.out.substr(0, r.out.find("READ"));
  EXPECT_THAT(before, Not(HasSubstr("find_boundary")));
  EXPECT_THAT(r.out.substr(r.out.find("READ")) + r.err, HasSubstr("Couldn't find boundary on given layers for cell:tut2b"));
}

// The tech word of a cell is handed to the installation's procedure as one
// word: a cell whose tech word is a Tcl command runs nothing.
TEST_F(ConvoxCifMagic, TheTechWordIsDataNotAScript) {
  ztest::write_file(dir.file("exit.mag"), "magic\ntech [exit]\ntimestamp 1\n<< end >>\n");
  ztest::write_file(dir.file("variable.mag"), "magic\ntech $tcl_version\ntimestamp 1\n<< end >>\n");
  ztest::write_file(dir.file("seen.tcl"), "namespace eval ::icmagic { proc init_technology {name} { lappend ::seen $name } }\n");
  auto r = script("icread_magic -noconvert exit.mag\nputs AFTER\n"
                  "source seen.tcl\nicread_magic -noconvert exit.mag\nicread_magic -noconvert variable.mag\n"
                  "puts \"seen:$::seen\"\n",
                  "lib");
  EXPECT_THAT(r.out, HasSubstr("AFTER"));
  EXPECT_THAT(r.out, HasSubstr("seen:{[exit]} {$tcl_version}\n"));
}

// Broken cells: the file and line of the problem, no crash, and what was
// read before it stays.
TEST_F(ConvoxCifMagic, BrokenCellsAreReportedWithFileAndLine) {
  copy_cell("tut4a.mag");
  const std::string head = "magic\ntech scmos\ntimestamp 1\n<< metal1 >>\nrect 0 0 4 4\n";
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::string> said;
  } cases[] = {
      {"a FLOAT coordinate", head + "rect 0 0 1.5 4\n<< end >>\n",
       {"problem reading bad.mag:", "  line 6 near '1.5' : Found FLOAT.\nExpected INTEGER"}},
      {"a truncated cell", head + "rect 0 0", {"problem reading bad.mag:", "Found end-of-file.\nExpected INTEGER"}},
      {"no end mark", head, {"problem reading bad.mag:", "Found end-of-file.\nExpected "}},
      {"a bracket", head + "rlabel metal1 0 0 0 0 1 x\n[ ]\n<< end >>\n", {"  line 7 near '[' : Found LEFT_BRACKET."}},
      {"an empty file", "", {"problem reading bad.mag:", "Found end-of-file.\nExpected MAGIC\n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ztest::write_file(dir.file("bad.mag"), c.text);
    auto r = script("puts \"read:[catch {icread_magic -noconvert bad.mag}]\"\nicwrite_gds2 -allstructs kept.gds\n", "lib");
    EXPECT_GE(r.status, 0) << "killed by signal " << r.signal;
    EXPECT_THAT(r.out, HasSubstr("read:1"));
    for (const std::string &s : c.said) EXPECT_THAT(r.out + r.err, HasSubstr(s));
  }
  // A cell that uses other cells is refused at its first use line.
  auto use = script("puts \"read:[catch {icread_magic -noconvert tut4a.mag}]\"\n", "lib");
  EXPECT_THAT(use.out, HasSubstr("read:1"));
  EXPECT_THAT(use.out + use.err, HasSubstr("problem reading tut4a.mag:  line 13 near 'use' : Found STRING."));
  // A cell that cannot be opened.
  auto none = script("puts \"read:[catch {icread_magic none.mag}]\"\n", "lib");
  EXPECT_THAT(none.out, HasSubstr("read:1"));
}

// icread_cif fills a structure named after the design, or cif.default when
// the design's name is taken; a CIF that names no layer of the technology
// is reported line by line.
TEST_F(ConvoxCifMagic, CifIsReadIntoTheDesignsStructure) {
  ztest::write_file(dir.file("a.cif"), "DS 1 1 2; 9 cell; L CMF; B 40 40 20 20; DF; C 1;\nE\n");
  auto r = script("icgds_define LAYER 49:1 metal1 HORIZONTAL METAL\niccif_define LAYER CMF metal1\n"
                  "icread_cif a.cif\nicwrite_gds2 -allstructs out.gds\n",
                  "chip");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("a.cif read."));
  std::string gds = file("out.gds");
  EXPECT_NE(gds.find(std::string("chip", 4)), std::string::npos);
  auto bad = script("icread_cif a.cif\n", "chip");
  EXPECT_THAT(bad.out + bad.err, HasSubstr("problem reading a.cif:"));
  EXPECT_THAT(bad.out + bad.err, HasSubstr("Layer CMF has not been defined on line:1.\n"));
}
