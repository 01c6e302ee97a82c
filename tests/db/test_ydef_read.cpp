// The core DEF reader: every slot reached with the right values on real
// designs, points and their stars and extensions, name positions, the NEW
// wire's VIA, the slot-43 conversion, and the syntax-error reports with
// recovery at the next statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "def.h"
#include "testsupport.h"
#include "ymalloc.h"

namespace {

using ztest::TempDir;

const std::string kGcd = std::string(TEST_DATA_DIR) + "/nangate45/gcd_nangate45.def";
const std::string kIspd = std::string(TEST_DATA_DIR) + "/ispd18/ispd18_sample.input.def";

// What the recording slots saw: one line per call ("<slot> <values>") and the
// number of calls per slot.
struct Record {
  std::vector<std::string> lines;
  std::map<int, int> calls;
  int bad_user = 0;  // calls whose user-data word was not their slot's
  int reals = 0;
  double real_factor = 1.0;
  std::vector<char *> kept;  // texts handed over with Ydef_release_string
  bool keep_designs = false;
};
// The callbacks are plain functions and their user word is taken up by the slot check, so they
// find the running test's record here. It is set only between SetUp and TearDown; a recording
// callback called outside that span would go through a null pointer.
Record *recordS = nullptr;

// One overload for each kind of value a slot passes. A null text is spelled out, because building
// a std::string from a null pointer is undefined.
std::string text_of(const char *s) { return s ? s : "(null)"; }
std::string text_of(double v) {
  char buffer[64];
  // %g keeps six significant digits and drops trailing zeros, so 2000.0 becomes "2000" but
  // 1000000.0 becomes "1e+06". Expected lines have to be written in that form.
  snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}
std::string text_of(int v) { return std::to_string(v); }

// A different non-null word for each slot, such as 1003 for slot 3. It is only compared, never
// followed as a pointer.
void *user_word(int slot) { return (void *)(intptr_t)(1000 + slot); }

// Assigning rec<Slot> to a callback field lets the compiler deduce the value types from that
// field's signature, so one template serves all the slots. A call of slot 1 with the name gcd is
// stored as "1 gcd"; a slot without values leaves just its number.
template <int Slot, class... A>
void rec(void *user, A... values) {
  std::string line = std::to_string(Slot);
  ((line += " " + text_of(values)), ...);
  recordS->lines.push_back(line);
  recordS->calls[Slot]++;
  // Counted here and checked by the tests afterwards, so one wrong word does not disturb the
  // recorded lines.
  if (user != user_word(Slot)) recordS->bad_user++;
}

void rec_design(void *user, char *name) {
  rec<YDEF_DESIGN>(user, name);
  if (recordS->keep_designs) {
    Ydef_release_string(name);
    recordS->kept.push_back(name);
  }
}

// Stands in for the caller's number conversion. It adds no line, so the order of the other slots'
// lines stays readable; with the default factor of 1 the numbers pass through unchanged.
double rec_real(void *user, double raw) {
  recordS->reals++;
  if (user != user_word(YDEF_REAL)) recordS->bad_user++;
  return raw * recordS->real_factor;
}

// Fills the callback table and gives each slot its own user word. The fields wire_rect_attr,
// net_via_array and clf_wire_start are left alone on purpose of the tests: without them those
// statements must arrive at the plain slots, and the routing file test adds them itself.
void install_all(DefReaderCallbacks *c) {
  c->start = rec<YDEF_START>;
  c->design = rec_design;
  c->end_design = rec<YDEF_END_DESIGN>;
  c->units = rec<YDEF_UNITS>;
  c->row = rec<YDEF_ROW>;
  c->site = rec<YDEF_SITE>;
  c->diearea = rec<YDEF_DIEAREA>;
  c->tracks = rec<YDEF_TRACKS>;
  c->track_layer = rec<YDEF_TRACK_LAYER>;
  c->tracks_end = rec<YDEF_TRACKS_END>;
  c->via = rec<YDEF_VIA>;
  c->via_rect = rec<YDEF_VIA_RECT>;
  c->via_end = rec<YDEF_VIA_END>;
  c->components = rec<YDEF_COMPONENTS>;
  c->component_end = rec<YDEF_COMPONENT_END>;
  c->component_net = rec<YDEF_COMPONENT_NET>;
  c->components_end = rec<YDEF_COMPONENTS_END>;
  c->component = rec<YDEF_COMPONENT>;
  c->component_region = rec<YDEF_COMPONENT_REGION>;
  c->component_place = rec<YDEF_COMPONENT_PLACE>;
  c->nets = rec<YDEF_NETS>;
  c->net = rec<YDEF_NET>;
  c->net_end = rec<YDEF_NET_END>;
  c->net_pin = rec<YDEF_NET_PIN>;
  c->net_mustjoin = rec<YDEF_NET_MUSTJOIN>;
  c->wiring = rec<YDEF_WIRING>;
  c->wire_point = rec<YDEF_WIRE_POINT>;
  c->wire_rect = rec<YDEF_WIRE_RECT>;
  c->wire_via = rec<YDEF_WIRE_VIA>;
  c->wire_start = rec<YDEF_WIRE_START>;
  c->wire_end = rec<YDEF_WIRE_END>;
  c->nets_end = rec<YDEF_NETS_END>;
  c->special_wire_start = rec<YDEF_SPECIAL_WIRE_START>;
  c->specialnets = rec<YDEF_SPECIALNETS>;
  c->specialnets_end = rec<YDEF_SPECIALNETS_END>;
  c->constraints = rec<YDEF_CONSTRAINTS>;
  c->constraint_end = rec<YDEF_CONSTRAINT_END>;
  c->operand_net = rec<YDEF_OPERAND_NET>;
  c->operand_path = rec<YDEF_OPERAND_PATH>;
  c->risemin = rec<YDEF_RISEMIN>;
  c->fallmin = rec<YDEF_FALLMIN>;
  c->risemax = rec<YDEF_RISEMAX>;
  c->fallmax = rec<YDEF_FALLMAX>;
  c->real = rec_real;
  c->net_via = rec<YDEF_NET_VIA>;
  c->pin = rec<YDEF_PIN>;
  c->pin_layer = rec<YDEF_PIN_LAYER>;
  c->pin_place = rec<YDEF_PIN_PLACE>;
  c->pin_direction = rec<YDEF_PIN_DIRECTION>;
  c->pin_use = rec<YDEF_PIN_USE>;
  c->pin_end = rec<YDEF_PIN_END>;
  c->pins_end = rec<YDEF_PINS_END>;
  c->fence = rec<YDEF_FENCE>;
  c->fence_point = rec<YDEF_FENCE_POINT>;
  c->fence_end = rec<YDEF_FENCE_END>;
  c->icnetlist = rec<YDEF_ICNETLIST>;
  c->iccover_pins = rec<YDEF_ICCOVER_PINS>;
  // The user words are indexed by slot number. The array exists only while a read is being set up
  // or running, so the callback table has to be fetched first, as the callers do.
  void **user = Ydef_read_userdata();
  for (int i = 0; i < YDEF_SLOTS; ++i) user[i] = user_word(i);
}

class DefReadTest : public ::testing::Test {
 protected:
  void SetUp() override { recordS = &record; }
  void TearDown() override {
    // Released texts belong to the test, so they are freed here, ahead of the heap check.
    for (char *text : record.kept) Ymalloc_free(text);
    recordS = nullptr;
    EXPECT_EQ(Ymalloc_check(), 1);  // the heap's tags are intact
  }

  // Reads a file with every slot recording; answers the result, keeps the messages.
  int read(const std::string &path, int flags = 0) {
    // Every read discards the callbacks and user words when it ends, so they are installed again
    // each time.
    install_all(Ydef_read_callback_funcs(1));
    // The tests expect 0 for a good read, 1 after syntax errors and -1 for a file that cannot be
    // opened; -2 shows that no answer was stored.
    int result = -2;
    messages = ztest::captured([&] { result = Ydef_read(path.c_str(), flags, 1); });
    return result;
  }
  // Each call overwrites the same t.def in the fixture's directory, so a loop over many texts
  // needs no cleaning up.
  int read_text(const std::string &text, int flags = 0) {
    std::string path = dir.file("t.def");
    ztest::write_file(path, text);
    return read(path, flags);
  }
  // The recorded lines of one slot.
  std::vector<std::string> of(int slot) const {
    std::vector<std::string> out;
    // The blank after the number keeps slot 2 from picking up lines such as "20 1". Calls without
    // values have no blank and are matched by the whole line.
    std::string prefix = std::to_string(slot) + " ";
    for (const std::string &line : record.lines)
      if (line == std::to_string(slot) || line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  int calls(int slot) const {
    auto it = record.calls.find(slot);
    return it == record.calls.end() ? 0 : it->second;
  }

  TempDir dir;
  Record record;
  std::string messages;
};

// The pattern is a regular expression, so literal parentheses and plus signs must be escaped.
// Matches do not overlap.
int count_matches(const std::string &text, const std::string &pattern) {
  std::regex re(pattern);
  return (int)std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
}

// The text between a section's header and its END line.
std::string section(const std::string &text, const std::string &name) {
  // The newline in front keeps NETS from matching inside SPECIALNETS. The section has to exist,
  // since substr throws when the header is not found.
  size_t begin = text.find("\n" + name + " ");
  size_t end = text.find("\nEND " + name, begin);
  return text.substr(begin, end - begin);
}

TEST_F(DefReadTest, GcdReachesEverySlotOfItsStatements) {
  ASSERT_EQ(read(kGcd), 0) << messages;
  EXPECT_EQ(messages.find("problem"), std::string::npos) << messages;
  EXPECT_EQ(record.bad_user, 0);

  // Expected figures counted from the file's text.
  std::string text = ztest::read_file(kGcd);
  std::string nets = section(text, "NETS");
  std::string snets = section(text, "SPECIALNETS");
  std::string pins = section(text, "PINS");
  int routed = count_matches(nets, R"(\+ ROUTED )");
  int news = count_matches(nets, R"(\bNEW )");
  // Both connections and wiring points are written in parentheses. Counting the wiring lines apart
  // lets the two be told from each other further down.
  int wiring_parens = 0;  // points on the wiring lines of the regular nets
  // Walks the section line by line; the last line may lack its newline, in which case the end of
  // the text closes it.
  for (size_t at = 0, next; at < nets.size(); at = next + 1) {
    next = nets.find('\n', at);
    if (next == std::string::npos) next = nets.size();
    std::string line = nets.substr(at, next - at);
    if (std::regex_search(line, std::regex(R"(^ +(\+ ROUTED|NEW) )"))) wiring_parens += count_matches(line, R"(\( )");
  }
  // A via inside a wire is a name that directly follows a closed point, as in ") via1_2".
  int vias_in_wires = count_matches(nets, R"(\) via\w+)");
  // What remains after taking away the wiring points is the connections of an instance and its
  // pin.
  int connections = count_matches(nets, R"(\( )") - wiring_parens;

  EXPECT_EQ(of(YDEF_START), std::vector<std::string>{"0"});
  EXPECT_EQ(of(YDEF_DESIGN), std::vector<std::string>{"1 gcd"});
  EXPECT_EQ(of(YDEF_UNITS), std::vector<std::string>{"3 2000"});
  EXPECT_EQ(of(YDEF_DIEAREA), std::vector<std::string>{"6 0 0 65480 65480"});
  EXPECT_EQ(calls(YDEF_ROW), count_matches(text, "\nROW "));
  // The values are the site name, x, y, orientation code, the DO and BY counts and the two steps;
  // the row's own name is not passed on. Code 1 is FS.
  EXPECT_EQ(of(YDEF_ROW)[1], "4 FreePDK45_38x28_10R_NP_162NW_34O 2280 5600 1 161 1 380 0");
  EXPECT_EQ(calls(YDEF_TRACKS), count_matches(text, "\nTRACKS "));
  EXPECT_EQ(calls(YDEF_TRACK_LAYER), calls(YDEF_TRACKS));
  // Axis, start, number of tracks and step.
  EXPECT_EQ(of(YDEF_TRACKS_END)[0], "9 X 190 172 380");
  EXPECT_EQ(of(YDEF_VIA), (std::vector<std::string>{"10 via1_2_960_340_1_3_300_300",
                                                     "10 via2_3_960_340_1_3_320_320",
                                                     "10 via3_4_960_340_1_3_320_320"}));
  EXPECT_EQ(calls(YDEF_VIA_END), 3);

  EXPECT_EQ(of(YDEF_COMPONENTS), std::vector<std::string>{"13 734"});
  EXPECT_EQ(calls(YDEF_COMPONENT), 734);
  EXPECT_EQ(calls(YDEF_COMPONENT_PLACE), 734);
  EXPECT_EQ(calls(YDEF_COMPONENT_END), 734);
  EXPECT_EQ(calls(YDEF_COMPONENTS_END), 1);
  EXPECT_EQ(of(YDEF_COMPONENT)[0], "17 FILLER_0_0_1 FILLCELL_X16");
  // The first value is the placement status, 2 for PLACED and 4 for FIXED, followed by x, y and
  // the orientation code.
  EXPECT_EQ(of(YDEF_COMPONENT_PLACE)[0], "19 2 2660 2800 0");
  std::vector<std::string> places = of(YDEF_COMPONENT_PLACE);
  EXPECT_EQ(count_matches(text, R"(\+ FIXED \( )"),
            std::count_if(places.begin(), places.end(), [](const std::string &l) { return l.rfind("19 4 ", 0) == 0; }));

  int pin_count = count_matches(pins, "\n +- ");
  EXPECT_EQ(pin_count, 54);
  for (int slot : {YDEF_PIN, YDEF_PIN_LAYER, YDEF_PIN_PLACE, YDEF_PIN_DIRECTION, YDEF_PIN_USE, YDEF_PIN_END})
    EXPECT_EQ(calls(slot), pin_count) << "slot " << slot;
  EXPECT_EQ(of(YDEF_PIN)[0], "45 clk clk");
  EXPECT_EQ(of(YDEF_PIN_LAYER)[0], "46 metal5 -140 -140 140 140");
  EXPECT_EQ(of(YDEF_PIN_PLACE)[0], "47 2 65340 10220 0");
  EXPECT_EQ(of(YDEF_PIN_DIRECTION)[0], "48 INPUT");
  EXPECT_EQ(calls(YDEF_PINS_END), 1);

  EXPECT_EQ(of(YDEF_NETS), std::vector<std::string>{"20 497"});
  EXPECT_EQ(of(YDEF_SPECIALNETS), std::vector<std::string>{"33 2"});
  // Regular and special nets share the slots for a net's start and end, so both counts add up
  // here.
  EXPECT_EQ(calls(YDEF_NET), 497 + 2);
  EXPECT_EQ(calls(YDEF_NET_END), 497 + 2);
  // A special net comes first because that section stands before NETS in this file. The -1 says
  // that the net has no GROUP number.
  EXPECT_EQ(of(YDEF_NET)[0], "21 VDD -1");
  EXPECT_EQ(of(YDEF_NET_PIN)[0], "23 * VDD");
  EXPECT_EQ(calls(YDEF_NET_PIN), connections + count_matches(snets, R"(\( \* )"));
  EXPECT_EQ(calls(YDEF_WIRING), routed + count_matches(snets, R"(\+ ROUTED )"));
  // Every ROUTED and every NEW opens a wire of a regular net, and each one opened must be closed.
  // Special wires start in slot 32 and add nothing to either count.
  EXPECT_EQ(calls(YDEF_WIRE_START), routed + news);
  EXPECT_EQ(calls(YDEF_WIRE_END), routed + news);
  // A regular wire's first point arrives with its start call and the later ones by the point slot,
  // so the two together give all points. Special wires use the point slot for their later points
  // too; each ") (" in their section is one of those and is taken off.
  EXPECT_EQ(calls(YDEF_WIRE_POINT) + calls(YDEF_WIRE_START) - count_matches(snets, R"(\) \( )"),
            wiring_parens);
  EXPECT_EQ(calls(YDEF_WIRE_VIA), vias_in_wires + count_matches(snets, R"(\) via\w+)"));
  EXPECT_EQ(calls(YDEF_SPECIAL_WIRE_START), count_matches(snets, R"(\+ ROUTED |\bNEW )"));
  // Layer, width, x, y and extension.
  EXPECT_EQ(of(YDEF_SPECIAL_WIRE_START)[0], "32 metal4 960 62280 5430 0");
  EXPECT_EQ(calls(YDEF_NETS_END), 1);
  EXPECT_EQ(calls(YDEF_SPECIALNETS_END), 1);
  EXPECT_EQ(calls(YDEF_END_DESIGN), 1);

  // The three generated vias of 1 by 3 cuts come as two metal and three cut rectangles each.
  EXPECT_EQ(calls(YDEF_VIA_RECT), 3 * 5);
  // Statements the design does not have leave their slots silent.
  for (int slot : {YDEF_SITE, YDEF_COMPONENT_NET, YDEF_COMPONENT_REGION, YDEF_NET_MUSTJOIN,
                   YDEF_WIRE_RECT, YDEF_NET_VIA, YDEF_CONSTRAINTS, YDEF_FENCE, YDEF_ICNETLIST})
    EXPECT_EQ(calls(slot), 0) << "slot " << slot;
}

TEST_F(DefReadTest, IspdSampleReadsItsSectionsAndConnections) {
  ASSERT_EQ(read(kIspd), 0) << messages;
  EXPECT_EQ(messages.find("problem"), std::string::npos) << messages;
  std::string text = ztest::read_file(kIspd);
  std::string nets = section(text, "NETS");
  EXPECT_EQ(calls(YDEF_ROW), count_matches(text, "\nROW "));
  EXPECT_EQ(of(YDEF_ROW)[0], "4 CoreSite 83600 71820 0 52 1 400 0");
  EXPECT_EQ(calls(YDEF_TRACKS_END), count_matches(text, "\nTRACKS "));
  EXPECT_EQ(of(YDEF_TRACK_LAYER).back(), "8 Metal1");
  EXPECT_EQ(calls(YDEF_COMPONENT), 22);
  EXPECT_EQ(calls(YDEF_COMPONENT_END), 22);
  EXPECT_EQ(of(YDEF_COMPONENT_PLACE)[2], "19 2 85600 75240 1");
  EXPECT_EQ(calls(YDEF_NET), 11);
  // These nets carry no wiring, so every opening parenthesis is a connection and nothing has to be
  // subtracted as for the other design.
  EXPECT_EQ(calls(YDEF_NET_PIN), count_matches(nets, R"(\( )"));
  EXPECT_EQ(of(YDEF_NET_PIN)[0], "23 inst5638 A");
  EXPECT_EQ(calls(YDEF_WIRING), 0);
  EXPECT_EQ(calls(YDEF_PIN), 0);
  // The section's end is reported even though it holds no pins.
  EXPECT_EQ(calls(YDEF_PINS_END), 1);
  EXPECT_EQ(of(YDEF_END_DESIGN).size(), 1u);
}

// A line number (1-based) of the first line holding the text.
int line_of(const std::string &text, const std::string &what) {
  // Counts the newlines ahead of the first match, so text on the first line gives 1. The text must
  // occur, because the search result is used as an offset without a check.
  return 1 + (int)std::count(text.begin(), text.begin() + text.find(what), '\n');
}

TEST_F(DefReadTest, DamagedStatementsAreReportedAndTheReadGoesOn) {
  std::string text = ztest::read_file(kIspd);
  // A component and a net connection cut in half.
  text.replace(text.find("( 100000 71820 ) N ;"), 20, "( 100000");
  // The replaced lengths, 20 and 29, are exactly those of the searched texts. With the closing
  // parenthesis and semicolon gone, the reader runs on into the next statement and first stumbles
  // over its dash.
  text.replace(text.find("( inst3502 A ) ( inst2015 Y )"), 29, "( inst3502 A ) ( inst2015");
  std::string path = dir.file("cut.def");
  ztest::write_file(path, text);
  EXPECT_EQ(read(path), 1);

  // The line reported is that of the following statement, where the unexpected dash stands, not
  // that of the cut one. The first report of a read names the file; the second has only the line.
  std::string first = "problem reading file \"" + path + "\": line " +
                      std::to_string(line_of(text, "- inst2908")) + " near '-' : Found '-'.\nExpected ";
  EXPECT_NE(messages.find(first), std::string::npos) << messages;
  std::string second = "problem:line " + std::to_string(line_of(text, "- net1233")) + " near '-' : Found '-'.";
  EXPECT_NE(messages.find(second), std::string::npos) << messages;
  EXPECT_EQ(count_matches(messages, "problem"), 2) << messages;

  // Each damaged statement is lost, the next one is read.
  EXPECT_EQ(calls(YDEF_COMPONENT), 22);
  // One fewer end than starts: the cut component had already passed on its name and model before
  // the error. A callback that opens something per component therefore cannot count on the end
  // call, and the same holds for nets.
  EXPECT_EQ(calls(YDEF_COMPONENT_END), 21);
  EXPECT_EQ(of(YDEF_COMPONENT)[2], "17 inst2908 OR4X1");
  EXPECT_EQ(calls(YDEF_COMPONENTS_END), 1);
  EXPECT_EQ(calls(YDEF_NET), 11);
  EXPECT_EQ(calls(YDEF_NET_END), 10);
  EXPECT_EQ(of(YDEF_NET)[2], "21 net1233 -1");
  EXPECT_EQ(calls(YDEF_NETS_END), 1);
  EXPECT_EQ(calls(YDEF_END_DESIGN), 1);
}

TEST_F(DefReadTest, ALostSectionHeadSkipsToTheNextSection) {
  std::string text = ztest::read_file(kIspd);
  // Only the semicolon of the header is removed. The components that follow must then be skipped
  // as a whole, with one report instead of one for each of them, until a later section starts.
  text.replace(text.find("COMPONENTS 22 ;"), 15, "COMPONENTS 22");
  EXPECT_EQ(read_text(text), 1);
  EXPECT_EQ(count_matches(messages, "problem"), 1) << messages;
  EXPECT_EQ(calls(YDEF_COMPONENT), 0);
  EXPECT_EQ(calls(YDEF_PINS_END), 1);
  EXPECT_EQ(calls(YDEF_NET), 11);
  EXPECT_EQ(calls(YDEF_END_DESIGN), 1);
}

TEST_F(DefReadTest, FileThatCannotBeOpened) {
  EXPECT_EQ(read(dir.file("missing.def")), -1);
  EXPECT_NE(messages.find("missing.def"), std::string::npos) << messages;
  EXPECT_EQ(calls(YDEF_START), 0);
  EXPECT_EQ(Ydef_read_userdata(), nullptr);  // the record goes with every read
}

// One text for the reader and the calls it must cause. The flags go to Ydef_read unchanged.
struct DefCase {
  const char *what;
  const char *text;
  int flags;
  std::vector<std::string> lines;  // every call after slot 0, in order
};

// Each expected line is a slot number followed by its values. In the first case ( * 30 ) after (
// 10 20 ) gives "26 10 30 0", ( 40 * ) gives 40 30, and ( 50 * 7 ) gives 50 30 7. The via v12 then
// sits on the last point and takes over its extension too. Where a wire is followed by a separate
// VIA or RECT, slot 30 closes the wire first. The placement lines carry codes: "19 2 1 2 1" is
// PLACED at 1 2 with FS, while FIXED and COVER both come as 4 and UNPLACED as 0.
const DefCase kCases[] = {
    {"stars take the last point, extensions default to 0",
     "NETS 1 ;\n- n1 ( a b ) + ROUTED M1 ( 10 20 ) ( * 30 ) ( 40 * ) ( 50 * 7 ) v12 ;\nEND NETS\n",
     0,
     {"20 1", "21 n1 -1", "23 a b", "25 ROUTED", "29 M1 10 20 0", "26 10 30 0", "26 40 30 0", "26 50 30 7",
      "28 v12 50 30 7", "30", "22", "31"}},
    {"flag 1 makes the default extension -1",
     "NETS 1 ;\n- n1 + ROUTED M1 ( 10 20 ) ( * 30 ) v12 ( 50 * 7 ) VIA v2 ( 1 1 ) ;\nEND NETS\n",
     YDEF_NO_EXTENSION,
     {"20 1", "21 n1 -1", "25 ROUTED", "29 M1 10 20 -1", "26 10 30 -1", "28 v12 10 30 -1", "26 50 30 7", "30",
      "44 v2 1 1 -1", "22", "31"}},
    {"connection words are names: numbers, '*', keywords",
     "NETS 1 ;\n- n2 GROUP 3 ( 12 * ) ( * VDD ) ( PIN clk + SYNTHESIZED ) MUSTJOIN ( c p ) ;\nEND NETS\n",
     0,
     {"20 1", "21 n2 3", "23 12 *", "23 * VDD", "23 PIN clk", "24 c p", "22", "31"}},
    {"numbers in name positions read as %f, names lower-cased with NAMESCASESENSITIVE OFF",
     "VERSION 5.3 ;\nNAMESCASESENSITIVE OFF ;\ndesign 12 ;\nComponents 1 ;\n"
     "- Inst1 Model1 + placed ( 1 2 ) fs ;\nend components\n",
     0,
     {"1 12.000000", "13 1", "17 inst1 model1", "19 2 1 2 1", "14", "16"}},
    {"after NEW, VIA is a layer name until the wire ends",
     "NETS 2 ;\n- a + ROUTED NEW VIA ( 0 0 ) ( 10 0 ) ;\n"
     "- b + ROUTED M1 ( 0 0 ) VIA v1 ( 5 5 ) RECT M2 ( 0 0 ) ( 4 4 ) ;\nEND NETS\n",
     0,
     {"20 2", "21 a -1", "25 ROUTED", "29 VIA 0 0 0", "26 10 0 0", "30", "22", "21 b -1", "25 ROUTED",
      "29 M1 0 0 0", "30", "44 v1 5 5 0", "27 M2 0 0 4 4", "22", "31"}},
    {"CLF wires with and without WIDTH",
     "NETS 2 ;\n- c + FIXED CLF clf1 + FLEXIBLE WIDTH 3 ( 1 1 ) ( 2 * ) ;\n"
     "- d + COVER CLF clf2 - FEEDTHRU KEEPOUT ( 1 1 ) ;\nEND NETS\n",
     0,
     {"20 2", "21 c -1", "25 FIXED", "32 clf1 3 1 1 0", "26 2 1 0", "30", "22", "21 d -1", "25 COVER",
      "32 clf2 -1 1 1 0", "30", "22", "31"}},
    {"the routing file's words reach the plain slots without their extras",
     "NETS 1 ;\n- r + ROUTED RECT M2 FEED KEEPOUT ( 0 0 ) ( 4 4 ) VIA v1 ( 1 2 ) ARRAY 2 3 ORIENT 4\n"
     "  VIA v2 3 4 ORIENT 1 CLF c1 + FEED WIDTH 2 ( 5 5 ) ;\nEND NETS\n",
     0,
     {"20 1", "21 r -1", "25 ROUTED", "27 M2 0 0 4 4", "44 v1 1 2 0", "44 v2 3 4 0", "32 c1 2 5 5 0", "30",
      "22", "31"}},
    {"special wires, shapes and options",
     "SPECIALNETS 1 ;\n- VSS ( * VSS ) + USE GROUND + ROUTED metal1 340 + SHAPE FOLLOWPIN ( 0 0 ) ( 100 0 )\n"
     "  NEW VIA 200 ( 5 5 ) v1 + WIDTH metal1 100 + VOLTAGE 1 + SPACING metal1 5 ;\nEND SPECIALNETS\n",
     0,
     {"33 1", "21 VSS -1", "23 * VSS", "25 ROUTED", "32 metal1 340 0 0 0", "26 100 0 0", "32 VIA 200 5 5 0",
      "28 v1 5 5 0", "22", "34"}},
    {"component options and placement codes",
     "COMPONENTS 3 ;\n- i1 INV n1 n2 + FIXED ( 0 0 ) FE + REGION ( 0 0 ) ( 9 9 ) + WEIGHT 2 + SOURCE USER ;\n"
     "- i2 INV + COVER 5 6 W + GENERATOR g h + FOREIGN f ( 1 1 ) N + PROPERTY p 1 ;\n"
     "- i3 INV + UNPLACED ( 0 0 ) N + REGION r1 ;\nEND COMPONENTS\n",
     0,
     {"13 3", "17 i1 INV", "15 n1", "15 n2", "19 4 0 0 4", "18 0 0 9 9", "14", "17 i2 INV", "19 4 5 6 6", "14",
      "17 i3 INV", "19 0 0 0 0", "14", "16"}},
    {"every other statement",
     "VERSION 5.3 ;\nDIVIDERCHAR \"/\" ;\nBUSBITCHARS \"[]\" ;\nDESIGN top ;\nTECHNOLOGY t ;\n"
     "HISTORY a;b ;\nUNITS DISTANCE MICRONS 100 ;\nSITE core 0 0 N DO 10 BY 1 STEP 2 0 ;\n"
     "ROW r1 core 0 10 FS DO 5 BY 1 STEP 2 0 + PROPERTY a 1 b \"x\" ;\nDIEAREA 0 0 100 100 ;\n"
     "DEFAULTCAP 2 MINPINS 1 WIRECAP 0.1 ; MINPINS 2 WIRECAP 0.2 ; END DEFAULTCAP\n"
     "TRACKS Y 5 DO 10 STEP 10 LAYER m1 m2 ;\nGCELLGRID X 0 DO 5 STEP 20 ;\n"
     "PROPERTYDEFINITIONS COMPONENT weight REAL RANGE 0 1 ; NET kind STRING \"x\" ; DESIGN rev INTEGER ;\n"
     "END PROPERTYDEFINITIONS\n"
     "VIAS 1 ;\n- v1 + RECT m1 ( -1 -1 ) ( 1 1 ) + PATTERNNAME p ;\nEND VIAS\n"
     "PINS 1 ;\n- p1 + NET n1 + SPECIAL + DIRECTION OUTPUT + USE CLOCK + LAYER m2 ( 0 0 ) ( 1 1 )"
     " + FIXED ( 3 4 ) S ;\nEND PINS\n"
     "GROUPS 1 ;\n- g1 i1 12 + SOFT MAXX 10 MAXY 20 + REGION ( 0 0 ) ( 5 5 ) ;\nEND GROUPS\n"
     "REGIONS 1 ;\n- r ( 0 0 ) ( 10 10 ) + PROPERTY a b ;\nEND REGIONS\n"
     "PINPROPERTIES 1 ;\n- i1 A + PROPERTY x 12 ;\nEND PINPROPERTIES\n"
     "CONSTRAINTS 3 ;\n- NET n1 + RISEMIN 1 + FALLMAX 2 ;\n- SUM ( PATH a b c d , NET n2 ) + RISEMAX 3 + FALLMIN 4 ;\n"
     "- WIREDLOGIC wl MAXDIST 5 ;\nEND CONSTRAINTS\n"
     "FENCE f1 ( 0 0 ) ( 10 0 ) ( 10 10 ) ;\nKEEPOUT k1 0 0 5 5 ;\n"
     "ICNETLIST_CONTRACTED ICFEEDS_RETAINED ;\nICNETLIST_CONTRACTED OFF ;\nICNETLIST_CONTRACTED ;\n"
     "ICCOVER_PINS ON ;\nICCOVER_PINS OFF ;\nEND DESIGN\n",
     0,
     {"1 top", "3 100", "5 core 0 0 0 10 1 2 0", "4 core 0 10 1 5 1 2 0", "6 0 0 100 100", "7", "8 m1", "8 m2",
      "9 Y 5 10 10", "10 v1", "11 m1 -1 -1 1 1", "12", "45 p1 n1", "48 OUTPUT", "49 CLOCK", "46 m2 0 0 1 1",
      "47 4 3 4 3", "50", "51", "35", "37 n1", "39 1", "42 2", "36", "38 a b c d", "37 n2", "41 3", "40 4", "36",
      "36", "52 f1 1", "53 0 0", "53 10 0", "53 10 10", "54", "52 k1 0", "53 0 0", "53 5 5", "54", "55 1 1",
      "55 0 0", "55 1 0", "56 1", "56 0", "2"}},
};

TEST_F(DefReadTest, StatementsReachTheirSlotsInOrder) {
  for (const DefCase &c : kCases) {
    // Clears the previous case's calls in place; recordS points at this same object and stays
    // valid.
    record = Record();
    ASSERT_EQ(read_text(c.text, c.flags), 0) << c.what << "\n" << messages;
    // The start call is cut off here and checked on its own, so the cases need not repeat it.
    std::vector<std::string> lines(record.lines.begin() + 1, record.lines.end());
    EXPECT_EQ(record.lines.front(), "0") << c.what;
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_EQ(record.bad_user, 0) << c.what;
  }
}

TEST_F(DefReadTest, RoutingFileWordsReachTheirOwnSlots) {
  DefReaderCallbacks *c = Ydef_read_callback_funcs(1);
  install_all(c);
  // With these three set, RECT arrives in slot 57 instead of 27, VIA in 58 instead of 44 and CLF
  // in 59 instead of 32, now with the words that the plain slots leave out.
  c->wire_rect_attr = rec<YDEF_WIRE_RECT_ATTR>;
  c->net_via_array = rec<YDEF_NET_VIA_ARRAY>;
  c->clf_wire_start = rec<YDEF_CLF_WIRE_START>;
  std::string path = dir.file("rte.def");
  ztest::write_file(path,
                    "NETS 1 ;\n- r + ROUTED RECT M2 FEED KEEPOUT ( 0 0 ) ( 4 4 ) RECT M1 ( 0 0 ) ( * 3 )\n"
                    "  RECT M3 FLEXIBLE FEEDTHRU 1 1 2 2 VIA v1 ( 1 2 ) ARRAY 2 3 ORIENT 4 VIA v2 3 4 orient 7\n"
                    "  VIA v3 ( 5 6 ) ARRAY 4 1 VIA v4 ( 7 8 ) CLF c1 + FEED WIDTH 2 ( 5 5 ) ( 9 * )\n"
                    "  CLF c2 - KEEPOUT FLEXIBLE ( 1 1 3 ) ;\nEND NETS\n");
  // Ydef_read is called directly because read() would fetch and fill the callback table again.
  ztest::captured([&] { EXPECT_EQ(Ydef_read(path.c_str(), 0, 1), 0); });
  // The attribute words add up: FEED or FEEDTHRU counts 8, KEEPOUT 16 and FLEXIBLE 32, so FEED
  // KEEPOUT gives 24 and FLEXIBLE FEEDTHRU 40. For CLF a plus sign adds 4, which makes "+ FEED"
  // 12, and a minus sign adds nothing. A via ends with its orientation code and two array counts,
  // each 0 when not given; a missing WIDTH is -1.
  std::vector<std::string> expected = {
      "0", "20 1", "21 r -1", "25 ROUTED", "57 M2 24 0 0 4 4", "57 M1 0 0 0 0 3", "57 M3 40 1 1 2 2",
      "58 v1 1 2 0 4 2 3", "58 v2 3 4 0 7 0 0", "58 v3 5 6 0 0 4 1", "58 v4 7 8 0 0 0 0", "59 c1 12 2 5 5 0",
      "26 9 5 0", "30", "59 c2 48 -1 1 1 3", "30", "22", "31"};
  EXPECT_EQ(record.lines, expected);
  EXPECT_EQ(record.bad_user, 0);
}

TEST_F(DefReadTest, BadViaWordsAreReportedAndTheNextNetIsRead) {
  // The pieces break the rules of a via one at a time: ORIENT takes a whole number from 0 to 7,
  // ARRAY takes two numbers, and ARRAY has to come before ORIENT.
  struct Case {
    const char *piece;
    const char *message;
  } cases[] = {
      {"VIA v1 ( 1 2 ) SIDEWAYS 3", "Expected ORIENT or the end of the via"},
      {"VIA v1 ( 1 2 ) ORIENT 8", "A via's ORIENT is a code from 0 to 7"},
      {"VIA v1 ( 1 2 ) ORIENT 2.5", "A via's ORIENT is a code from 0 to 7"},
      {"VIA v1 ( 1 2 ) ORIENT 4 ARRAY 2 3", "Found ARRAY"},
      {"VIA v1 ( 1 2 ) ARRAY 2", "Found ';'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.piece);
    record = Record();
    // The bad piece goes into net a, followed by a sound net b. Seeing v9 as the last via proves
    // that reading resumed, whatever was passed on of v1 before the error.
    EXPECT_EQ(read_text(std::string("NETS 2 ;\n- a + ROUTED ") + c.piece +
                        " ;\n- b + ROUTED VIA v9 ( 0 0 ) ;\nEND NETS\n"),
              1);
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    EXPECT_EQ(count_matches(messages, "problem"), 1) << messages;
    EXPECT_EQ(of(YDEF_NET_VIA).back(), "44 v9 0 0 0");
    EXPECT_EQ(calls(YDEF_NETS_END), 1);
  }
}

TEST_F(DefReadTest, Slot43ConvertsEveryCoordinateWidthAndStepOnly) {
  record.real_factor = 10;
  ASSERT_EQ(read_text("UNITS DISTANCE MICRONS 100 ;\nROW r s 1 2 N DO 3 BY 1 STEP 4 0 ;\n"
                      "TRACKS X 1 DO 7 STEP 2 ;\nCOMPONENTS 1 ; - i m + PLACED ( 1 2 ) N ; END COMPONENTS\n"
                      "NETS 1 ; - n + ROUTED M1 ( 1 2 3 ) ( * 5 ) ; END NETS\n"
                      "SPECIALNETS 1 ; - s + ROUTED M1 4 ( 1 1 ) ; END SPECIALNETS\n"
                      "REGIONS 1 ; - r ( 1 2 ) ( 3 4 ) ; END REGIONS\n"),
            0)
      << messages;
  // Coordinates, widths and steps are ten times the written ones, while the DO and BY counts and
  // the units stay. The star in ( * 5 ) repeats the converted 10; converting it a second time
  // would give 100.
  std::vector<std::string> expected = {
      "0", "3 100", "4 s 10 20 0 3 1 40 0", "7", "9 X 10 7 20", "13 1", "17 i m", "19 2 10 20 0", "14", "16",
      "20 1", "21 n -1", "25 ROUTED", "29 M1 10 20 30", "26 10 50 0", "30", "22", "31", "33 1", "21 s -1",
      "25 ROUTED", "32 M1 40 10 10 0", "22", "34"};
  EXPECT_EQ(record.lines, expected);
  // Four for the row, two for the tracks, two for the placement, three for the first wire point,
  // one for the second and three for the special wire. Stars and default extensions cause no call.
  EXPECT_EQ(record.reals, 15);  // region corners are not converted

  // Without slot 43 the numbers stay as written.
  record = Record();
  // The last read dropped its callbacks, so only the one set here is in place and even the start
  // call leaves no line.
  DefReaderCallbacks *c = Ydef_read_callback_funcs(1);
  c->diearea = rec<YDEF_DIEAREA>;
  Ydef_read_userdata()[YDEF_DIEAREA] = user_word(YDEF_DIEAREA);
  std::string path = dir.file("die.def");
  ztest::write_file(path, "DIEAREA ( 1 2 ) ( 3 4 ) ;\n");
  ztest::captured([&] { EXPECT_EQ(Ydef_read(path.c_str(), 0, 1), 0); });
  EXPECT_EQ(record.lines, std::vector<std::string>{"6 1 2 3 4"});
}

// A callback cannot return anything to the test, so the position it saw is left in these two
// variables.
int design_lineS = 0;
std::string design_fileS;
// Notes where the reader stands while the design statement is being handled. The file name is
// copied, since Ydef_filename answers null once the read is over. The released name goes to the
// record, and TearDown frees it.
void note_design(void *, char *name) {
  design_lineS = def_line();
  design_fileS = text_of(Ydef_filename());
  Ydef_release_string(name);
  recordS->kept.push_back(name);
}

TEST_F(DefReadTest, HandedOverTextsOutliveTheReadAndPositionsAreReported) {
  std::string path = dir.file("keep.def");
  ztest::write_file(path, "\n\nDESIGN top ;\nCOMPONENTS 1 ;\n- a b ;\nEND COMPONENTS\n");
  Ydef_read_callback_funcs(1)->design = note_design;
  ztest::captured([&] { EXPECT_EQ(Ydef_read(path.c_str(), 0, 1), 0); });
  ASSERT_EQ(record.kept.size(), 1u);
  EXPECT_STREQ(record.kept[0], "top");  // freed with the others had it not been released
  EXPECT_EQ(design_lineS, 3);
  EXPECT_EQ(design_fileS, path);
  // The position belongs to a running read and is reset when it ends.
  EXPECT_EQ(def_line(), 0);
  EXPECT_EQ(Ydef_filename(), nullptr);
}

TEST(DefOrient, WordsOfTheCodes) {
  // The index of each word is its code, the same one seen in the recorded rows and placements,
  // such as 1 for FS and 6 for W.
  const char *words[] = {"N", "FS", "FN", "S", "FE", "FW", "W", "E"};
  for (int code = 0; code < 8; ++code) EXPECT_STREQ(Ydef_orient(code), words[code]);
  // A code outside the table is answered with "N" and a message, so callers get a usable word
  // instead of a null pointer.
  std::string out = ztest::captured([] { EXPECT_STREQ(Ydef_orient(9), "N"); });
  EXPECT_NE(out.find("Unknown Zorvex orientation:9"), std::string::npos) << out;
}

}  // namespace
