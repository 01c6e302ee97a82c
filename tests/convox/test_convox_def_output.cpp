// DEF through the translator at its edges: the units the writer and the
// reader take, coordinates that leave the 32-bit integers, components that a
// failed read left without a placement, and output names ending in ".gz".
#include "convox_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string kCellsLef = std::string(TEST_DATA_DIR) + "/def/cells.lef";

// A design over the DEF tests' cells; its last component lies far out.
std::string far_design(const std::string &units = "1000") {
  return "VERSION 5.5 ;\nDESIGN chip ;\nUNITS DISTANCE MICRONS " + units +
         " ;\n"
         "DIEAREA ( 0 0 ) ( 20000 20000 ) ;\n"
         "COMPONENTS 2 ;\n- u1 INV + PLACED ( 1000 0 ) N ;\n- u2 INV + PLACED ( 2000000000 0 ) N ;\n"
         "END COMPONENTS\nEND DESIGN\n";
}

}  // namespace

class ConvoxDef : public ConvoxTest {
 protected:
  // A run that reads the cells and a.def, then the commands.
  ztest::RunResult on_design(const std::string &def, const std::string &commands) {
    ztest::write_file(dir.file("a.def"), def);
    return script("icread_lef " + kCellsLef + "\nputs \"read:[catch {icread_def a.def}]\"\n" + commands, "chip");
  }
};

TEST_F(ConvoxDef, WriterUnitsAreWholeNumbersThatKeepEveryCoordinateIn32Bits) {
  struct Case {
    std::string units, message;
  } cases[] = {
      {"1e308", "ERROR[icwrite_def]:Invalid def units:1e308\n"},
      {"1e-9", "ERROR[icwrite_def]:Invalid def units:1e-9\n"},
      {"0.5", "ERROR[icwrite_def]:Invalid def units:0.5\n"},
      {"1000.5", "ERROR[icwrite_def]:Invalid def units:1000.5\n"},
      {"100001", "ERROR[icwrite_def]:Invalid def units:100001\n"},
      // The far component at 2e6 microns: 4e9 units leave 32 bits.
      {"2000", "ERROR[write_def]:Values do not fit 32-bit integers at 2000 units per micron; u2000.def not written.\n"},
  };
  std::string commands = "puts \"written:[catch {icwrite_def -units 1000 u1000.def}]\"\n";
  for (const Case &c : cases)
    commands += "puts \"" + c.units + ":[catch {icwrite_def -units " + c.units + " u" + c.units + ".def}]\"\n";
  auto r = on_design(far_design(), commands);
  ASSERT_THAT(r.out, HasSubstr("read:0\n")) << r.err;
  EXPECT_THAT(r.out, HasSubstr("written:0\n"));
  EXPECT_THAT(file("u1000.def"), HasSubstr("  - u2 INV + FIXED ( 2000000000 0 ) N ;\n"));
  for (const Case &c : cases) {
    EXPECT_THAT(r.out, HasSubstr(c.units + ":1\n")) << c.units;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.units;
    EXPECT_FALSE(exists("u" + c.units + ".def")) << c.units;
  }
}

TEST_F(ConvoxDef, ReaderRefusesUnitsBeyondReason) {
  for (const char *units : {"0", "-1000", "0.5", "1e+12"}) {
    auto r = on_design(far_design(units), "puts \"instances:$icnum_instances\"\n");
    EXPECT_THAT(r.out, HasSubstr("read:1\n")) << units;
    EXPECT_THAT(r.err, HasSubstr(std::string("ERROR[read_def]:UNITS DISTANCE MICRONS ") + units +
                                 " on line:3 is not a whole number from 1 to 100000; the rest is not read.\n"))
        << units << r.err;
    EXPECT_THAT(r.out, HasSubstr("instances:0\n")) << units;
  }
}

TEST_F(ConvoxDef, AFailedReadLeavesNoComponentAtTheEdgeOfTheIntegers) {
  // u2's placement breaks off, u3 states that it has none: both are
  // written unplaced, and the die is the placed cells'.
  auto r = on_design("VERSION 5.5 ;\nDESIGN chip ;\nUNITS DISTANCE MICRONS 1000 ;\nCOMPONENTS 4 ;\n"
                     "- u1 INV + PLACED ( 1000 0 ) N ;\n- u2 INV + PLACED ( 10 ;\n- u3 INV + UNPLACED ;\n"
                     "- u4 INV + PLACED ( 0 0 ) N ;\nEND COMPONENTS\nEND DESIGN\n",
                     "icwrite_def -sections comp broken.def\n");
  EXPECT_THAT(r.out, HasSubstr("read:1\n"));
  std::string broken = file("broken.def");
  EXPECT_THAT(broken, HasSubstr("   DIEAREA ( 0 0 ) ( 1300 800 ) ; \n"));
  EXPECT_THAT(broken, HasSubstr("  - u2 INV + UNPLACED ;\n"));
  EXPECT_THAT(broken, HasSubstr("  - u3 INV + UNPLACED ;\n"));
  EXPECT_THAT(broken, HasSubstr("  - u1 INV + FIXED ( 1000 0 ) N ;\n"));
  EXPECT_THAT(broken, Not(HasSubstr("e+09")));
  // A file cut off inside its components leaves no design to write.
  auto cut = on_design("VERSION 5.5 ;\nDESIGN chip ;\nUNITS DISTANCE MICRONS 1000 ;\nCOMPONENTS 2 ;\n"
                       "- u1 INV + PLACED ( 1000 0 ) N ;\n- u2 INV + PLACED ( 10",
                       "puts \"write:[catch {icwrite_def cut.def}]\"\n");
  EXPECT_THAT(cut.out, HasSubstr("read:1\n"));
  EXPECT_THAT(cut.out, HasSubstr("write:1\n"));
  EXPECT_FALSE(exists("cut.def"));
}

TEST_F(ConvoxDef, GzNamesAreWrittenCompressed) {
  auto r = on_design(far_design(), "icwrite_def w.def.gz\nicwrite_def w.def\nicwrite_lef -tech -macro w.lef.gz\n");
  ASSERT_THAT(r.out, HasSubstr("[write_def]:w.def.gz written.\n")) << r.err;
  EXPECT_FALSE(exists("w.def.gz.gz"));
  auto shell = [&](const std::string &command) { return ztest::run({"/bin/sh", "-c", command}, {}, dir.path()); };
  EXPECT_EQ(shell("gzip -t w.def.gz w.lef.gz").status, 0);
  EXPECT_EQ(shell("zcat w.def.gz").out, file("w.def"));
  EXPECT_THAT(shell("zcat w.lef.gz").out, HasSubstr("MACRO INV\n"));
  // The reader takes the compressed file back.
  auto back =
      script("icread_lef " + kCellsLef + "\nicread_def w.def.gz\nputs \"instances:$icnum_instances\"\n", "chip");
  EXPECT_THAT(back.out, HasSubstr("instances:2\n")) << back.err;
}
