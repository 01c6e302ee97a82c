// Cluster files read by cluster and by member, the broken files that end
// the program, the I/O-port pseudo cells and the build stamp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "native.h"
#include "testsupport.h"
#include "ystructure_testkit.h"

namespace {

using ztest::TempDir;

TEST(ClusterFile, ReadByClusterAndByMember) {
  const std::string text =
      "first line, ignored\nFHCLUSTER top 3\nu2 extra words\n\n  u1\nFHCLUSTER alu 1\nadd1\nFHCLUSTER none 0\n";
  struct Case {
    const char *text, *flag, *out;
  } cases[] = {
      {text.c_str(), "1", "cluster alu add1\ncluster none\ncluster top u2 - u1\ndone\n"},
      {text.c_str(), "0", "member add1 alu\nmember u1 top\nmember u2 top\ndone\n"},
      {"only the first line\n", "1", "done\n"},  // an empty tree, not none
      {"", "0", "none\n"},
  };
  TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + c.flag);
    std::string path = dir.file("c.tflat");
    ztest::write_file(path, c.text);
    auto r = ztest::run({ztest::prog("ycluster_exit"), path, c.flag});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("input file is empty.\n") != std::string::npos, !*c.text) << r.out;
  }
}

TEST(ClusterFile, BrokenFilesEndTheProgram) {
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"head\nFHCLUSTER a 2\nm1\n", "Cluster file is corrupt.\n"},
      // A damaged count is found out by the missing lines, not by the allocation it asks for.
      {"head\nFHCLUSTER a 2147483647\nm1\n", "Cluster file is corrupt.\n"},
      {"head\nfhcluster a 1\nm1\n", "Incorrect syntax on line:2.\n"},
      {"head\nFHCLUSTER a 1\nm1\nFHCLUSTER b 1 x\nm2\n", "Incorrect syntax on line:4.\n"},
      {"head\nFHCLUSTER a 1x\nm1\n", "Incorrect syntax on line:2.\n"},
  };
  TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string path = dir.file("c.tflat");
    ztest::write_file(path, c.text);
    for (const char *flag : {"0", "1"}) {
      auto r = ztest::run({ztest::prog("ycluster_exit"), path, flag});
      EXPECT_EQ(r.status, 1) << flag;
      std::string all = r.out + r.err;
      EXPECT_NE(all.find(c.message), std::string::npos) << all;
      EXPECT_NE(all.find("Please delete hierarchy directory and upgrade"), std::string::npos) << all;
      EXPECT_NE(all.find(" your version of Fernhollow.\n"), std::string::npos) << all;
      EXPECT_EQ(all.find("done"), std::string::npos) << all;
    }
  }
}

class IoCells : public dbtest::DbTest {
 protected:
  // A model of the type with pins of the given type words (attribute bits included).
  static YMODEL *io_model(const char *name, int type, std::initializer_list<int> pin_types) {
    YMODEL *m = cell(name, type);
    int n = 0;
    for (int t : pin_types) {
      std::string pin = "p" + std::to_string(n++);
      Ystructure_pin_name(pin.c_str(), 0);
      Ystructure_current_pin()->type = static_cast<unsigned short>(t);
    }
    Ystructure_version_end();
    Ystructure_end_model();
    return m;
  }
};

TEST_F(IoCells, DirectionOfPseudoCellsAndPorts) {
  struct Case {
    const char *model;
    int type;
    std::initializer_list<int> pins;
    int code;
  } cases[] = {
      {"ICPORTINPUT", YMODEL_PAD, {YPIN_OUTPUT}, YPIN_INPUT},
      {"ICPORTOUTPUT_OVERLAP", YMODEL_PORT, {YPIN_INPUT}, YPIN_OUTPUT},
      {"ICPORTINOUT", YMODEL_PORT | YMODEL_VIRTUAL, {YPIN_BIDIRECTIONAL}, YPIN_BIDIRECTIONAL},
      // The expected pin missing: the first attributed pin of type 2..4 decides.
      {"ICPORTOUTPUT", YMODEL_PAD, {YPIN_OUTPUT, YPIN_POWER | YPIN_HIGHWAY, YPIN_OUTPUT | YPIN_HIGHWAY}, YPIN_OUTPUT},
      {"ICPORTINPUT_OVERLAP", YMODEL_PAD, {}, 0},
      {"ANYPAD", YMODEL_PAD, {YPIN_INPUT, YPIN_INPUT | YPIN_FREEWAY}, YPIN_INPUT},
      {"ANYPAD2", YMODEL_PAD, {YPIN_INPUT}, 0},
      {"STDIO", YMODEL_STANDARD, {YPIN_OUTPUT | YPIN_HIGHWAY}, 0},  // not a pad or port model
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model);
    YINST inst{};
    inst.name = const_cast<char *>("io1");
    inst.model = io_model(c.model, c.type, c.pins);
    const char *name = nullptr;
    EXPECT_EQ(FHisa_zorvex_io(&inst, &name), c.code);
    EXPECT_STREQ(name, "io1");
  }
  // A port pseudo instance names the design port.
  YINST port{};
  port.name = const_cast<char *>("_FHa");
  port.model = io_model("_FHIO_x", YMODEL_PORT, {YPIN_INPUT | YPIN_HIGHWAY});
  const char *name = nullptr;
  EXPECT_EQ(FHisa_zorvex_io(&port, &name), YPIN_INPUT);
  EXPECT_STREQ(name, "a");
  EXPECT_EQ(FHisa_zorvex_io(&port, nullptr), YPIN_INPUT);
}

TEST(BuildStamp, BeginsWithTheDateAndEndsTheLine) {
  std::string stamp = Ydate_compiled();
  ASSERT_GT(stamp.size(), 1u);
  EXPECT_EQ(stamp.back(), '\n');
  EXPECT_NE(stamp.substr(0, 3).find_first_not_of(" 0123456789"), std::string::npos);  // a month name first
  EXPECT_NE(stamp.find(" by "), std::string::npos);
}

}  // namespace
