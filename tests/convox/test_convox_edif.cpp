// icread_edif in the translator: a good netlist reads with its success line
// and TCL_OK; a failed or abandoned read answers a Tcl error and keeps the
// reader's messages (TCL_OK again when scripts of old releases ask for it).
#include "convox_fixture.h"

namespace {

const char kGood[] =
    "(edif d (edifVersion 2 0 0) (edifLevel 0) (keywordMap (keywordLevel 0))\n"
    " (library L (edifLevel 0) (technology (numberDefinition))\n"
    "  (cell c (cellType GENERIC) (view v (viewType NETLIST) (interface (port a (direction INPUT)))))))\n";

}  // namespace

TEST_F(ConvoxTest, ReadEdifAnswersTheOutcome) {
  ztest::write_file(dir.file("good.edif"), kGood);
  std::string bad = kGood;
  bad.replace(bad.find("(view"), 0, "(foo) ");
  ztest::write_file(dir.file("bad.edif"), bad);
  auto r = script(
      "puts \"good [catch {icread_edif -d 1 good.edif} m] <$m>\"\n"
      "puts \"bad [catch {icread_edif bad.edif} m] <$m>\"\n"
      "puts \"missing [catch {icread_edif none.edif} m] <$m>\"\n"
      "puts \"debug [catch {icread_edif -d 20 good.edif} m] <$m>\"\n"
      "set icforeign_ignore_failures 1\n"
      "puts \"old [catch {icread_edif bad.edif} m] <$m>\"\n"
      "icexit\n");
  EXPECT_NE(r.out.find("good 0 <>"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Line 4: EDIF input successfully parsed.\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("bad 1 <>"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Line 3: token '(foo' unexpected in 'cell' grammar rule!\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Program aborted due to errors in EDIF input!\n"), std::string::npos);
  // Errors of the message channel come back as the command's result.
  EXPECT_NE(r.out.find("missing 1 <ERROR[read_edif]:Could not open none.edif for reading.>"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("debug 1 <ERROR[get_args]:Illegal debug value 20!>"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("old 0 <>"), std::string::npos) << r.out;
}
