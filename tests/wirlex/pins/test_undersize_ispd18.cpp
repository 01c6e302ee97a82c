// Undersize pins of the ISPD 2018 sample, made native by the translator.
#include "undersize_judge.h"

namespace test_undersize_ispd18 {

namespace {

#ifdef CONVOX
// The router loads the translated native files while KLayout reads the LEF and DEF directly, so a
// pin shape changed in translation can surface as differing undersize lists.
TEST(UndersizeDesigns, Ispd18Sample) {
  using namespace undersize_judge;
  const std::string d = kData + "/ispd18/", lef = d + "ispd18_sample.input.lef", def = d + "ispd18_sample.input.def";
  ztest::TempDir native;
  std::string icdir = native.file("icdir");
  ztest::run({"/bin/mkdir", "-p", icdir + "/tcl/translate"});
  ztest::run({"/bin/cp", CONVOX_INIT_TCL, icdir + "/tcl/translate/init.tcl"});
  ztest::write_file(native.file("t.tcl"),
                    "icread_lef " + lef + "\nicread_def " + def + "\nicwrite_ic ispd\nicwrite_placement ispd.pl1\n");
  // Relative names in the script, such as ispd.pl1, resolve in the temporary directory, where the
  // load below looks for them.
  ztest::RunResult t = ztest::run({CONVOX, "-Q", "-d", "t.tcl", "ispd"}, {{"ICDIR", icdir}}, native.path());
  ASSERT_EQ(t.status, 0) << t.out << t.err;
  std::vector<std::pair<std::string, std::string>> files;
  for (const char *e : {"lib", "ckt", "pl1", "con"}) files.emplace_back(native.file(std::string("ispd.") + e), e);
  fixture::load(native.file("ispd.par"), files, [] {});
  // With wires 0.03 microns wider, some pins must turn undersize and at least one must be
  // corrected.
  check_design(lef, def, 0.03);
}
#endif

}  // namespace

}  // namespace test_undersize_ispd18
