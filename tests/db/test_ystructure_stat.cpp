// The statistics file and the size hints read back from it.
#include <regex>

#include "testsupport.h"
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;

// The fixture for checks of the statistics writer. Its tests change the process-wide scale and the
// shared statistics record, so the scale is put back after each one, and written() gives the text
// with the part that differs from run to run already checked and cut off.
class DbStat : public DbTest {
 protected:
  void TearDown() override {
    // The scale outlives a test, so the 100.0 set below would otherwise reach whatever runs next
    // in this process.
    Yscale_set(1.0, 0);
    DbTest::TearDown();
  }
  // The body written for a record, without its time stamp line.
  static std::string written(YSTAT *st) {
    std::string text = ztest::written([st](FILE *fp) { Ystructure_output_stat(fp, st); });
    EXPECT_TRUE(std::regex_search(text, std::regex("^TIMESTAMP:[^\n]+\n"))) << text;
    // Cuts through the first newline. With no newline at all, npos + 1 wraps to 0 and the whole
    // text is returned, so the comparison still shows what was written.
    return text.substr(text.find('\n') + 1);
  }
};

TEST_F(DbStat, FixedOrderAndClassLines) {
  // Lengths are divided by the scale and areas by its square: the length 150 prints as 1.50, the
  // macro area 20000 as 2.000e+00.
  Yscale_set(100.0, 2);
  // The copy is shallow: the counts set on st are its own, but its class vectors still point into
  // the shared record.
  YSTAT st = *Ystructure_get_stat();  // the class vectors of the real record
  st.design = const_cast<char *>("chip");
  st.stdcells = 1, st.macros = 2, st.instances = 3, st.pads = 4, st.nets = 5, st.pins = 6;
  st.implicit_feeds = 7, st.equivs = 8, st.unequivs = 9, st.ports = 10, st.models = 11;
  st.eco_mode = 12, st.pin_pairs = 13, st.clusterable_stdcells = 14, st.clusterable_macros = 15,
  st.scale = 100;
  st.macro_area = 20000, st.stdcell_area = 5000, st.gate_array = 16, st.total_area = 25000;
  st.stdcell_length = 150;
  const std::string counts =
      "Statistics for chip:\n"
      "num_stdcells:1\nnum_macros:2\nnum_instances:3\nnum_pads:4\nnum_nets:5\nnum_pins:6\n"
      "num_implicit_feeds:7\nnum_equivs:8\nnum_unequivs:9\nnum_ports:10\nnum_models:11\n"
      "eco_mode:12\npin_pairs:13\nnum_clusterable_stdcells:14\nnum_clusterable_macros:15\nscale:"
      "100\n"
      "macro_area:2.000e+00\nstdcell_area:5.000e-01\ngate_array:16\ntotal_area:2.500e+00\n"
      "total_stdcell_length:1.50\n";
  st.classes = 0;
  EXPECT_EQ(written(&st), counts + "num_classes:0\n");

  st.classes = 2;
  // The indices have gaps and go past the count of 2. Class 7 still gets its line, so the writer
  // does not stop at num_classes.
  for (int i : {1, 3, 7}) {
    st.class_lb[i] = 100 * i;
    st.class_height[i] = 50;
    st.class_bottom[i] = 10;
    st.class_top[i] = 60;
  }
  st.class_ub[1] = 200;
  st.class_ub[7] = 800;
  st.class_double[7] = 1;  // class 3 has no upper bound: no line
  EXPECT_EQ(written(&st),
            counts +
                "num_classes:2\n"
                "class 1 lb: 1 ub: 2 height:0.50 bottom:0.10 top:0.60\n"
                "class 7 lb: 7 ub: 8 height:0.50 bottom:0.10 top:0.60 double_height:1\n");
  // Clears through the shared pointers, up to and including the highest class, so that later users
  // of the record find no classes from here.
  for (double *v :
       {st.class_lb, st.class_ub, st.class_bottom, st.class_top, st.class_height, st.class_double})
    for (int i = 0; i <= Ystructure_max_class(0); i++) v[i] = 0;
}

TEST_F(DbStat, CircuitNameIsCopied) {
  char name[] = "design";
  // The caller's buffer is overwritten after the call, so a kept pointer to it would read
  // "Xesign".
  const char *kept = Ystructure_circuit_name(name);
  name[0] = 'X';
  EXPECT_STREQ(kept, "design");
  EXPECT_STREQ(Ystructure_get_stat()->design, "design");
}

TEST(DbStatHints, PreSizeTheDatabase) {
  struct Case {
    const char *name;
    const char *body;  // null: no statistics file
    std::vector<std::string> args;
    // The text ends before the bucket number, so these cases pin down the capacity alone.
    const char *sizes;
  } cases[] = {
      {"no hints", nullptr, {}, "capacity:1000 buckets:"},
      {"capacity set", nullptr, {"-n", "5000"}, "capacity:5000 buckets:"},
      {"nets", "num_nets:5000\n", {}, "capacity:5000 buckets:"},
      {"zero nets", "num_nets:0\n", {}, "capacity:1000 buckets:"},
      {"three words", "num_nets:5000:7\n", {}, "capacity:1000 buckets:"},
      {"instances", "num_instances:-3\npin_pairs:1\n", {}, "capacity:1000 buckets:"},
      {"whole key only", "num_nets_x:5000\nnum_instances:40\n", {}, "capacity:1000 buckets:"},
  };
  for (const Case &c : cases) {
    ztest::TempDir dir;
    std::vector<std::string> argv = {ztest::prog("ystructure_hints")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    if (c.body) {
      ztest::write_file(dir.file("d.stat"), c.body);
      argv.push_back(dir.file("d.ckt"));  // the extension is replaced
    }
    ztest::RunResult r = ztest::run(argv);
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_NE(r.out.find(c.sizes), std::string::npos) << c.name << "\n" << r.out;
    // Both sides are truth values: the message must appear exactly when a file was written, even
    // if its hints leave the capacity at 1000.
    EXPECT_EQ(r.out.find("Found hints in <" + dir.file("d.stat") + "> file") != std::string::npos,
              c.body != nullptr)
        << c.name << "\n"
        << r.out;
  }
}

TEST(DbStatHints, HintLinesAndHashSize) {
  ztest::TempDir dir;
  ztest::write_file(dir.file("d.stat"),
                    "num_nets:5000\nnum_instances:-3\nnum_pins:77\npin_pairs:1\nscale:100\n");
  ztest::RunResult r = ztest::run({ztest::prog("ystructure_hints"), dir.file("d.ckt")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The -3 instances of the file are not taken over; the count reported is 100.
  EXPECT_NE(r.out.find("Number of insts:100\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Number of nets :5000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Number of gpins:77\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("insts:100 pin_pairs:1"), std::string::npos) << r.out;
  // The net hash holds twice the capacity: at least 10000 buckets.
  long buckets = std::stol(r.out.substr(r.out.find("buckets:") + 8));
  EXPECT_GE(buckets, 10000);
  EXPECT_LT(buckets, 20000);
}

}  // namespace
