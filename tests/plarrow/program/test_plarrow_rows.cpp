// The row and region commands at the script level on the fixture design
// (one row 0 10 20 14, no placement read).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plarrow_run.h"

namespace {

using testing::HasSubstr;

// Runs one generated Tcl script through plarrow and checks what the commands return, what they
// report on stderr and which files appear. The table of cases supplies both the script and the
// expected text, so the two stay in step. The cases share a single run, so a setting made by one
// line is seen by the later ones and their order matters.
class PlarrowRows : public PlarrowRun, public testing::Test {};

TEST_F(PlarrowRows, RowAndRegionCommandsAnswerAsTabled) {
  struct Case {
    const char *script;  // one line, its answer printed after "=> "
    const char *answer;
  };
  // Failing commands sit inside catch, because an uncaught error would end the script before the
  // later lines. A bare catch prints 1, and the list form adds the message. The failing
  // icregion_capacity 5 has to come before the line that sets 12.
  const Case cases[] = {
      {"icrow number", "1"},
      // The row ends where its three cells, packed from the left, end.
      {"icrow boundary 1", "0 10 6 14"},
      {"icrow bound 1", "0 10 6 14"},
      {"icrow freespace 1", ""},
      {"icrow freespace 1 plain", ""},
      {"icrow vertical 1", "0"},
      {"icrow mirror 1", "0"},
      {"catch {icrow boundary 2}", "1"},
      {"catch {icrow boundary}", "1"},
      {"catch {icrow}", "1"},
      {"icalign_right_edge", ""},
      {"list [catch {icalign_right_edge 1 2} m] $m", "1 {ERROR[icalign_right_edge]:hi row out of bounds}"},
      {"list [catch {icalign_right_edge 0 1} m] $m", "1 {ERROR[icalign_right_edge]:lo row out of bounds}"},
      {"catch {icalign_right_edge 1}", "1"},
      {"icalign_right_edge 1 1; icalign_right_edge", " {1 1}"},
      {"icremove_overlap", "overlap removed."},
      {"catch {icremove_overlap -help}", "1"},
      {"list [catch {icregion_capacity 5} m] $m", "1 {Region's 5 capacity is not specified.}"},
      {"icregion_capacity 5 12", "12"},
      {"icregion_capacity 5", "12"},
      {"catch {icregion_capacity}", "1"},
      {"catch {icwrite_placement a b}", "1"},
  };
  std::string script;
  // Tcl substitutes the bracketed command inside the quotes, so an empty result still prints its
  // "=> " and keeps its place.
  for (const Case &c : cases) script += std::string("puts \"=> [") + c.script + "]\"\n";
  // These two run outside puts, so they add nothing to the compared answers.
  script += "icwrite_placement\nicwrite_placement tiny.plx\n";
  add_parameters("TOLK*script : s.tcl\n");
  write("s.tcl", script);
  auto r = plarrow({"-n", "chip"});
  std::string expected;
  for (const Case &c : cases) expected += std::string("=> ") + c.answer + "\n";
  std::string answers;
  // Keeps the text from each marker through its newline and drops the run's other output.
  for (size_t at = r.out.find("=> "); at != std::string::npos; at = r.out.find("=> ", at + 1))
    answers += r.out.substr(at, r.out.find('\n', at) - at + 1);
  EXPECT_EQ(answers, expected) << r.out << r.err;
  EXPECT_THAT(r.err, HasSubstr("ERROR[icrow]:Row out of bounds:2"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[icrow]:not enough options to the boundary boundary command.\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[icrow]:Wrong # of args!\nicrow boundary <integer>\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[icalign_right_edge]:Wrong # of args!\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[icremove_overlap]:Wrong # of args!\nicremove_overlap [-help ]\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[icregion_capacity]:Wrong # of args!\n"));
  EXPECT_THAT(r.err, HasSubstr("ERROR[icwrite_placement]:Wrong # of args!\nicwrite_placement [<filename>|-help]\n"));
  EXPECT_THAT(r.out, HasSubstr("[icwrite_placement]:chip.plx written.\n"));
  EXPECT_THAT(r.out, HasSubstr("[icwrite_placement]:tiny.plx written.\n"));
  EXPECT_TRUE(exists("chip.plx"));
  EXPECT_TRUE(exists("tiny.plx"));
}

}  // namespace
