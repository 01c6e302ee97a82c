// The flow file: its grammar, the graph it builds and its bad-input
// messages, read in-process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "flow.h"
#include "testsupport.h"

using ::testing::HasSubstr;

namespace {

// Checks the flow file reader by writing small flow texts to disk, reading them with readobjects
// and inspecting the result. read_flow returns the reader's code and its captured messages, while
// the graph itself stays in globals such as proGraphG, numobjectsG and boundaryG. A test must
// therefore look at the graph before its next read_flow call replaces it. Codes are 0 for a good
// file, 1 for a syntax error and 2 for wrong objects or arcs. Texts for a single object are put
// together from one_object and an arc block such as kArc.
struct Read {
  int result;
  std::string messages;
};

Read read_flow(const std::string &text, int graphics = 0, int debug = 0) {
  ztest::TempDir dir;
  std::string path = dir.file("t.flow");
  ztest::write_file(path, text);
  // Both modes are set before the read, because the reader decides by them which args blocks to
  // keep.
  graphicsG = graphics;
  debugG = debug;
  Read r{};
  // The name "t.flow" is passed apart from the real path, so messages quote a fixed name whatever
  // the temporary directory is called.
  r.messages = ztest::captured([&] { r.result = readobjects(fopen(path.c_str(), "r"), "t.flow"); });
  return r;
}

// One program object after the start object, with the arc block given.
std::string one_object(const std::string &arc, const std::string &name = "p") {
  return "numobjects 1\npobject " + name + " 1 : 0\npath:\ndrawn: 0 0 10 10\n" + arc;
}

// The arguments stand under nographics because read_flow reads without graphics unless told
// otherwise; a plain args block would not count then. The reader leaves each $ as it is.
const char kArc[] = "edge 0:\nifiles: $.ckt\nofiles: $.out\nargs nographics: $\n";

TEST(FlowFile, BuildsObjectsArcsFilesAndArgumentsInTheirOrder) {
  Read r = read_flow(
      "flowtype Standard\nnumobjects 3\n"
      "pobject a 1 : 0\npath: /opt/$FLOWTEST_BIN/x\ndrawn: 0 0 10 10\n"
      "edge 0:\ncompress: off\ncd: sub\nforce: true\nifiles: in1 in2*\nilinkfiles: l1\nofiles: o1\nolinkfiles: ol\n"
      "args nographics: -x \"two words\" 2.5 7\ndrawn: 1 2 3 4 5 6 7 8\n"
      "pobject b 2 : 0 1\npath:\ndrawn: 20 -5 30 40\nedge 0:\nifiles:\nofiles:\nargs nographics: b0\n"
      "edge 1:\nifiles:\nofiles:\nargs nographics: b1\n"
      "pobject c 3 : 2\npath:\ndrawn: 0 0 1 1\nedge 2:\nifiles:\nofiles:\nargs nographics: c\n");
  ASSERT_EQ(r.result, 0) << r.messages;
  EXPECT_EQ(flow_typeG, FLOW_TYPE_STANDARD);
  ASSERT_EQ(numobjectsG, 3);
  // Three objects give six entries: the start object at 0, the objects at 1 to 3, and two more
  // behind them.
  ASSERT_EQ(proGraphG.size(), 6u);
  EXPECT_EQ(proGraphG[0].name, "start");
  // The start object's arcs lead to the objects naming it, in file order.
  ASSERT_EQ(proGraphG[0].succ.size(), 2u);
  EXPECT_EQ(proGraphG[0].succ[0].other, 1);
  EXPECT_EQ(proGraphG[0].succ[1].other, 2);
  EXPECT_EQ(proGraphG[0].nsucc, 2);
  const FlowEdge &a = proGraphG[0].succ[0];
  EXPECT_EQ(a.compress, 0);
  EXPECT_EQ(a.directory, "sub");
  EXPECT_EQ(a.force, "true");
  // Head-inserted: the last file written comes first.
  ASSERT_EQ(a.inputs.size(), 3u);
  EXPECT_EQ(a.inputs[0].name, "l1");
  EXPECT_EQ(a.inputs[0].link, 1);
  // The star of "in2*" is cut from the name and kept as the optional flag.
  EXPECT_EQ(a.inputs[1].name, "in2");
  EXPECT_EQ(a.inputs[1].optional, 1);
  EXPECT_EQ(a.inputs[2].name, "in1");
  ASSERT_EQ(a.outputs.size(), 2u);
  EXPECT_EQ(a.outputs[0].name, "ol");
  // A quoted word keeps its quotes, a real number is written back with six decimals (2.5 becomes
  // 2.500000), and the whole number 7 stays as it is.
  EXPECT_EQ(a.args, (std::vector<std::string>{"-x", "\"two words\"", "2.500000", "7"}));
  // The eight numbers of the arc's drawn line make two segments of four, so the second one starts
  // at x 5.
  ASSERT_EQ(a.lines.size(), 2u);
  EXPECT_EQ(a.lines[1].x1, 5);
  // Both directions of an arc carry the same settings.
  const FlowEdge *back = findEdge(1, 0, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->args, a.args);
  EXPECT_EQ(proGraphG[2].pred.size(), 2u);
  // Object b has one arc block for each predecessor. The arc from 1 must carry b1 and not the b0
  // of the arc from the start object.
  EXPECT_EQ(findEdge(2, 1, 0)->args, std::vector<std::string>{"b1"});
  // The boundary encloses the drawn boxes of the objects: a spans 0 0 10 10, b spans 20 -5 30 40
  // and c spans 0 0 1 1, which together give 0 -5 30 40.
  EXPECT_EQ(boundaryG.x1, 0);
  EXPECT_EQ(boundaryG.y1, -5);
  EXPECT_EQ(boundaryG.x2, 30);
  EXPECT_EQ(boundaryG.y2, 40);
}

TEST(FlowFile, PathComponentsTakeEnvironmentValues) {
  setenv("FLOWTEST_BIN", "tools", 1);
  // The replacement changes a temporary string, and the position comes from a second, equal one; 5
  // is the length of "path:". The doubled slash in the path comes out as a single one.
  Read r = read_flow(one_object(kArc).replace(one_object(kArc).find("path:"), 5, "path: /opt//$FLOWTEST_BIN/run"));
  ASSERT_EQ(r.result, 0) << r.messages;
  EXPECT_EQ(proGraphG[1].path, "/opt/tools/run");
  r = read_flow(one_object(kArc).replace(one_object(kArc).find("path:"), 5, "path: $FLOWTEST_UNSET/run"));
  EXPECT_THAT(r.messages, HasSubstr("Couldn't get environment variable FLOWTEST_UNSET specified in flow file"));
}

// Which argument blocks count, by debug mode and window.
TEST(FlowFile, ArgumentBlocksCountByDebugModeAndWindow) {
  // The plain block counts only with a window and without debug mode. The debug block counts in
  // debug mode and the nographics block without a window, so with both conditions met their words
  // are joined in file order.
  std::string arcs = "edge 0:\nifiles:\nofiles:\nargs: plain\nargs debug: dbg\nargs nographics: nog\n";
  struct Case {
    int graphics, debug;
    std::vector<std::string> args;
  } cases[] = {
      {1, 0, {"plain"}},
      {0, 0, {"nog"}},
      {1, 1, {"dbg"}},
      {0, 1, {"dbg", "nog"}},
  };
  for (const Case &c : cases) {
    Read r = read_flow(one_object(arcs), c.graphics, c.debug);
    ASSERT_EQ(r.result, 0) << r.messages;
    EXPECT_EQ(proGraphG[0].succ[0].args, c.args) << c.graphics << c.debug;
  }
}

TEST(FlowFile, DecisionObjectsGetPatternsModesAndTheExitArc) {
  // Object d names itself as a predecessor, which makes it its own successor and lets "goto 1"
  // refer to a real arc. "goto exit" needs no such declaration.
  Read r = read_flow(
      "numobjects 3\n"
      "dobject d 1 : 0 1\npath:\ndrawn: 0 0 1 1\nedge 0:\nifiles:\nofiles:\nargs nographics: x\n"
      "edge 1:\nifiles:\nofiles:\nargs nographics: again\n"
      "goto 2: \"*B*\"\ngoto 3: ^C$ REGEXP\ngoto 1: again exact\ngoto exit: \"*\"\n"
      "onfailure: \"goto 3\"\nonuptodate: restart\n"
      "pobject b 2 : 1\npath:\ndrawn: 0 0 1 1\nedge 1:\nifiles:\nofiles:\nargs nographics: b\n"
      "pobject c 3 : 1\npath:\ndrawn: 0 0 1 1\nedge 1:\nifiles:\nofiles:\nargs nographics: c\n");
  ASSERT_EQ(r.result, 0) << r.messages;
  const FlowObject &d = proGraphG[1];
  EXPECT_EQ(d.kind, FLOW_DECISION);
  // on_failure holds the object number when the text is a goto, here 3. A mode word gives one of
  // the FLOW_MODE_ values instead, as restart does for on_uptodate.
  EXPECT_EQ(d.on_failure, 3);
  EXPECT_EQ(d.on_uptodate, FLOW_MODE_RESTART);
  // Successors in the file order of the objects naming d, the exit arc last.
  ASSERT_EQ(d.succ.size(), 4u);
  EXPECT_EQ(d.succ[0].other, 1);
  EXPECT_EQ(d.succ[0].pattern, "again");
  EXPECT_EQ(d.succ[0].match_type, FLOW_MATCH_EXACT);
  EXPECT_EQ(d.succ[1].other, 2);
  EXPECT_EQ(d.succ[1].pattern, "*B*");
  // No match word follows this pattern, so it is matched as a glob. The other gotos write REGEXP
  // in capitals and exact in small letters, and both are understood.
  EXPECT_EQ(d.succ[1].match_type, FLOW_MATCH_GLOB);
  EXPECT_EQ(d.succ[2].match_type, FLOW_MATCH_REGEXP);
  // The exit arc leads to the entry just behind the last object: 3 objects, so index 4. That entry
  // has no name.
  EXPECT_EQ(d.succ[3].other, 4);
  EXPECT_EQ(d.succ[3].pattern, "*");
  EXPECT_TRUE(proGraphG[4].name.empty());
}

// Files the reader rejects, with the message that says why.
TEST(FlowFile, BadFilesAreRejectedWithTheirMessages) {
  std::string eleven = "edge 0:\nifiles:\nofiles:\nargs nographics: 1 2 3 4 5 6\nargs nographics: 7 8 9 10 11\n";
  struct Case {
    const char *what;
    std::string text;
    const char *message;
    int code;  // 1: a syntax error; 2: wrong objects or arcs
  } cases[] = {
      {"first object numbered 2", "numobjects 2\npobject p 2 : 0\npath:\ndrawn: 0 0 1 1\n" + std::string(kArc),
       "Problem with object index.\nObject:2 Number objects:2", 2},
      {"predecessor out of range", "numobjects 1\npobject p 1 : 5\npath:\ndrawn: 0 0 1 1\n" + std::string(kArc),
       "Object out of bounds. Object:5 Number objects:1", 2},
      {"arc from an object not named", one_object("edge 1:\nifiles:\nofiles:\nargs nographics: x\n"),
       "Inconsistently defined edge 1 -> 1 ", 2},
      {"arc node out of range", one_object("edge 7:\nifiles:\nofiles:\nargs nographics: x\n"), "Node out of bounds", 2},
      {"empty link-file list", one_object("edge 0:\nifiles:\nilinkfiles:\nofiles:\nargs nographics: x\n"),
       "problem reading:t.flow\n", 1},
      {"reserved word as a name", one_object(kArc, "exit"), "Found EXIT.\nExpected ", 1},
      {"a colon glued to a word", one_object("edge 0:\nifiles:\nofiles:\nargs nographics: c:d\n"),
       "near ':' : Found COLON.\nExpected ", 1},
      // Reserved, although no statement takes them.
      {"full as a name", one_object(kArc, "full"), "Found FULL.\nExpected ", 1},
      {"relative as a word", one_object("edge 0:\nifiles:\nofiles:\nargs nographics: relative\n"),
       "Found RELATIVE.\nExpected ", 1},
      {"missing numobjects", "pobject p 1 : 0\n", "Found POBJECT.\nExpected ", 1},
      {"goto to a non-successor",
       "numobjects 2\ndobject d 1 : 0\npath:\ndrawn: 0 0 1 1\n" + std::string(kArc) +
           "goto 2: x\npobject p 2 : 0\npath:\ndrawn: 0 0 1 1\n" + kArc,
       "Inconsistently defined edge 1 -> 2 ", 2},
      {"more than ten argument words", one_object(eleven), "More than 10 argument words on the arc 0 -> 1 in t.flow line 9", 2},
      {"negative object count", "numobjects -1\n", "Number of objects -1 does not fit the flow file t.flow.", 1},
      {"object count beyond the file", "numobjects 2000000000\n" + one_object(kArc).substr(13),
       "does not fit the flow file", 2},
  };
  for (const Case &c : cases) {
    Read r = read_flow(c.text);
    EXPECT_EQ(r.result, c.code) << c.what;
    EXPECT_THAT(r.messages, HasSubstr(c.message)) << c.what;
    // A rejected file must leave no half-built graph behind, even when the error comes after some
    // objects were read.
    EXPECT_TRUE(proGraphG.empty()) << c.what;
  }
}

// How words are cut and which of two blocks for one arc counts.
TEST(FlowFile, WordsColonsNumbersAndRepeatedArcBlocks) {
  // Numbers are read as values and written back as text: 0x10 becomes 16, +7 becomes 7 and 1e3
  // becomes 1000.000000. A colon may touch the keyword before it, and inside quotes it is part of
  // the word.
  struct Case {
    const char *what;
    std::string arc;
    std::vector<std::string> args;
    std::vector<std::string> inputs;  // newest first
  } cases[] = {
      {"a colon glued to a keyword", "edge 0:\nifiles:a b\nofiles:\nargs nographics:x\n", {"x"}, {"b", "a"}},
      {"a colon inside quotes stays", "edge 0:\nifiles:\nofiles:\nargs nographics: \"a:b\"\n", {"\"a:b\""}, {}},
      {"numbers where a text stands", "edge 0:\nifiles: 0x10 -3\nofiles:\nargs nographics: 1e3 +7\n",
       {"1000.000000", "7"}, {"-3", "16"}},
      // The blocks are applied newest first, so the first one written wins.
      {"two blocks for one arc", std::string(kArc) + "edge 0:\nifiles: other\nofiles:\nargs nographics: second\n",
       {"$"}, {"$.ckt"}},
  };
  for (const Case &c : cases) {
    Read r = read_flow(one_object(c.arc));
    ASSERT_EQ(r.result, 0) << c.what << r.messages;
    const FlowEdge &a = proGraphG[0].succ[0];
    EXPECT_EQ(a.args, c.args) << c.what;
    std::vector<std::string> inputs;
    for (const FlowFile &f : a.inputs) inputs.push_back(f.name);
    EXPECT_EQ(inputs, c.inputs) << c.what;
  }
}

TEST(FlowFile, SyntaxErrorsNameTheFileLineTokenAndWhatWasExpected) {
  Read r = read_flow("numobjects 1\npobject p 1 : 0\npath:\nedge 0:\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_THAT(r.messages, HasSubstr("problem reading:t.flow\n"));
  EXPECT_THAT(r.messages, HasSubstr("  on line 4 near 'edge' : Found EDGE.\nExpected "));
  EXPECT_THAT(r.messages, HasSubstr("DRAWN"));
}

TEST(FlowFile, AGoodFileReadsAfterABadOne) {
  // The first file numbers its only object 2 and fails with code 2. The second read must start
  // afresh, with nothing left of that failure.
  EXPECT_EQ(read_flow("numobjects 1\npobject p 2 : 0\npath:\ndrawn: 0 0 1 1\n" + std::string(kArc)).result, 2);
  Read r = read_flow(one_object(kArc));
  EXPECT_EQ(r.result, 0) << r.messages;
  EXPECT_EQ(numobjectsG, 1);
  EXPECT_EQ(proGraphG[1].name, "p");
}

TEST(FlowFile, UnknownWordsWarnOrFallBack) {
  Read r = read_flow("flowtype weird\n" + one_object(kArc));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(flow_typeG, FLOW_TYPE_NONE);
  EXPECT_THAT(r.messages, HasSubstr("Unknown design type:weird"));
  // Each of these three bad words gives a message and the read still succeeds. The match word
  // "fuzzy" falls back to glob, and a goto without a number falls back to the exit mode.
  r = read_flow(
      "numobjects 2\ndobject d 1 : 0\npath:\ndrawn: 0 0 1 1\n" + std::string(kArc) +
      "goto 2: x fuzzy\nonfailure: \"goto\"\nonuptodate: later\npobject p 2 : 1\npath:\ndrawn: 0 0 1 1\n"
      "edge 1:\nifiles:\nofiles:\nargs nographics: y\n");
  EXPECT_EQ(r.result, 0) << r.messages;
  EXPECT_THAT(r.messages, HasSubstr("Unknown match type: fuzzy"));
  EXPECT_THAT(r.messages, HasSubstr("Improper goto command:\"goto\""));
  EXPECT_THAT(r.messages, HasSubstr("Unknown failure mode:later"));
  EXPECT_EQ(proGraphG[1].succ[0].match_type, FLOW_MATCH_GLOB);
  EXPECT_EQ(proGraphG[1].on_failure, FLOW_MODE_EXIT);
}

}  // namespace
