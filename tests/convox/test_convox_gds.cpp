// GDS2 streams through the translator: streams made byte by byte here and
// by KLayout read into the GDS library and written back (the records
// compared byte for byte, KLayout and Magic reading what was written), gcd
// read from LEF and DEF and written with its routing against KLayout's own
// reading of it, and the answers to broken streams, unsafe names, a full
// disk and bad layer definitions.
#include <sys/stat.h>

#include <ctime>
#include <functional>

#include "convox_fixture.h"
#include "gds_streams.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace gdsstream;

namespace {

// User units of 1 at 1e-6 metres: a stream in microns.
const std::string kMicronUnits = record(3, 5, bytes({0x41, 0x10, 0, 0, 0, 0, 0, 0, 0x3C, 0x10, 0xC6, 0xF7, 0xA0, 0xB5,
                                                     0xED, 0x8D}));

// ---- records of a written stream

struct Record {
  int type, datatype;
  std::string data;
};

std::vector<Record> records(const std::string &stream) {
  std::vector<Record> out;
  for (size_t at = 0; at + 4 <= stream.size();) {
    size_t n = (static_cast<unsigned char>(stream[at]) << 8) | static_cast<unsigned char>(stream[at + 1]);
    if (n < 4 || at + n > stream.size()) break;
    out.push_back({static_cast<unsigned char>(stream[at + 2]), static_cast<unsigned char>(stream[at + 3]),
                   stream.substr(at + 4, n - 4)});
    at += n;
  }
  return out;
}

int value2(const std::string &data, size_t at) {
  return static_cast<short>((static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]));
}
int value4(const std::string &data, size_t at) {
  return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(data[at])) << 24) |
                          (static_cast<unsigned>(static_cast<unsigned char>(data[at + 1])) << 16) |
                          (static_cast<unsigned>(static_cast<unsigned char>(data[at + 2])) << 8) |
                          static_cast<unsigned char>(data[at + 3]));
}

// The records of a type, in order.
std::vector<Record> of_type(const std::vector<Record> &all, int type) {
  std::vector<Record> out;
  for (const Record &r : all)
    if (r.type == type) out.push_back(r);
  return out;
}

// A stream with the data of its date records cleared.
std::string without_dates(const std::string &stream) {
  std::string out;
  for (const Record &r : records(stream))
    out += record(r.type, r.datatype, (r.type == 1 || r.type == 5) ? std::string(r.data.size(), '\0') : r.data);
  return out;
}

bool have(const char *program) { return system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

const char *const kRoundTrip = "icread_gds2 -noconvert in.gds\nicwrite_gds2 -allstructs out.gds\n";

}  // namespace

class ConvoxGds : public ConvoxTest {
 protected:
  // A stream written into the folder, read and written back.
  ztest::RunResult round_trip(const std::string &stream, const std::string &extra = "") {
    ztest::write_file(dir.file("in.gds"), stream);
    return script(std::string("icread_gds2 -noconvert in.gds\n") + extra, "lib");
  }

  ztest::RunResult klayout(const std::string &tool, const std::vector<std::string> &defines) {
    std::vector<std::string> argv{"/usr/bin/env", "klayout", "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/" + tool};
    for (const std::string &d : defines) argv.insert(argv.end(), {"-rd", d});
    return ztest::run(argv, {}, dir.path());
  }
};

// The record forms of the writer, each from a stream read and written back.
TEST_F(ConvoxGds, RecordsAreWrittenByteForByte) {
  struct Case {
    const char *name;
    std::string stream;
    const char *write;
    std::function<void(const std::vector<Record> &)> check;
  };
  const std::string angle90 = record(26, 1, be2(0)) + record(28, 5, bytes({0x42, 0x5A, 0, 0, 0, 0, 0, 0}));
  const std::string angle_neg = record(26, 1, be2(0x8000)) + record(28, 5, bytes({0xC1, 0x18, 0, 0, 0, 0, 0, 0}));
  const Case cases[] = {
      {"library header: stored version, dates and the default unit bytes",
       library(structure("A", box(1, 0, 0, 10, 10)), 2023), "icwrite_gds2 -allstructs out.gds",
       [](const std::vector<Record> &r) {
         ASSERT_GE(r.size(), 4u);
         EXPECT_EQ(r[0].type, 0);
         EXPECT_EQ(value2(r[0].data, 0), 600);
         // A year stored as 2023 is the year 2023: written as years since 1900.
         EXPECT_EQ(value2(r[1].data, 0), 123);
         EXPECT_EQ(r[3].data, bytes({0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF, 0x39, 0x44, 0xB8, 0x2F, 0xA0,
                                     0x9B, 0x5A, 0x53}));
         EXPECT_TRUE(of_type(r, 34).empty()) << "no GENERATIONS record";
       }},
      {"reals: 1.0 is 41 10 00 ..., a metre per user unit of 1e-6 goes with it",
       library(structure("A", box(1, 0, 0, 10, 10))), "icwrite_gds2 -allstructs -userUnitsPerDBUnit 1 out.gds",
       [](const std::vector<Record> &r) {
         EXPECT_EQ(of_type(r, 3).at(0).data.substr(0, 8), bytes({0x41, 0x10, 0, 0, 0, 0, 0, 0}));
         EXPECT_EQ(of_type(r, 3).at(0).data.substr(8), bytes({0x3C, 0x10, 0xC6, 0xF7, 0xA0, 0xB5, 0xED, 0x8D}));
         // 10 database units of 0.001 are 0.01 units of 1.
         EXPECT_EQ(value4(of_type(r, 16).at(0).data, 8), 0);
       }},
      {"reals: 90 and -1.5 read and written as stored; ANGLE only when not 0",
       library(structure("A", box(1, 0, 0, 10, 10)) +
               structure("T", sref("A", angle90, 5, 5) + sref("A", angle_neg, 7, 7) +
                                  sref("A", record(26, 1, be2(0)), 9, 9))),
       "icwrite_gds2 -allstructs out.gds",
       [](const std::vector<Record> &r) {
         auto angles = of_type(r, 28);
         ASSERT_EQ(angles.size(), 2u);
         EXPECT_EQ(angles[0].data, bytes({0x42, 0x5A, 0, 0, 0, 0, 0, 0}));
         EXPECT_EQ(angles[1].data, bytes({0xC1, 0x18, 0, 0, 0, 0, 0, 0}));
         EXPECT_EQ(value2(of_type(r, 26).at(1).data, 0), static_cast<short>(0x8000));
       }},
      {"names: an odd name is padded with one NUL, structure dates kept",
       library(structure("abc", box(1, 0, 0, 10, 10))), "icwrite_gds2 -allstructs out.gds",
       [](const std::vector<Record> &r) {
         EXPECT_EQ(of_type(r, 6).at(0).data, std::string("abc\0", 4));
         EXPECT_EQ(value2(of_type(r, 5).at(0).data, 0), 100);
       }},
      {"units: design units convert with halves going up (1.5 -> 2, -1.5 -> -1)",
       head(123, 600, kMicronUnits) + structure("A", box(1, -3, -3, 3, 3)) + bare(4),
       "icwrite_gds2 -allstructs -userUnitsPerDBUnit 2 out.gds",
       [](const std::vector<Record> &r) {
         const std::string xy = of_type(r, 16).at(0).data;
         EXPECT_EQ(value4(xy, 0), -1);
         EXPECT_EQ(value4(xy, 16), 2);
       }},
      {"texts: a 300-byte label and a label with a blank stay as they are",
       library(structure("A", label(10, std::string(300, 'L'), 1, 1) + label(10, "A B", 2, 2))),
       "icwrite_gds2 -allstructs out.gds",
       [](const std::vector<Record> &r) {
         auto strings = of_type(r, 25);
         ASSERT_EQ(strings.size(), 2u);
         EXPECT_EQ(strings[0].data, std::string(300, 'L'));
         EXPECT_EQ(strings[1].data, std::string("A B\0", 4));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto r = round_trip(c.stream, std::string(c.write) + "\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    c.check(records(file("out.gds")));
  }
}

TEST_F(ConvoxGds, TheDesignStreamHasTheDefaultHeaderAndStructuresOfTimeZero) {
  add_gcd();
  ztest::run({"/bin/mkdir", "-p", dir.file("tmp")});
  ztest::write_file(dir.file("run.tcl"), "icread_par\nicread_lib\nicread_ckt\nicwrite_gds2 -avoid_design none.gds\n"
                                         "icwrite_gds2 gcd.gds\nicwrite_gds2 -internalize\n"
                                         "icwrite_gds2 -allstructs inside.gds\n"
                                         "puts \"failed:[catch {icwrite_gds2 -internalize -reference micron.gds}]\"\n");
  ztest::write_file(dir.file("micron.gds"), head(123, 600, kMicronUnits) + structure("S", box(1, 0, 0, 1, 1)) + bare(4));
  auto r = ztest::run({CONVOX, "-Q", "-d", "run.tcl", "gcd"}, {{"ICDIR", icdir}, {"TMPDIR", dir.file("tmp")}},
                      dir.path());
  // The library written last places cells it does not hold (the design's
  // models): those are reported, the rest is written.
  EXPECT_THAT(r.err, HasSubstr("ERROR[calma_write_top_struct]:Could not find structure:"));
  auto rs = records(file("gcd.gds"));
  ASSERT_GE(rs.size(), 6u);
  // HEADER of 6 bytes with version 3; BGNLIB of 28 with the same time twice;
  // UNITS of 20 with the default bytes of 0.001 and 1e-9.
  EXPECT_EQ(rs[0].data, be2(3));
  ASSERT_EQ(rs[1].data.size(), 24u);
  EXPECT_EQ(rs[1].data.substr(0, 12), rs[1].data.substr(12));
  EXPECT_EQ(rs[3].data, kUnits.substr(4));
  time_t now = time(nullptr);
  struct tm today = {}, zero = {};
  localtime_r(&now, &today);
  time_t epoch = 0;
  localtime_r(&epoch, &zero);
  EXPECT_EQ(value2(rs[1].data, 0), today.tm_year);
  EXPECT_EQ(rs[2].data, "zorvex");
  EXPECT_EQ(rs[3].type, 3);
  EXPECT_EQ(rs[4].type, 5) << "no GENERATIONS record";
  EXPECT_EQ(value2(rs[4].data, 0), zero.tm_year);
  EXPECT_EQ(value2(rs[4].data, 4), zero.tm_mday);
  EXPECT_EQ(rs[4].data.substr(0, 12), rs[4].data.substr(12));
  auto names = of_type(rs, 6);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].data, "gcd_placed");
  EXPECT_EQ(names[1].data, std::string("gcd\0", 4));
  // Without design structures only the header and the end remain.
  EXPECT_EQ(records(file("none.gds")).size(), 5u);
  // Internalized, the design's structures join the GDS library through a
  // private temporary file, which goes, also when a reference stream fails
  // the write.
  EXPECT_THAT(r.out, HasSubstr("failed:1\n"));
  std::vector<std::string> inside;
  for (const Record &rec : of_type(records(file("inside.gds")), 6)) inside.push_back(rec.data.c_str());
  EXPECT_EQ(inside, (std::vector<std::string>{"gcd_placed", "gcd"}));
  EXPECT_EQ(ztest::run({"/bin/ls", "-A", dir.file("tmp")}).out, "");
}

// The grammar's token numbers: FLOAT 257, INTEGER 258, STRING 259, the
// record names from ANGLE 260 to XY 316, as the parser's trace shows them.
TEST_F(ConvoxGds, TheStreamGivesTheGrammarItsTokenNumbers) {
  ztest::write_file(dir.file("in.gds"),
                    library(structure("A", sref("B", record(26, 1, be2(0)) + record(28, 5, bytes({0x42, 0x5A, 0, 0, 0, 0, 0, 0})), 1, 1) +
                                               label(10, "x", 0, 0))));
  ztest::write_file(dir.file("run.tcl"), "icread_gds2 -noconvert in.gds\n");
  auto r = ztest::run({CONVOX, "-Q", "-d", "run.tcl", "lib"}, {{"ICDIR", icdir}, {"YYDEBUG", "1"}}, dir.path());
  for (const char *token : {"reading 281 (HEADER)", "reading 258 (INTEGER)", "reading 259 (STRING)",
                            "reading 257 (FLOAT)", "reading 260 (ANGLE)", "reading 303 (STRINGGDS)",
                            "reading 316 (XY)", "reading 277 (ENDSTR)", "reading 0 ("})
    EXPECT_THAT(r.out + r.err, HasSubstr(token));
}

// What the reader reports, and the library it keeps.
TEST_F(ConvoxGds, ReadingReportsWhatTheStreamHolds) {
  const std::string a = structure("A", box(1, 0, 0, 10, 10));
  const std::string a2 = structure("A", box(2, 0, 0, 20, 20));
  const std::string mag_without_angle =
      structure("R", bare(10) + text(18, "A") + record(26, 1, be2(0)) +
                         record(27, 5, bytes({0x41, 0x20, 0, 0, 0, 0, 0, 0})) + points({0, 0}) + bare(17));
  const std::string elflags = structure("E", bare(8) + i2(13, 1) + i2(14, 0) + i2(38, 0) +
                                                 points({0, 0, 5, 0, 5, 5, 0, 0}) + bare(17));
  struct Case {
    const char *name;
    std::string stream;
    const char *options;
    std::vector<std::string> said;
    std::vector<int> layers_written;  // layers of the boundaries written back, in order
  } cases[] = {
      {"release 6.0", library(a), "", {"Library written using GDS-II Release 6.0\n"}, {1}},
      {"release 3.0", head(123, 3) + a + bare(4), "", {"Library written using GDS-II Release 3.0\n"}, {1}},
      {"release 6.1", head(123, 601) + a + bare(4), "", {"Library written using GDS-II Release 6.1\n"}, {1}},
      {"an empty structure", library(structure("Z", "") + a), "", {"Empty structure:Z\n"}, {1}},
      {"a redundant structure is ignored", library(a + a2), "", {"Ignoring redundant gds struct:A...\n"}, {1}},
      {"or replaces the first with -replace", library(a + a2), "-replace", {"Replacing gds struct:A...\n"}, {2}},
      {"an unsupported record is passed over", library(elflags), "", {"Unsupported gds encountered:ELFLAGS\n"}, {1}},
      {"MAG without ANGLE is a syntax error", library(a + mag_without_angle), "",
       {"problem reading in.gds:", "Found XY.\nExpected ANGLE\n"}, {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ztest::write_file(dir.file("in.gds"), c.stream);
    auto r = script(std::string("catch {icread_gds2 -noconvert ") + c.options + " in.gds}\n"
                    "icwrite_gds2 -allstructs out.gds\n", "lib");
    for (const std::string &s : c.said) EXPECT_THAT(r.out + r.err, HasSubstr(s));
    std::vector<int> layers;
    for (const Record &rec : of_type(records(file("out.gds")), 13)) layers.push_back(value2(rec.data, 0));
    EXPECT_EQ(layers, c.layers_written);
  }
}

TEST_F(ConvoxGds, TheTextFormReadsTheSameLibraryAndItsPointsAreCounted) {
  const std::string stream = library(structure("A", box(1, 0, 0, 10, 10) + label(10, "A B", 5, 5)) +
                                     structure("PATH", sref("A", record(26, 1, be2(0x8000)), 3, 4)));
  ztest::write_file(dir.file("in.gds"), stream);
  auto r = script("icread_gds2 -noconvert in.gds\nicwrite_gds2 -allstructs direct.gds\n"
                  "icread_gds2 -noconvert -replace -two_pass in.gds\nicwrite_gds2 -allstructs two.gds\n"
                  "icread_gds2 -dump in.gds\n", "lib");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(file("two.gds"), file("direct.gds"));
  const std::string dump = file("in.gdstxt");
  EXPECT_THAT(dump, HasSubstr("STRING \"A B\"\n"));
  EXPECT_THAT(dump, HasSubstr("STRNAME PATH\n"));
  EXPECT_THAT(dump, HasSubstr("XY 5\n 0 0\n 10 0\n"));
  // Five points announced, six given: the sixth is reported with its line.
  std::string text = dump;
  text.replace(text.find("XY 5\n"), 5, "XY 5\n 7 7\n");
  ztest::write_file(dir.file("more.gdstxt"), text);
  auto more = script("icread_gds2 -noconvert -replace -ascii more.gdstxt\n", "lib");
  EXPECT_THAT(more.out + more.err, HasSubstr("Invalid number of points around line:16\n"));
}

// A plain boundary's records are taken in one step; every other form record
// by record.  The library is the same as the text form's, and the records
// are counted one by one, in the totals and in the messages.
TEST_F(ConvoxGds, PlainBoundariesReadAsTheirRecordsOneByOne) {
  const std::string square = points({0, 0, 0, 8, 8, 8, 8, 0, 0, 0});
  const std::string shapes =
      box(1, 0, 0, 10, 10) + box(2, 5, 5, 20, 20) +                                        // plain
      bare(8) + record(13, 3, be4(3)) + i2(14, 0) + square + bare(17) +                    // a four-byte layer
      bare(8) + i2(13, 4) + i2(14, 1) + square + i2(43, 7) + text(44, "p") + bare(17) +    // a property
      bare(8) + i2(13, 5) + i2(14, 0) + i2(38, 0) + square + bare(17) +                    // an unsupported record
      i2(38, 0) + box(6, 1, 1, 2, 2) +                                                      // after one
      box(7, 3, 3, 4, 4);
  const std::string stream = library(structure("A", shapes) + structure("B", box(8, 0, 0, 1, 1)));
  ztest::write_file(dir.file("in.gds"), stream);
  auto r = script("icread_gds2 -noconvert in.gds\nicwrite_gds2 -allstructs direct.gds\n"
                  "icread_gds2 -noconvert -replace -two_pass in.gds\nicwrite_gds2 -allstructs two.gds\n",
                  "lib");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(file("direct.gds"), file("two.gds"));
  EXPECT_EQ(of_type(records(file("direct.gds")), 8).size(), 8u);
  EXPECT_THAT(r.out, HasSubstr("Gds records read:" + std::to_string(records(stream).size()) +
                               " bytes:" + std::to_string(stream.size()) + "\n"));
  // A bad record after plain boundaries is named by its own number.
  const std::string broken = head() + structure("A", box(1, 0, 0, 10, 10) + box(2, 0, 0, 5, 5)) + be2(2) +
                             bytes({8, 0});
  ztest::write_file(dir.file("in.gds"), broken);
  auto b = script("catch {icread_gds2 -noconvert in.gds}\n", "lib");
  EXPECT_THAT(b.out + b.err, HasSubstr("in in.gds at record " + std::to_string(records(broken).size() + 1) + " "));
  // In microns a point can lie past the 32-bit range of the design units:
  // the boundary holding one reads as the text form reads it, every point.
  const std::string far = points({1, 2, 5, 2, 5, 3000000, 1, 3000000, 1, 2});
  ztest::write_file(dir.file("in.gds"), head(123, 600, kMicronUnits) +
                                            structure("F", box(1, 0, 0, 2, 2) + bare(8) + i2(13, 2) + i2(14, 0) +
                                                               far + bare(17) + box(3, 1, 1, 4, 4)) +
                                            bare(4));
  auto f = script("icread_gds2 -noconvert in.gds\nicwrite_gds2 -allstructs direct.gds\n"
                  "icread_gds2 -noconvert -replace -two_pass in.gds\nicwrite_gds2 -allstructs two.gds\n",
                  "lib");
  ASSERT_EQ(f.status, 0) << f.out << f.err;
  EXPECT_EQ(file("direct.gds"), file("two.gds"));
  auto xy = of_type(records(file("direct.gds")), 16);
  ASSERT_EQ(xy.size(), 3u);
  EXPECT_EQ(value4(xy[1].data, 8), value4(xy[2].data, 0) * 5) << "the second point is (5, 2) microns";
}

// Boundaries of five points round a rectangle are kept as boxes: each
// comes back point for point, from any corner either way round, read
// directly, through the grammar (with a property) or through the text form;
// the shapes that only look like boxes come back as they were too.
TEST_F(ConvoxGds, BoxesComeBackPointForPoint) {
  const std::vector<std::vector<int>> shapes = {
      {0, 0, 10, 0, 10, 20, 0, 20, 0, 0},   {0, 0, 0, 20, 10, 20, 10, 0, 0, 0},
      {10, 0, 10, 20, 0, 20, 0, 0, 10, 0},  {10, 0, 0, 0, 0, 20, 10, 20, 10, 0},
      {10, 20, 0, 20, 0, 0, 10, 0, 10, 20}, {10, 20, 10, 0, 0, 0, 0, 20, 10, 20},
      {0, 20, 0, 0, 10, 0, 10, 20, 0, 20},  {0, 20, 10, 20, 10, 0, 0, 0, 0, 20},
      {-5, -7, -5, 3, 8, 3, 8, -7, -5, -7},
      {0, 0, 0, 20, 0, 20, 0, 0, 0, 0},     // no width
      {0, 0, 10, 0, 10, 20, 0, 20, 10, 0},  // not back to the first point
      {0, 0, 10, 0, 10, 20, 10, 0, 0, 0},   // back along the same edge
      {0, 0, 10, 0, 10, 20, 0, 20},         // four points
  };
  std::string elements;
  std::vector<std::string> xy;
  for (const std::vector<int> &shape : shapes) {
    std::string data;
    for (int v : shape) data += be4(v);
    for (const std::string &property : {std::string(), i2(43, 7) + text(44, "p")}) {
      elements += bare(8) + i2(13, 1) + i2(14, 0) + record(16, 3, data) + property + bare(17);
      xy.push_back(data);
    }
  }
  ztest::write_file(dir.file("in.gds"), library(structure("A", elements)));
  auto r = script("icread_gds2 -noconvert in.gds\nicwrite_gds2 -allstructs direct.gds\n"
                  "icread_gds2 -noconvert -replace -two_pass in.gds\nicwrite_gds2 -allstructs two.gds\n",
                  "lib");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char *written : {"direct.gds", "two.gds"}) {
    SCOPED_TRACE(written);
    std::vector<std::string> back;
    for (const Record &rec : of_type(records(file(written)), 16)) back.push_back(rec.data);
    EXPECT_EQ(back, xy);
  }
}

// Broken streams: the message names the file and the record, the library
// keeps what was read before, and nothing crashes.
TEST_F(ConvoxGds, BrokenStreamsAreReportedAndKeepWhatWasRead) {
  const std::string good = head() + structure("A", box(1, 0, 0, 10, 10));
  const std::string b = structure("B", box(2, 0, 0, 10, 10));
  struct Case {
    const char *name;
    std::string stream;
    std::string said;
    const char *cell;  // the cell the message names with the file and the record, if any
  } cases[] = {
      {"cut inside a record", good + b.substr(0, b.size() - 9), "Unexpected EOF.\n", "B"},
      {"a length past the end", good + be2(200) + bytes({8, 0}), "Unexpected EOF.\n", "unknown"},
      {"a length below 4", good + be2(2) + bytes({8, 0}) + b + bare(4), "Record length below 4.\n", "unknown"},
      {"no ENDLIB", good, "Found end-of-file.\nExpected ", nullptr},
      {"an empty file", "", "Zero length file:in.gds\n", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ztest::write_file(dir.file("in.gds"), c.stream);
    auto r = script("puts \"read:[catch {icread_gds2 -noconvert in.gds}]\"\nicwrite_gds2 -allstructs kept.gds\n",
                    "lib");
    EXPECT_GE(r.status, 0) << "killed by signal " << r.signal;
    EXPECT_THAT(r.out + r.err, HasSubstr("read:1"));
    EXPECT_THAT(r.out + r.err, HasSubstr(c.said));
    if (c.cell) {
      EXPECT_THAT(r.out + r.err, HasSubstr(std::string("Error while reading cell \"") + c.cell + "\": "));
      EXPECT_THAT(r.out + r.err, HasSubstr("in in.gds at record "));
    }
    if (!c.stream.empty()) {
      auto kept = of_type(records(file("kept.gds")), 6);
      ASSERT_FALSE(kept.empty());
      EXPECT_STREQ(kept[0].data.c_str(), "A");
    }
  }
}

// Names that are not stream names, structures of reference streams and the
// output's own failures.
TEST_F(ConvoxGds, WritingKeepsNamesApartAndStaysInsideItsFolders) {
  // "a b" and "a-b" both become aXb: the second is made unique and the
  // references follow.
  ztest::write_file(dir.file("in.gds"),
                    library(structure("a b", box(1, 0, 0, 1, 1)) + structure("a-b", box(2, 0, 0, 2, 2)) +
                            structure("top", sref("a b", "", 0, 0) + sref("a-b", "", 5, 5))));
  auto r = script(kRoundTrip, "lib");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out + r.err, HasSubstr("Structure a-b is written as aXb_1: its name is taken.\n"));
  auto rs = records(file("out.gds"));
  std::vector<std::string> defined, placed;
  for (const Record &rec : of_type(rs, 6)) defined.push_back(rec.data.c_str());
  for (const Record &rec : of_type(rs, 18)) placed.push_back(rec.data.c_str());
  EXPECT_EQ(defined, (std::vector<std::string>{"aXb", "aXb_1", "top"}));
  EXPECT_EQ(placed, (std::vector<std::string>{"aXb", "aXb_1"}));
  EXPECT_EQ(of_type(rs, 13).at(1).data, be2(2)) << "aXb_1 is a-b";

  // Reference streams: a structure named "../x" stays a structure; the
  // second definition of R wins; the temporary files go.
  ztest::run({"/bin/mkdir", "-p", dir.file("work/tmp")});
  ztest::write_file(dir.file("work/ref1.gds"), library(structure("R", box(5, 0, 0, 1, 1)) + structure("../x", box(6, 0, 0, 1, 1))));
  ztest::write_file(dir.file("work/ref2.gds"), library(structure("R", box(7, 0, 0, 1, 1))));
  ztest::write_file(dir.file("work/in.gds"), library(structure("own", box(1, 0, 0, 1, 1))));
  ztest::write_file(dir.file("work/run.tcl"), "icread_gds2 -noconvert in.gds\n"
                                              "icwrite_gds2 -allstructs -reference ref1.gds -reference ref2.gds out.gds\n");
  auto ref = ztest::run({CONVOX, "-Q", "-d", "run.tcl", "lib"}, {{"ICDIR", icdir}, {"TMPDIR", dir.file("work/tmp")}},
                        dir.file("work"));
  ASSERT_EQ(ref.status, 0) << ref.out << ref.err;
  EXPECT_FALSE(exists("x")) << "nothing outside the folder";
  EXPECT_EQ(ztest::run({"/bin/ls", "-A", dir.file("work/tmp")}).out, "");
  auto out = records(file("work/out.gds"));
  std::vector<std::string> names;
  for (const Record &rec : of_type(out, 6)) names.push_back(rec.data.c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"R", "XXXx", "own"}));
  EXPECT_EQ(of_type(out, 13).at(0).data, be2(7)) << "R from ref2.gds";

  // A reference stream in other units fails the write, which leaves no file.
  ztest::write_file(dir.file("work/ref3.gds"), head(123, 600, kMicronUnits) + structure("S", box(1, 0, 0, 1, 1)) + bare(4));
  ztest::write_file(dir.file("work/run.tcl"), "icread_gds2 -noconvert in.gds\n"
                                              "puts \"write:[catch {icwrite_gds2 -allstructs -reference ref3.gds units.gds}]\"\n");
  auto units = ztest::run({CONVOX, "-Q", "-d", "run.tcl", "lib"}, {{"ICDIR", icdir}}, dir.file("work"));
  EXPECT_THAT(units.out + units.err, HasSubstr("write:1"));
  EXPECT_THAT(units.out + units.err, HasSubstr("mismatch between unit definitions.\n"));
  EXPECT_FALSE(exists("work/units.gds"));
}

// A disk that fills up fails the write and leaves no half file: first a
// file-size limit (writes then fail as on a full disk), then a real full
// disk, a small tmpfs in a private mount namespace, where a stream written
// before stays whole and both the library and the design writes fail.
TEST_F(ConvoxGds, AFullDiskFailsTheWriteWithoutAHalfFile) {
  std::string elements;
  for (int i = 0; i < 3000; ++i) elements += box(1, i, 0, i + 1, 1);
  ztest::write_file(dir.file("in.gds"), library(structure("big", elements)));
  ztest::write_file(dir.file("run.tcl"), "icread_gds2 -noconvert in.gds\n"
                                         "puts \"write:[catch {icwrite_gds2 -allstructs out.gds}]\"\n");
  auto r = ztest::run({"/bin/sh", "-c", std::string("trap '' XFSZ; ulimit -f 64; exec ") + CONVOX + " -Q -d run.tcl lib"},
                      {{"ICDIR", icdir}}, dir.path());
  EXPECT_THAT(r.out + r.err, HasSubstr("write:1"));
  EXPECT_FALSE(exists("out.gds"));
  EXPECT_EQ(ztest::run({"/bin/sh", "-c", "ls -A | grep -c out.gds || true"}, {}, dir.path()).out, "0\n");

  add_gcd();
  ztest::run({"/bin/mkdir", "-p", dir.file("full")});
  ztest::write_file(dir.file("full.tcl"), "icread_par\nicread_lib\nicread_ckt\nicread_gds2 -noconvert in.gds\n"
                                          "icwrite_gds2 -allstructs ref.gds\n"
                                          "puts \"old:[catch {icwrite_gds2 -allstructs full/old.gds}]\"\n"
                                          "puts \"library:[catch {icwrite_gds2 -allstructs full/old.gds}]\"\n"
                                          "puts \"design:[catch {icwrite_gds2 full/gcd.gds}]\"\n");
  // The stream of 3000 boxes (about 190 kB) fits in 220 kB; after it neither
  // a second copy nor gcd's design stream (about 60 kB) does.
  const std::string shell = std::string("mount -t tmpfs -o size=220k none full || exit 77; "
                                        "ICDIR=") + icdir + " " + CONVOX + " -Q -d full.tcl gcd; "
                                        "ls -A full; cp full/old.gds kept.gds";
  ztest::run({"/bin/sh", "-c", std::string(CONVOX) + " -Q -d run.tcl lib >/dev/null 2>&1"}, {{"ICDIR", icdir}},
             dir.path());
  ASSERT_GT(file("out.gds").size(), 180000u) << "the stream written without a limit";
  ASSERT_LT(file("out.gds").size(), 210000u);
  auto full = ztest::run({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", shell}, {}, dir.path());
  if (full.status == 77 || full.out.empty()) GTEST_SKIP() << "no private mounts here: " << full.err;
  EXPECT_THAT(full.out, HasSubstr("old:0\n"));
  EXPECT_THAT(full.out, HasSubstr("library:1\n"));
  EXPECT_THAT(full.out, HasSubstr("design:1\n"));
  EXPECT_THAT(full.out + full.err, HasSubstr("No space left on device"));
  EXPECT_THAT(full.out, testing::EndsWith("\nold.gds\n")) << "only the first stream";
  EXPECT_TRUE(without_dates(file("kept.gds")) == without_dates(file("ref.gds"))) << "and whole";
}

TEST_F(ConvoxGds, LayerDefinitionsRefuseUnknownLayersAndRuleScriptsStayData) {
  auto r = script("puts \"port:[catch {icgds_define PORT nosuch TEXT 60:1}]\"\n"
                  "puts \"ports:[icgds_define PORT]\"\n"
                  "icgds_define PORT 8 TEXT 60:1\n"
                  "puts \"ports:[icgds_define PORT]\"\n"
                  "puts \"layer:[catch {icgds_define LAYER m1 metal1 HORIZONTAL METAL}]\"\n"
                  "icgds_define LAYER 1:0 poly VERTICAL POLY\n"
                  "icgds_define LAYER 2:0 poly VERTICAL POLY MERGE\n"
                  "puts \"map:[icgds_define LAYER 2:0]\"\n"
                  "icgds_define KEEPOUT 1:0 2:0 2\n"
                  "puts \"keepouts:[llength [icgds_define KEEPOUT 1:0 2:0 3]]\"\n"
                  "puts \"boundaries:[icgds_define BOUNDARY 62]\"\n"
                  "namespace eval ::icrules { proc substitute_rule {name rule} { error \"no rule for $name\" } }\n"
                  "puts \"rule:[catch {icgds_define RULE r1 {m1 OR m2}} msg] $msg\"\n"
                  "namespace eval ::icrules {\n"
                  "  proc substitute_rule {name rule} { set ::seen [list $name $rule]; return $rule } }\n"
                  "catch {icgds_define RULE {[exec touch pwned]} {a OR b}}\n"
                  "puts \"seen:$::seen\"\n",
                  "lib");
  EXPECT_THAT(r.out + r.err, HasSubstr("port:1"));
  EXPECT_THAT(r.out + r.err, HasSubstr("Unknown gds layer:nosuch"));
  EXPECT_THAT(r.out + r.err, HasSubstr("ports:\n"));
  EXPECT_THAT(r.out + r.err, HasSubstr("ports:{PORT 8:0 TEXT 60:1}\n"));
  EXPECT_THAT(r.out + r.err, HasSubstr("layer:1"));
  EXPECT_THAT(r.out + r.err, HasSubstr("map:{LAYER 2:0 poly VERTICAL POLY}\n"));
  EXPECT_THAT(r.out, HasSubstr("keepouts:1\n")) << "a keepout defined again is one definition";
  EXPECT_THAT(r.out, HasSubstr("boundaries:62:0\n"));
  EXPECT_THAT(r.out + r.err, HasSubstr("no rule for r1"));
  EXPECT_THAT(r.out + r.err, HasSubstr("rule:1 "));
  EXPECT_THAT(r.out + r.err, HasSubstr("seen:{[exec touch pwned]} {a OR b 501:0) ENDLAYERS}\n"));
  EXPECT_FALSE(exists("pwned"));
}

// The listings of the layer map that the definitions answer with, on gcd's
// technology: each definition kind, a layer's technology facts, and the
// errors of an empty map and of a pair without a technology layer.
TEST_F(ConvoxGds, TheLayerMapListsWhatWasDefined) {
  add_gcd();
  struct Case {
    const char *command, *answer;
  } cases[] = {
      {"icgds_define BOUNDARY", "1 ERROR[icgds_def_info]:No gds2 definitions found."},
      {"icgds_define STAIRSTEP", "0 "},
      {"icgds_define LAYER 11:0 metal1 HORIZONTAL METAL", "0 "},
      {"icgds_define LAYER 13:0 metal2 VERTICAL METAL NOOUT", "0 "},
      {"icgds_define BOUNDARY 62", "0 62:0"},
      {"icgds_define SHAREDBOUNDARY 63:1", "0 63:1"},
      {"icgds_define PORT 11:0 TEXT 60:1", "0 {PORT 11:0 TEXT 60:1}"},
      {"icgds_define PORT 13:0 TEXT 60:2", "0 {PORT 11:0 TEXT 60:1} {PORT 13:0 TEXT 60:2}"},
      {"icgds_define PORT LIST 13:0", "0 {PORT 13:0 TEXT 60:2}"},
      {"icgds_define PORT TEXT 60:1", "0 {PORT 11:0 TEXT 60:1}"},
      {"icgds_define STAIRSTEP 0.5", "0 0.500"},
      {"icgds_define TEXT 60:1 -assoc 11:0", "0 "},
      {"icgds_define KEEPOUT 11:0 13:0 0.2", "0 {KEEPOUT 11:0 13:0 0.200}"},
      // Keepouts list by the layer they are on, then by the layer causing them.
      {"icgds_define KEEPOUT 13:0 11:0 0.1 HOLLOW 0.05",
       "0 {KEEPOUT 13:0 11:0 0.100 HOLLOW 0.050} {KEEPOUT 11:0 13:0 0.200}"},
      {"icgds_define LAYER", "0 11:0 13:0 60:1 60:2 62:0 63:1"},
      {"icgds_define LAYER 11:0", "0 {LAYER 11:0 metal1 HORIZONTAL METAL SPACING 0.065 WIDTH 0.070}"},
      {"icgds_define LAYER 13:0", "0 {LAYER 13:0 metal2 VERTICAL METAL SPACING 0.070 WIDTH 0.070 NOOUTPUT}"},
      {"icgds_define LAYER 99:0", "0 "},
      {"icgds_define LAYER 62:0", "1 ERROR[icgds_def_info]:Unable to get zorvex layer name for:62:0"},
  };
  std::string text = "icread_par\n";
  for (const Case &c : cases) text += std::string("puts \"<[catch {") + c.command + "} m] $m>\"\n";
  auto r = script(text);
  ASSERT_GE(r.status, 0) << "killed by signal " << r.signal;
  size_t at = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    size_t from = r.out.find('<', at), to = r.out.find(">\n", from);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(r.out.substr(from + 1, to - from - 1), c.answer);
    at = to;
  }
}

TEST_F(ConvoxGds, RuleLayersAreReadByTheSizer) {
  // The installation's substitution turns an expression into rules with
  // its GDS pairs as inputs and the rule layer as output.
  auto r = script("puts \"ok:[catch {icgds_define RULE both {1:0 OR 2:0 OVERSIZED 1}}]\"\n"
                  "puts \"named:[catch {icgds_define RULE grown {both UNDERSIZED 1} -gds 41:0}]\"\n"
                  "puts \"bad:[catch {icgds_define RULE wrong {1:0 AND}}]\"\n"
                  "puts \"plain:[catch {icgds_define RULE r3 {LAYERIN 3:0 ENDLAYERS r3 = MCR 3:0} -nosub}]\"\n"
                  "icgds_define KEEPOUT ON 5:0 DUETO 6:0 OVERHANG 2\n",
                  "lib");
  EXPECT_THAT(r.out, HasSubstr("ok:0\n"));
  EXPECT_THAT(r.out, HasSubstr("named:0\n"));
  EXPECT_THAT(r.out + r.err, HasSubstr("problem reading script: line 3 near 'LAYEROUT' : Found LAYEROUT."));
  EXPECT_THAT(r.out, HasSubstr("bad:1\n"));
  EXPECT_THAT(r.out, HasSubstr("plain:0\n"));
  EXPECT_THAT(r.out + r.err, testing::Not(HasSubstr("cannot compute")));
  EXPECT_THAT(r.out + r.err, HasSubstr("OVERHANG keepouts are not supported: 6:0 on 5:0 gives no keepouts.\n"));
}

// ---- outside readers

TEST_F(ConvoxGds, KLayoutAndMagicReadWhatIsWrittenAsTheSource) {
  if (!have("klayout")) GTEST_SKIP() << "klayout is not installed";
  auto made = klayout("gds_fixtures.rb", {"out=fixtures.gds"});
  ASSERT_EQ(made.status, 0) << made.err;
  ztest::run({"/bin/cp", data("gds/sky130_fd_sc_hd__inv_1.gds"), dir.file("inv.gds")});
  for (const char *source : {"fixtures.gds", "inv.gds"}) {
    SCOPED_TRACE(source);
    ztest::run({"/bin/cp", dir.file(source), dir.file("in.gds")});
    auto r = script(std::string(kRoundTrip) + "icread_gds2 -noconvert -replace out.gds\n"
                                              "icwrite_gds2 -allstructs again.gds\n",
                    "lib");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(without_dates(file("again.gds")), without_dates(file("out.gds")));
    auto compared = klayout("gds_compare.rb", {"a=in.gds", "b=out.gds"});
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_THAT(compared.out, HasSubstr("cells same "));
    EXPECT_THAT(compared.out, Not(HasSubstr("differ")));
    for (const std::string &line : lines_with(compared.out, "xor ")) EXPECT_EQ(line.substr(line.rfind(' ')), " 0") << line;
    EXPECT_FALSE(lines_with(compared.out, "xor ").empty());
    if (!have("magic")) continue;
    ztest::write_file(dir.file("magic.tcl"),
                      "gds read out.gds\nputs \"CELLS: [lsort [cellname list allcells]]\"\nquit -noprompt\n");
    auto magic = ztest::run({"/usr/bin/env", "magic", "-dnull", "-noconsole", "-T",
                             std::string(TEST_SOURCE_DIR) + "/../bench/nangate45_magic.tech", "magic.tcl"},
                            {}, dir.path());
    std::string cells = compared.out.substr(11, compared.out.find(" |") - 11);
    for (char &c : cells)
      if (c == ',') c = ' ';
    EXPECT_THAT(magic.out, HasSubstr("CELLS: (UNNAMED) " + cells + "\n"));
  }
}

// gcd read from LEF and DEF, its layers mapped, written with its routing:
// the routing equals KLayout's own reading of the DEF on every layer (but
// for the wire ends the routing store keeps without extensions), and each
// net label lies on metal of its net.
TEST_F(ConvoxGds, TheRoutedDesignMatchesKLayoutsReadingOfItsDef) {
  const std::string d = data("nangate45/");
  std::string map, define;
  for (int n = 1; n <= 10; ++n) {
    map += "metal" + std::to_string(n) + " NET,SPNET,VIA " + std::to_string(n) + " 0\n";
    define += "icgds_define LAYER " + std::to_string(n) + ":0 metal" + std::to_string(n) + " HORIZONTAL METAL\n";
    define += "icgds_define TEXT " + std::to_string(100 + n) + ":0 -assoc " + std::to_string(n) + ":0\n";
  }
  for (int n = 1; n <= 9; ++n) {
    map += "via" + std::to_string(n) + " NET,SPNET,VIA " + std::to_string(20 + n) + " 0\n";
    define += "icgds_define LAYER " + std::to_string(20 + n) + ":0 via" + std::to_string(n) + " HORIZONTAL CUT\n";
  }
  ztest::write_file(dir.file("gcd.map"), map);
  auto r = script("icread_lef " + d + "Nangate45_tech.lef\nicread_lef " + d + "Nangate45_stdcell.lef\nicread_def " + d +
                      "gcd_nangate45.def\n" + define + "icwrite_gds2 -create_vias -labels -properties gcd.gds\n",
                  "gcd");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  auto rs = records(file("gcd.gds"));
  auto names = of_type(rs, 6);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back().data, std::string("gcd\0", 4));
  auto placed = of_type(rs, 18);
  ASSERT_GE(placed.size(), 2u);
  EXPECT_EQ(placed[placed.size() - 2].data, "gcd_placed");
  EXPECT_EQ(placed.back().data, "gcd_routed");
  if (!have("klayout")) GTEST_SKIP() << "klayout is not installed";
  auto check = klayout("gds_routing_check.rb",
                       {"lef=" + d + "Nangate45_tech.lef," + d + "Nangate45_stdcell.lef", "def=" + d + "gcd_nangate45.def",
                        "map=gcd.map", "gds=gcd.gds", "cell=gcd_routed", "out=klayout.gds",
                        "halfwidths=1:35,2:35,3:35,4:70,5:70,6:70,7:200,8:200,9:400,10:400"});
  ASSERT_EQ(check.status, 0) << check.err;
  int layers = 0;
  for (const std::string &line : lines_with(check.out, "xor ")) {
    char layer[16];
    int xor_count = -1, ends = -1;
    ASSERT_EQ(sscanf(line.c_str(), "xor %15s %d ends %d", layer, &xor_count, &ends), 3) << line;
    EXPECT_EQ(xor_count, ends) << line;
    if (atoi(layer) > 20) {
      EXPECT_EQ(xor_count, 0) << line;
    }
    ++layers;
  }
  EXPECT_GE(layers, 10);
  int labels = 0, off = -1;
  ASSERT_EQ(sscanf(lines_with(check.out, "labels ").at(0).c_str(), "labels %d off %d", &labels, &off), 2);
  EXPECT_GT(labels, 1000);
  EXPECT_EQ(off, 0);
}

// gcd written with its placed structure (SREFs and instance labels), every
// cell instance then moved to the origin, and the placement read back from the
// stream: each instance returns to its DEF place and orientation.
TEST_F(ConvoxGds, ThePlacementReadBackFromTheStreamPutsEveryInstanceBack) {
  const std::string d = data("nangate45/");
  // The cells as structures of the library: placements name structures the
  // library holds.
  std::string cells, macros, lef = ztest::read_file(d + "Nangate45_stdcell.lef");
  for (size_t at = lef.find("\nMACRO "); at != std::string::npos; at = lef.find("\nMACRO ", at + 1)) {
    size_t from = at + 7;
    std::string name = lef.substr(from, lef.find_first_of(" \r\n", from) - from);
    cells += structure(name, box(1, 0, 0, 10, 10));
    macros += " " + name;
  }
  ztest::write_file(dir.file("cells.gds"), library(cells));
  auto r = script("icread_lef " + d + "Nangate45_tech.lef\nicread_lef " + d + "Nangate45_stdcell.lef\nicread_def " + d +
                      "gcd_nangate45.def\n"
                      "icgds_define PORT 1:0 TEXT 63:0\n"
                      "icwrite_gds2 gcd.gds\n"
                      "set cells {}\n"
                      "set macros {" + macros + "}\n"
                      "foreach i [icinstance get] {\n"
                      "  if {[lsearch -exact $macros [icinstance model $i]] < 0} continue\n"
                      "  lappend cells $i\n"
                      "  set want($i) \"[icinstance xpos $i] [icinstance ypos $i] [icinstance orient $i]\"\n"
                      "  icinstance xpos $i 0; icinstance ypos $i 0; icinstance orient $i 0\n"
                      "}\n"
                      "icread_gds2 -noconvert cells.gds\n"
                      "icread_gds2 -extract_placement gcd_placed gcd.gds\n"
                      "set bad 0\n"
                      "set turned 0\n"
                      "foreach i $cells {\n"
                      "  set got \"[icinstance xpos $i] [icinstance ypos $i] [icinstance orient $i]\"\n"
                      "  if {$got ne $want($i)} {incr bad; puts \"misplaced:$i $got, not $want($i)\"}\n"
                      "  if {[icinstance orient $i] != 0} {incr turned}\n"
                      "}\n"
                      "puts \"instances:[llength $cells] misplaced:$bad turned:$turned\"\n",
                  "gcd");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  auto summary = lines_with(r.out, "instances:");
  ASSERT_EQ(summary.size(), 1u) << r.out;
  int instances = 0, misplaced = -1, turned = 0;
  ASSERT_EQ(sscanf(summary[0].c_str(), "instances:%d misplaced:%d turned:%d", &instances, &misplaced, &turned), 3);
  EXPECT_GT(instances, 500);
  EXPECT_EQ(misplaced, 0) << r.out;
  EXPECT_GT(turned, 100);  // flipped rows: the orientations come back too
}
