// The global router's placement input and first Steiner trees, run as a
// program: the route cost and spanning-tree reports, the routing-tile
// file, the message limits, which placement file is read, and bad lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "plarrow_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class PlarrowPlacement : public ::testing::Test, public PlarrowRun {
 protected:
  static int occurrences(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
    return n;
  }
  // The fixture's constraints with a second row above the first.
  void two_rows() {
    write("chip.con", "ROWS 2\nROW 0 10 20 14\nROW 0 16 20 20\nENDROWS\n");
  }
};

TEST_F(PlarrowPlacement, RouteCostSpanningTreeReportAndRoutingTiles) {
  // The routing tiles are written in floorplan mode.
  auto r = plarrow({"-n", "-F", "chip"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("THIS IS THE ROUTE COST OF THE ORIGINAL PLACEMENT: [0-9.]+\n")))
      << r.out;
  EXPECT_THAT(r.out, HasSubstr("************** MST INFO *********************\nNumber of steiner points added:"));
  // The totals are printed, not sixteen blanks.
  EXPECT_TRUE(std::regex_search(r.out, std::regex("Steiner wirelength: +[0-9.]+ \\([0-9.]+,[0-9.]+\\)\n"))) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("Steiner portlength: +[0-9.]+ \\([0-9.]+,[0-9.]+\\)\n"))) << r.out;
  std::string tiles = file("groute/output/chip.mtle");
  EXPECT_TRUE(std::regex_search(tiles, std::regex("(^|\n)row 1 xc [0-9.]+ yc 12 l -?[0-9.]+ b -?[0-9.]+ r -?[0-9.]+ t "
                                                  "-?[0-9.]+ side N\n")))
      << tiles;
  // The variable-area compaction after feedthrough insertion moves the
  // macro with its regions towards the core's corner: (4 2)-(10 8) becomes
  // (0 0)-(6 6), and the tiles follow it.
  EXPECT_TRUE(std::regex_search(tiles, std::regex("(^|\n)inst m1 xc 3(\\.0+[0-9]?)? yc 3(\\.0+[0-9]?)? l [^\n]* side [EWNS]\n")))
      << tiles;
  EXPECT_THAT(file("groute/output/chip.pl2"), HasSubstr("m1 MAC v0 0 0 6 6 0 0\n"));
  // The report's literal form, behind its switch, leaves the totals blank.
  add_parameters("TOLK*literal_wirelength : on\n");
  auto literal = plarrow({"-n", "chip"});
  ASSERT_EQ(literal.status, 0) << literal.err;
  EXPECT_TRUE(std::regex_search(literal.out, std::regex("Steiner wirelength: {16} \\([0-9.]+,[0-9.]+\\)\n")))
      << literal.out;
}

TEST_F(PlarrowPlacement, MoreRowsInThePlacementThanInTheDesignIsFatal) {
  two_rows();
  write("chip.pl1", file("chip.pl1") + "m1 MAC 4 2 10 8 0 7\n");
  auto r = plarrow({"-n", "chip"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("ERROR[findcost]:# rows in placement file:7 != # rows in .con file:2\n"
                               "\tin file chip.pl1 line 5\n"
                               "ERROR[findcost]:Bogus data - cannot continue. All rows must have cells.\n"));
  EXPECT_FALSE(exists("groute/output/chip.pl2"));
  EXPECT_THAT(r.out, Not(HasSubstr("ROUTE COST")));
}

// Bad lines name the file and the line; the fatal ones end the run before
// anything is written.
TEST_F(PlarrowPlacement, BadLinesAreReportedWithTheirFileAndLine) {
  struct Case {
    const char *what, *line, *message;
    bool fatal;  // the run ends before anything is written
  };
  const Case cases[] = {
      {"unknown instance", "zz NOSUCH 0 10 2 14 0 1", "ERROR[findcost]:instance :zz not in .ckt description\n"
                                                      "\tin file chip.pl1 line 5\n",
       false},
      {"too few words", "u1 INV 2 10 4 14 0", "ERROR[findcost]:Syntax error on line:5\n\tin file chip.pl1 line 5\n", false},
      {"too many words", "u1 INV v0 2 10 4 14 0 1 9", "ERROR[findcost]:Syntax error on line:5\n", false},
      {"a word no number", "u1 INV 2 ten 4 14 0 1", "ERROR[findcost]:Syntax error on line:5\n", false},
      {"bogus orientation", "u1 INV 2 10 4 14 9 1",
       "ERROR[findcost]:Instance:u1 has bogus orientation:9\n\tin file chip.pl1 line 5\n"
       "ERROR[findcost]:FATAL ERRORS - MUST EXIT\n",
       true},
      {"row beyond the rows", "m1 MAC 4 2 10 8 0 3", "ERROR[findcost]:# rows in placement file:3 != # rows in .con file:1\n",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write("chip.pl1", ztest::read_file(std::string(TEST_DATA_DIR) + "/plarrow/chip.pl1") + c.line + "\n");
    auto r = plarrow({"-n", "chip"});
    // Errors counted end the run with status 1 in any case.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err + r.out, HasSubstr(c.message));
    EXPECT_EQ(exists("groute/output/chip.pl2"), !c.fatal);
    ztest::run({"/bin/rm", "-rf", dir.file("groute")});
  }
  // A width off the model's is a warning naming the line and the file.
  write("chip.pl1", ztest::read_file(std::string(TEST_DATA_DIR) + "/plarrow/chip.pl1") + "u1 INV 2 10 7 14 0 1\n");
  auto wide = plarrow({"-n", "chip"});
  EXPECT_EQ(wide.status, 0) << wide.err;
  EXPECT_THAT(wide.err, HasSubstr("WARNING[find_cost]:instance:u1 does not have proper width on line:5\n"
                                  "expected:2 got:5\n\tin file chip.pl1 line 5\n"));
  // A line of any length is read whole: a long name is one word.
  std::string name(5000, 'q');
  write("chip.pl1", ztest::read_file(std::string(TEST_DATA_DIR) + "/plarrow/chip.pl1") + name + " INV 2 10 4 14 0 1\n");
  auto r = plarrow({"-n", "chip"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, Not(HasSubstr("Syntax error")));
  EXPECT_THAT(r.out, HasSubstr("Number of Standard Cells: 4\n"));
}

// Width warnings (a width more than twice the scale off the model's) and
// orientation corrections: 99 printed, then one line
// saying the rest are silent.
TEST_F(PlarrowPlacement, WidthAndOrientationMessagesStopAfterNinetyNine) {
  struct Case {
    int lines, widths, silent_widths, orients, silent_orients;
  };
  for (Case c : {Case{99, 99, 0, 99, 0}, Case{100, 99, 1, 99, 1}, Case{140, 99, 1, 99, 1}}) {
    SCOPED_TRACE(c.lines);
    std::string lines = ztest::read_file(std::string(TEST_DATA_DIR) + "/plarrow/chip.pl1");
    for (int i = 0; i < c.lines; i++) lines += "x" + std::to_string(i) + " INV 14 10 19 14 1 1\n";
    write("chip.pl1", lines);
    auto r = plarrow({"-n", "chip"});
    std::string all = r.out + r.err;
    EXPECT_EQ(occurrences(all, "does not have proper width"), c.widths);
    EXPECT_EQ(occurrences(all, "Too many width warnings. Now silent.\n"), c.silent_widths);
    EXPECT_EQ(occurrences(all, ". Corrected.\n"), c.orients);
    EXPECT_EQ(occurrences(all, "Too many orient problems.  Correcting them silently.\n"), c.silent_orients);
  }
}

// Which placement the router reads: the incremental snapshot, the even
// placement, the placer's output (compressed too), the design's own.
TEST_F(PlarrowPlacement, ThePlacementFileIsChosenInItsOrder) {
  const std::string placement = ztest::read_file(std::string(TEST_DATA_DIR) + "/plarrow/chip.pl1");
  struct Case {
    const char *what;
    std::vector<std::string> files;  // each holds the placement and a bad line
    std::vector<std::string> args;
    const char *parameters;
    const char *read;
  };
  const Case cases[] = {
      {"the design's own", {"chip.pl1"}, {"-n", "chip"}, "", "chip.pl1"},
      {"the placer's before the design's", {"chip.pl1", "place/output/chip.pl1"}, {"-n", "chip"}, "",
       "place/output/chip.pl1"},
      {"the placer's compressed", {"chip.pl1", "place/output/chip.pl1.gz"}, {"-n", "chip"}, "",
       "place/output/chip.pl1"},
      {"the even placement", {"chip.pl1", "place/output/chip.pl1", "chip.pl3"}, {"-n", "-e", "chip"}, "", "chip.pl3"},
      {"the incremental snapshot", {"chip.pl1", "chip.pl3", "chip.pl2_incr"}, {"-n", "-e", "chip"},
       "TOLK*incremental_routing : on\n", "chip.pl2_incr"},
  };
  const std::string par = file("chip.par");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ztest::run({"/bin/rm", "-rf", dir.file("place"), dir.file("chip.pl1"), dir.file("chip.pl3"),
                dir.file("chip.pl2_incr"), dir.file("chip.rev")});
    ztest::run({"/bin/mkdir", "-p", dir.file("place/output")});
    for (const std::string &f : c.files) {
      bool gz = f.size() > 3 && f.compare(f.size() - 3, 3, ".gz") == 0;
      std::string plain = gz ? f.substr(0, f.size() - 3) : f;
      write(plain, placement + "bad line\n");
      if (gz) ztest::run({"/bin/gzip", dir.file(plain)});
    }
    write("chip.par", par + c.parameters);
    auto r = plarrow(c.args);
    EXPECT_THAT(r.err, HasSubstr(std::string("Syntax error on line:5\n\tin file ") + c.read + " line 5\n")) << r.err;
  }
}

}  // namespace
