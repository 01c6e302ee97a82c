// LEF read, written and read again: the statements the stores have no field
// for come back as read (antenna rules, symmetries, spacing tables, via
// rules, enclosures, the grid), for real libraries and for the forms of
// today's tools, and a second write gives the first one's text.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lef_testkit.h"
#include "netlist.h"

namespace {

using leftest::kTech;
using leftest::LefTest;

std::string data(const char *path) { return std::string(TEST_DATA_DIR) + "/" + path; }

std::string upper(std::string word) {
  for (char &c : word) c = (char)toupper((unsigned char)c);
  return word;
}

// The tokens of a LEF text: comments left out, a quoted text one token.
std::vector<std::string> tokens(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    for (size_t at = 0; at < line.size();) {
      if (isspace((unsigned char)line[at])) {
        ++at;
        continue;
      }
      if (line[at] == '#') break;
      size_t end = line[at] == '"' ? line.find('"', at + 1) : line.find_first_of(" \t\r", at);
      if (end == std::string::npos) end = line.size();
      if (line[at] == '"' && end < line.size()) ++end;
      out.push_back(line.substr(at, end - at));
      at = end;
    }
  }
  return out;
}

// A number as a value, a word in capitals.
std::string value(const std::string &token) {
  char *end;
  double v = strtod(token.c_str(), &end);
  if (!token.empty() && !*end) {
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
  }
  return upper(token);
}

// The statements of the kinds the round trip keeps, by kind, each as its
// values: a statement runs to its ';', a VIARULE to the name after its END.
// SYMMETRY words are sorted; TYPE counts only as TYPE IMPLANT.  The layers'
// capacitances come with them, for their values.
using Statements = std::map<std::string, std::multiset<std::string>>;

Statements kept_statements(const std::string &text) {
  std::vector<std::string> t = tokens(text);
  Statements out;
  for (size_t i = 0; i < t.size(); ++i) {
    std::string head = upper(t[i]);
    // An antenna statement follows a ';' (ANTENNACELL and cells named
    // ANTENNA... stand elsewhere).
    bool antenna = head.rfind("ANTENNA", 0) == 0 && i > 0 && t[i - 1] == ";";
    std::string kind = antenna ? "ANTENNA*" : head;
    if (!antenna && kind != "SYMMETRY" && kind != "SPACINGTABLE" && kind != "VIARULE" && kind != "ENCLOSURE" &&
        kind != "MANUFACTURINGGRID" && kind != "MINIMUMCUT" && kind != "TYPE" && kind != "EDGECAPACITANCE" &&
        !(kind == "CAPACITANCE" && i + 1 < t.size() && upper(t[i + 1]) == "CPERSQDIST"))
      continue;
    std::vector<std::string> words;
    size_t j = i;
    if (kind == "VIARULE") {
      while (j < t.size() && upper(t[j]) != "END") words.push_back(value(t[j++]));
      if (j + 1 < t.size()) words.push_back("END " + t[j + 1]);
    } else {
      while (j < t.size() && t[j] != ";") words.push_back(value(t[j++]));
    }
    if (kind == "SYMMETRY") std::sort(words.begin() + 1, words.end());
    if (kind == "TYPE") {
      if (words.size() != 2 || words[1] != "IMPLANT") continue;
      kind = "TYPE IMPLANT";
    }
    std::string joined;
    for (const std::string &w : words) joined += (joined.empty() ? "" : " ") + w;
    out[kind].insert(joined);
  }
  return out;
}

// The first line where two texts differ, with its number; empty when equal.
std::string first_difference(const std::string &a, const std::string &b) {
  std::istringstream la(a), lb(b);
  std::string x, y;
  for (int line = 1;; ++line) {
    bool more_a = (bool)std::getline(la, x), more_b = (bool)std::getline(lb, y);
    if (!more_a && !more_b) return "";
    if (!more_a || !more_b || x != y) return std::to_string(line) + ": " + x + " | " + y;
  }
}

class LefRoundTrip : public LefTest {
 protected:
  // A new design and rule store, as before the first read.
  void reset() {
    Ystructure_free_models();
    Yrules_free();
    Yrules_init();
    Yscale_set(1.0, 0);
    Start_Scale();
  }
  // The files read, written, read again and written again: answers the
  // first written text, the second in again_ (without the MINFEATURE line
  // that the units give, whose number is written anew each time); the
  // messages of each read and write in messages_.  A child process does
  // it: site definitions last as long as the process.
  std::string round_trip(const std::vector<std::string> &files) {
    std::string first = dir_.file("first.lef"), second = dir_.file("second.lef"), log = dir_.file("messages");
    pid_t child = fork();
    if (child == 0) {
      std::string messages;
      for (const std::string &file : files) messages += read_file(file);
      int written = 0;
      messages += ztest::captured([&] { written += write_lef(first.c_str(), 0, nullptr); });
      unsigned modes = bmodeG;
      reset();
      bmodeG = modes;
      messages += read_file(first);
      messages += ztest::captured([&] { written += write_lef(second.c_str(), 0, nullptr); });
      ztest::write_file(log, messages);
      _exit(written);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    messages_ = ztest::read_file(log);
    again_ = without_minfeature(ztest::read_file(second));
    return without_minfeature(ztest::read_file(first));
  }
  static std::string without_minfeature(const std::string &text) {
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line))
      if (line.rfind("MINFEATURE", 0) != 0) out += line + "\n";
    return out;
  }
  std::string messages_, again_;
};

struct Library {
  const char *name;
  std::vector<std::string> files;
};

class LefRoundTripLibrary : public LefRoundTrip, public ::testing::WithParamInterface<Library> {};

TEST_P(LefRoundTripLibrary, KeptStatementsComeBackAsRead) {
  std::string input;
  for (const std::string &file : GetParam().files) input += ztest::read_file(file) + "\n";
  std::string written = round_trip(GetParam().files);
  EXPECT_EQ(messages_.find("problem"), std::string::npos) << messages_;
  Statements read = kept_statements(input), kept = kept_statements(written);
  EXPECT_FALSE(read.empty());
  for (const auto &[kind, statements] : read) {
    EXPECT_EQ(kept[kind].size(), statements.size()) << kind;
    EXPECT_EQ(kept[kind], statements) << kind;
  }
  EXPECT_EQ(kept.size(), read.size());
  // A layer without capacitance gets none.
  EXPECT_EQ(written.find("CPERSQDIST 0.0000e+00"), std::string::npos);
  EXPECT_EQ(first_difference(again_, written), "");
}

// A technology read twice is written as when read once: the second read
// adds no copies of the statements kept as read.
TEST_F(LefRoundTrip, TechnologyReadTwiceIsWrittenOnce) {
  std::string tech = data("nangate45/Nangate45_tech.lef");
  std::string once = round_trip({tech});
  std::string twice = round_trip({tech, tech});
  EXPECT_NE(once.find("VIARULE"), std::string::npos);
  EXPECT_EQ(first_difference(twice, once), "");
}

// A layer type that is no LEF type is reported; the layer is not made.
TEST_F(LefRoundTrip, UnknownLayerTypeIsReported) {
  std::string messages = read("VERSION 5.8 ;\nLAYER odd\n  TYPE STRANGE ;\nEND odd\n");
  EXPECT_NE(messages.find("Unknown layer type:STRANGE on line:3"), std::string::npos) << messages;
  EXPECT_LT(_Yreadpar_layer2id("odd", 0), 1);
}

// KLayout finds the macros of the written file with the shapes of the files
// read, layer by layer (pins, obstructions).
TEST_P(LefRoundTripLibrary, MacroGeometryIsKLayoutsAsRead) {
  if (access("/usr/bin/klayout", X_OK) != 0) GTEST_SKIP() << "klayout is not installed: no cross-check with KLayout";
  std::string read;
  for (const std::string &file : GetParam().files) read += (read.empty() ? "" : ",") + file;
  round_trip(GetParam().files);
  ztest::RunResult r =
      ztest::run({"/usr/bin/klayout", "-b", "-rd", "first=" + read, "-rd", "second=" + dir_.file("first.lef"), "-r",
                  std::string(TEST_SOURCE_DIR) + "/convox/physical/lef_geometry_klayout.py"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("differ"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("missing"), std::string::npos) << r.out;
  size_t at = r.out.find("macros ");
  ASSERT_NE(at, std::string::npos) << r.out;
  int macros = atoi(r.out.c_str() + at + 7);
  EXPECT_GT(macros, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, LefRoundTripLibrary,
    ::testing::Values(Library{"nangate45", {data("nangate45/Nangate45_tech.lef"), data("nangate45/Nangate45_stdcell.lef")}},
                      Library{"ihp_sg13g2", {data("ihp-sg13g2/sg13g2_tech.lef"), data("ihp-sg13g2/sg13g2_stdcell.lef")}},
                      Library{"ispd18", {data("ispd18/ispd18_sample.input.lef")}}),
    [](const ::testing::TestParamInfo<Library> &info) { return std::string(info.param.name); });

// Forms of today's tools after the three metals of kTech: each is read
// without a message, and the first and the second written text hold as many
// statements of its kind as the input.
struct Form {
  const char *name;
  const char *lef;
  const char *kind;  // of kept_statements, or "POLYGON" or "VIA via" (blocks of that head)
  unsigned modes;    // extra bmodeG bits of the writer
};

int count(const std::string &text, const std::string &kind) {
  if (kind != "POLYGON" && kind != "VIA via") {
    Statements s = kept_statements(text);
    return s.count(kind) ? (int)s[kind].size() : 0;
  }
  std::vector<std::string> t = tokens(text);
  int n = 0;
  for (size_t i = 0; i + 1 < t.size(); ++i)
    n += kind == "POLYGON" ? upper(t[i]) == "POLYGON" : upper(t[i]) == "VIA" && t[i + 1] == "via" && i + 2 < t.size() && t[i + 2] != ";";
  return n;
}

const Form kForms[] = {
    {"implant", "LAYER nimp\n  TYPE IMPLANT ;\n  SPACING 0.2 ;\nEND nimp\nLAYER pimp\n  TYPE IMPLANT ;\nEND pimp\n",
     "TYPE IMPLANT", 0},
    {"minimumcut_within_frombelow",
     "LAYER metal4\n  TYPE ROUTING ;\n  DIRECTION VERTICAL ;\n  WIDTH 0.4 ;\n  SPACING 0.4 ;\n"
     "  MINIMUMCUT 2 WIDTH 1.4 WITHIN 0.5 FROMBELOW ;\n  MINIMUMCUT 2 WIDTH 1.4 ;\nEND metal4\n",
     "MINIMUMCUT", 0},
    {"minimumcut_fromabove_length_area",
     "LAYER metal4\n  TYPE ROUTING ;\n  DIRECTION VERTICAL ;\n  WIDTH 0.4 ;\n  SPACING 0.4 ;\n"
     "  MINIMUMCUT 4 WIDTH 2 FROMABOVE ;\n  MINIMUMCUT 2 WIDTH 1 LENGTH 20 WITHIN 5 ;\n"
     "  MINIMUMCUT 2 WIDTH 1 FROMBELOW AREA 5 WITHIN 2 ;\nEND metal4\n",
     "MINIMUMCUT", 0},
    {"polygon_with_collinear_vertex",
     "MACRO P\n  CLASS CORE ;\n  SIZE 2 BY 2 ;\n  PIN A\n    DIRECTION INPUT ;\n    PORT\n      LAYER metal1 ;\n"
     "        POLYGON 0.1 0.1 0.5 0.1 0.5 0.5 0.3 0.5 0.1 0.5 ;\n    END\n  END A\n"
     "  PIN B\n    DIRECTION INPUT ;\n    PORT\n      LAYER metal1 ;\n"
     "        POLYGON 1 1 1.2 1 1.4 1 1.4 1.6 1.2 1.6 1.2 1.2 1 1.2 ;\n    END\n  END B\nEND P\n",
     "POLYGON", BMODE_LEF_POLYGONS},
    {"via_named_via",
     "VIA via DEFAULT\n  LAYER metal1 ;\n    RECT -0.15 -0.1 0.15 0.1 ;\n  LAYER cut1 ;\n    RECT -0.05 -0.05 0.05 0.05 ;\n"
     "  LAYER metal2 ;\n    RECT -0.14 -0.14 0.14 0.14 ;\nEND via\n"
     "MACRO V\n  SIZE 2 BY 2 ;\n  PIN A\n    PORT\n      LAYER metal1 ;\n        RECT 0 0 0.2 0.2 ;\n"
     "      VIA 1 1 via ;\n    END\n  END A\nEND V\n",
     "VIA via", 0},
};

class LefRoundTripForm : public LefRoundTrip, public ::testing::WithParamInterface<Form> {};

TEST_P(LefRoundTripForm, IsReadWrittenAndReadAgain) {
  const Form &form = GetParam();
  bmodeG |= form.modes;
  std::string input = kTech + form.lef + "END LIBRARY\n";
  path_ = dir_.file("form.lef");
  ztest::write_file(path_, input);
  std::string written = round_trip({path_});
  EXPECT_EQ(messages_.find("ERROR"), std::string::npos) << messages_;
  int n = count(form.lef, form.kind);
  EXPECT_GT(n, 0);
  EXPECT_EQ(count(written, form.kind), n) << written;
  EXPECT_EQ(count(again_, form.kind), n) << again_;
  EXPECT_EQ(first_difference(again_, written), "");
}

INSTANTIATE_TEST_SUITE_P(Forms, LefRoundTripForm, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form> &info) { return std::string(info.param.name); });

// The second polygon's vertices in the middle of its edges are gone: its
// outline has its six corners.
TEST_F(LefRoundTrip, CollinearVerticesLeaveThePolygon) {
  bmodeG |= BMODE_LEF_POLYGONS;
  read(kTech + kForms[3].lef);
  ASSERT_EQ(result_, 0);
  const YMPIN *pin = Ystructure_model_find("P")->pins;
  ASSERT_TRUE(pin && pin->next && pin->ports && pin->next->ports);
  EXPECT_EQ(pin->ports->numpts, 4);
  EXPECT_EQ(pin->next->ports->numpts, 6);
}

}  // namespace
