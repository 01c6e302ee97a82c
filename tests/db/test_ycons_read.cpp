// The constraints file reader: the frame and includes, the callback slots
// with their user words, the apply and echo masks, keyword contexts, syntax
// errors, files that cannot be opened and the reader state's lifetime.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "constraints.h"
#include "native.h"
#include "rules.h"
#include "structure.h"
#include "testsupport.h"
#include "yhash.h"
#include "yrules_testkit.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Every call of a recording slot, as "<user word>:<arguments>".
std::vector<std::string> callsS;

// Prints the slot's user word as a plain integer. Since install_recorder stores each slot's own
// number there, a call through slot 34 is recorded with the prefix "34:", which shows both which
// slot ran and that it got its own word.
std::string word(void *user) { return std::to_string(reinterpret_cast<intptr_t>(user)); }
// A null argument becomes "(null)" because a std::string may not be built from a null pointer. The
// expected lists rely on this text to tell an absent argument from an empty one.
std::string text(const char *s) { return s ? s : "(null)"; }
void record(void *user, const std::string &what) { callsS.push_back(word(user) + ":" + what); }

// record returns nothing, so the comma operator runs it first and then yields the 0 the slot
// returns. The other one-line slots work the same way.
int rec_reserve(void *u, const char *layer) { return record(u, "layer " + text(layer)), 0; }
int rec_eof(void *u) { return record(u, "eof"), 0; }
int rec_cluster(void *u, const char *name, int mode) {
  return record(u, "cluster " + text(name) + " " + std::to_string(mode)), 0;
}
int rec_member(void *u, const char *m) { return record(u, "member " + text(m)), 0; }
int rec_cluster_end(void *u) { return record(u, "endcluster"), 0; }
int rec_partition(void *u) { return record(u, "partition"), 0; }
int rec_supply(void *u, const char *n) { return record(u, "supply " + text(n)), 0; }
int rec_supply_kind(void *u, double spacing, int inter) {
  char b[64];
  // %g drops trailing zeros, so a spacing of 2.0 is recorded as "2" and the expected strings must
  // be written in that form.
  snprintf(b, sizeof b, "kind %g %d", spacing, inter);
  return record(u, b), 0;
}
int net_answerS = 5;  // what the NET slots answer
int rec_net_apply(void *u, const char *net, int group) {
  record(u, "net apply " + text(net) + " " + std::to_string(group));
  return net_answerS;
}
int rec_net_echo(void *u, const char *net, int group) {
  record(u, "net echo " + text(net) + " " + std::to_string(group));
  return net_answerS;
}
int rec_weight(void *u, int net, double w1, double w2) {
  char b[64];
  snprintf(b, sizeof b, "weight %d %g %g", net, w1, w2);
  return record(u, b), 0;
}
int rec_radius(void *u, int net, double f) {
  char b[64];
  snprintf(b, sizeof b, "radius %d %g", net, f);
  return record(u, b), 0;
}
int rec_class(void *u, const char *model, int n) {
  return record(u, "class " + text(model) + " " + std::to_string(n)), 0;
}
int rec_class_end(void *u) { return record(u, "classend"), 0; }
int rec_pin_ignore(void *u, const char *inst, const char *pin, const char *port) {
  return record(u, "pin " + text(inst) + " " + text(pin) + " " + text(port)), 0;
}

// Installs the recording slots, each with its slot number as user word.
void install_recorder() {
  // Argument 1 hands back a cleared set of callbacks and user words, so this call has to come
  // before the assignments. It also has to precede ICreadcons_userdata, which returns null when
  // there is no reader state.
  ConsReaderCallbacks *cb = ICreadcons_callback_funcs(1);
  cb->reserve_layer = rec_reserve;
  cb->end_of_file = rec_eof;
  cb->cluster_begin = rec_cluster;
  cb->cluster_member = rec_member;
  cb->cluster_end = rec_cluster_end;
  cb->partition_supplies = rec_partition;
  cb->supply_net = rec_supply;
  cb->supply_kind = rec_supply_kind;
  cb->class_number = rec_class;
  cb->class_end = rec_class_end;
  cb->pin_ignore = rec_pin_ignore;
  cb->net_apply = rec_net_apply;
  cb->net_echo = rec_net_echo;
  cb->weight = rec_weight;
  cb->radius_factor = rec_radius;
  void **user = ICreadcons_userdata();
  for (intptr_t i = 0; i < CONS_SLOTS; ++i) user[i] = reinterpret_cast<void *>(i);
}

struct Reading {
  // Starts at -1, a value none of the tests expects, so it cannot be mistaken for success (0), a
  // syntax error (1) or a file that could not be opened (2).
  int result = -1;
  std::string messages;
  std::string echo;  // without the banner line
  std::string banner;
};

// The reader works through globals, so each test starts and ends with them reset: the abort flag
// that a syntax error sets, the context-free switch that changes echoed keywords, and the scale.
// TearDown also frees the reader state for tests that keep it or never run a read.
struct ConsRead : ::testing::Test {
  ztest::TempDir dir;
  void SetUp() override {
    callsS.clear();
    Ystructure_abortG = 0;
    Yreadpar_context_free(0);
    Yscale_set(1.0, 0);
  }
  void TearDown() override {
    Ystructure_abortG = 0;
    Yreadpar_context_free(0);
    ICreadcons_free();
  }

  // Writes the body to the same d.con each time, so a test may read repeatedly and still know the
  // path that messages name. The recorded calls are not cleared here: a test that checks them
  // after a second read must clear callsS itself.
  Reading read(const std::string &body, int flags = CONS_APPLY, unsigned apply = CONS_ALL_KINDS,
               bool echo = false, unsigned echomask = CONS_ALL_KINDS) {
    std::string path = dir.file("d.con");
    ztest::write_file(path, body);
    return read_path(path, flags, apply, echo, echomask);
  }

  Reading read_path(const std::string &path, int flags, unsigned apply, bool echo, unsigned echomask) {
    // Needed before every read, because a read without CONS_KEEP discards the callbacks along with
    // the state.
    install_recorder();
    Reading r;
    std::string out_path = dir.file("echo.out");
    FILE *out = echo ? fopen(out_path.c_str(), "w") : nullptr;
    r.messages = ztest::captured([&] { r.result = ICreadcons(path.c_str(), flags, apply, out, echomask); });
    if (out) {
      // The file must be closed before it is read back, or text still in the stdio buffer would be
      // missing.
      fclose(out);
      std::string all = ztest::read_file(out_path);
      // The first newline splits banner from echo: "B\nX\n" gives banner "B\n" and echo "X\n".
      // With no newline the whole text counts as banner and the echo is empty.
      size_t eol = all.find('\n');
      r.banner = all.substr(0, eol == std::string::npos ? all.size() : eol + 1);
      r.echo = eol == std::string::npos ? "" : all.substr(eol + 1);
    }
    return r;
  }
};

// Every recording slot, with keyword contexts: words that are keywords
// elsewhere are names where the context makes them so.
const char *kAllStatements =
    "CLASS ROW 3 4\n"
    "CLASS 12 7\n"
    "CLUSTER PIN PERMUTE CLASS 1.5 ENDCLUSTER\n"
    "CLUSTER c2 SUPPLY m ENDCLUSTER\n"
    "PARTITION_SUPPLIES VDD SPACING INTRAROW SPACING 2\n"
    "PARTITION_SUPPLIES GND INTERROW\n"
    "RESERVED_LAYERS metal1 metal3 ENDRESERVED\n"
    "PIN NET CLASS IGNORE\n";

}  // namespace

TEST_F(ConsRead, EmptyAndCommentOnlyFilesSucceedAndReachTheEnd) {
  for (const char *body : {"", "# nothing here\n\n", "/* a comment\n over lines */\n"}) {
    callsS.clear();
    Reading r = read(body);
    EXPECT_EQ(r.result, 0) << body;
    EXPECT_THAT(callsS, ElementsAre("26:eof")) << body;
  }
}

TEST_F(ConsRead, SlotsGetTheirUserWordAndArguments) {
  Reading r = read(kAllStatements);
  EXPECT_EQ(r.result, 0) << r.messages;
  // The first number of a class comes with the model name, later ones with null, and slot 35
  // closes the list. A name written as the number 1.5 arrives as "1.500000". In the VDD line the
  // first SPACING is a net name, while the one after INTRAROW is the keyword giving 2. GND has no
  // spacing and reports -1. Cluster mode 1 is PERMUTE, 2 is SUPPLY.
  EXPECT_THAT(callsS, ElementsAre("34:class ROW 3", "34:class (null) 4", "35:classend",
                                  "34:class 12 7", "35:classend",
                                  "28:cluster PIN 1", "29:member CLASS", "29:member 1.500000", "30:endcluster",
                                  "28:cluster c2 2", "29:member m", "30:endcluster",
                                  "31:partition", "32:supply VDD", "32:supply SPACING", "33:kind 2 0",
                                  "31:partition", "32:supply GND", "33:kind -1 1",
                                  "24:layer metal1", "24:layer metal3",
                                  "36:pin NET CLASS (null)", "26:eof"));
  // Mode -1 only asks whether the kind was seen and leaves the presence word as it is.
  EXPECT_EQ(ICreadcons_present(CONS_CLASS, -1), 1);
}

// The applied kinds decide the class and pin slots; the "always" slots are
// called whatever the masks say.
TEST_F(ConsRead, ApplyMaskAndFlagSelectKinds) {
  // A kind is applied only when CONS_APPLY is set and its mask bit is on, so the last two rows
  // switch off one condition each. PIN ... IGNORE follows the CONS_NET bit, not one of its own.
  struct Case {
    int flags;
    unsigned mask;
    bool classes, pins;
  } cases[] = {
      {CONS_APPLY, CONS_ALL_KINDS, true, true},
      {CONS_APPLY, CONS_CLASS, true, false},
      {CONS_APPLY, CONS_NET, false, true},
      {CONS_APPLY, 0, false, false},
      {0, CONS_ALL_KINDS, false, false},
  };
  for (const Case &c : cases) {
    callsS.clear();
    ASSERT_EQ(read("CLASS m 1\nPIN i p IGNORE\nRESERVED_LAYERS M1 ENDRESERVED\n", c.flags, c.mask).result, 0);
    // Looks for a call anywhere in the list, so each row can state just which calls occur without
    // spelling out the full sequence.
    auto has = [](const std::string &call) {
      for (const std::string &s : callsS)
        if (s == call) return true;
      return false;
    };
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " mask " << c.mask);
    EXPECT_EQ(has("34:class m 1"), c.classes);
    EXPECT_EQ(has("35:classend"), c.classes);
    EXPECT_EQ(has("36:pin i p (null)"), c.pins);
    EXPECT_TRUE(has("24:layer M1"));
    EXPECT_TRUE(has("26:eof"));
  }
}

TEST_F(ConsRead, EchoWritesBannerAndTheSelectedKinds) {
  // The echo is rebuilt from the parsed statements, not copied: 1.5 comes out as 1.500000 and the
  // second class number moves to a tabbed line. CLUSTER statements are selected by CONS_GROUP.
  // With context_free set, statement and end keywords gain an FH prefix while mode words such as
  // PERMUTE stay bare.
  struct Case {
    unsigned mask;
    bool context_free;
    const char *echo;
  } cases[] = {
      {CONS_ALL_KINDS, false,
       "CLASS ROW 3\n\t4\nCLASS 12 7\n"
       "CLUSTER PIN PERMUTE\nCLASS\n1.500000\nENDCLUSTER\nCLUSTER c2 SUPPLY\nm\nENDCLUSTER\n"
       "PARTITION_SUPPLIES VDD SPACING INTRAROW SPACING 2\nPARTITION_SUPPLIES GND INTERROW\n"
       "RESERVED_LAYERS metal1\n metal3\nENDRESERVED\n"
       " PIN NET CLASS IGNORE\n"},
      {CONS_CLASS, false, "CLASS ROW 3\n\t4\nCLASS 12 7\n"},
      {CONS_RESERVED_LAYERS | CONS_GROUP, true,
       "FHCLUSTER PIN PERMUTE\nCLASS\n1.500000\nFHENDCLUSTER\nFHCLUSTER c2 SUPPLY\nm\nFHENDCLUSTER\n"
       "FHRESERVED_LAYERS metal1\n metal3\nFHENDRESERVED\n"},
      {0, false, ""},
  };
  for (const Case &c : cases) {
    Yreadpar_context_free(c.context_free);
    // Flags and apply mask are both 0, which shows that echoing does not depend on applying. The
    // banner is written even when the echo mask is 0.
    Reading r = read(kAllStatements, 0, 0, true, c.mask);
    EXPECT_EQ(r.result, 0);
    EXPECT_THAT(r.banner, testing::MatchesRegex("/\\* Generated by .+ on .+ \\*/\n"));
    EXPECT_EQ(r.echo, c.echo) << "mask " << c.mask;
  }
}

// No error recovery: what came before stays applied, nothing after is read,
// and the end-of-file slot is not called.
TEST_F(ConsRead, SyntaxErrorStopsTheReadAfterWhatWasApplied) {
  struct Case {
    const char *body;
    const char *report;
    std::vector<std::string> calls;
  } cases[] = {
      {"CLASS a 1\nCLUSTER c PERMUTE x ENDCLUSTER\nFALLTIME\nCLASS b 2\n",
       "  line 3 near 'FALLTIME' : Found FALLTIME.\nExpected end-of-file | INCLUDE | ARRIVAL_MIN | ARRIVAL_TIME | "
       "ASPECT | CLASS | CLUSTER | CORE | CROSSTALK | DATAPATH | DIEAREA | DIVIDER | ECO_ADDED_CELL | "
       "ECO_CHANGED_CELL | ECO_DELETED_CELL | EQUIV | FALSE_EDGE | FIXED | FPGA_PIN_EXTENSION | FREEWAY | GROUP | "
       "LENGTH_MATCH | MINIMUM_PAD_SPACE | NET | NET_CAP_MATCH | NET_RES_MATCH | PAD | PADGROUP | PADRING | "
       "PADSPACING | PAD_ALIGN | PARTITION_SUPPLIES | PATH | PATHCONSTRAINT | PIN | REQUIRED_MAX | REQUIRED_MODEL | "
       "REQUIRED_TIME | RESERVED_LAYERS | SCANPATH | SLEWIN | SOFTGROUP | SPARECELL | SWAP_GROUP | VERSION\n",
       {"34:class a 1", "35:classend", "28:cluster c 1", "29:member x", "30:endcluster"}},
      // Only the modes are keywords after CLUSTER: ENDCLUSTER is a name there.
      {"CLASS a 1\nCLUSTER c ENDCLUSTER\n",
       "  line 2 near 'ENDCLUSTER' : Found STRING.\nExpected NOPERMUTE | PERMUTE | SUPPLY\n",
       {"34:class a 1", "35:classend"}},
  };
  for (const Case &c : cases) {
    callsS.clear();
    // The previous case left the flag at 1; without this reset the check below would pass even if
    // the read no longer set it.
    Ystructure_abortG = 0;
    Reading r = read(c.body);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(Ystructure_abortG, 1);
    EXPECT_THAT(r.messages, HasSubstr("problem reading " + dir.file("d.con") + ":"));
    EXPECT_THAT(r.messages, HasSubstr(c.report));
    EXPECT_EQ(callsS, c.calls);
  }
}

TEST_F(ConsRead, IncludeReadsTheFileInPlace) {
  Reading r = read_path(std::string(TEST_DATA_DIR) + "/cons/main.con", CONS_APPLY, CONS_ALL_KINDS, false, 0);
  EXPECT_EQ(r.result, 0) << r.messages;
  // The end-of-file slot is called once, after the last statement of the whole read, and not at
  // the end of the included file.
  EXPECT_THAT(callsS, ElementsAre("34:class first 1", "35:classend", "24:layer metal2", "34:class last 3",
                                  "35:classend", "26:eof"));
}

TEST_F(ConsRead, ErrorInAnIncludedFileNamesThatFile) {
  ztest::write_file(dir.file("part.con"), "CLASS p 1\nENDROWS\n");
  Reading r = read("CLASS a 1\n%include part.con\nCLASS b 2\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_THAT(r.messages, HasSubstr("problem reading " + dir.file("part.con") + ":"));
  EXPECT_THAT(r.messages, HasSubstr("  line 2 near 'ENDROWS' : Found ENDROWS."));
  // "class p 1" has no matching "classend". A class may list more numbers, so its end slot waits
  // for the next token, and here that token is the error. "class a 1" did end, because the next
  // token was the CLASS that opens part.con.
  EXPECT_THAT(callsS, ElementsAre("34:class a 1", "35:classend", "34:class p 1"));
}

// The exit flag ends the program on a syntax error; without it the caller
// gets the failure.
TEST(ConsReadExit, ExitFlagEndsTheProgramOnASyntaxError) {
  ztest::TempDir dir;
  std::string bad = dir.file("bad.con"), good = dir.file("good.con");
  ztest::write_file(bad, "CLASS a 1\nFALLTIME\n");
  ztest::write_file(good, "CLASS a 1\n");
  struct Case {
    std::string path;
    const char *flags;
    int status;
    const char *out;
  } cases[] = {
      {bad, "3", 1, nullptr},
      {bad, "1", 0, "result 1\n"},
      {good, "3", 0, "result 0\n"},
  };
  for (const Case &c : cases) {
    // Runs in a separate process, since the exit under test would otherwise end the test program
    // itself. The same bad file ends with status 1 under flags 3, but under flags 1 the program
    // carries on, prints its result and ends with 0.
    ztest::RunResult r = ztest::run({ztest::prog("ycons_exit"), c.path, c.flags});
    EXPECT_EQ(r.status, c.status) << c.path << " " << c.flags << r.out << r.err;
    // A null out means the output is not checked for that row.
    if (c.out) {
      EXPECT_THAT(r.out, HasSubstr(c.out));
    }
  }
}

TEST_F(ConsRead, TraceFlagPrintsParserSteps) {
  Reading traced = read("CLASS m 1\n", CONS_APPLY | CONS_TRACE);
  EXPECT_THAT(traced.messages, HasSubstr("yydebug: state "));
  // The second read also shows that tracing does not carry over from the read before it.
  Reading plain = read("CLASS m 1\n", CONS_APPLY);
  EXPECT_THAT(plain.messages, Not(HasSubstr("yydebug")));
}

// The defaults' user word goes to the nine default slots and no other.
TEST_F(ConsRead, DefaultsTakeTheirUserWord) {
  // Only the address matters: it is a value no other slot could hold by chance.
  int data = 0;
  ConsReaderCallbacks *cb = ICreadcons_defaults(&data);
  EXPECT_NE(cb->class_number, nullptr);
  EXPECT_NE(cb->class_end, nullptr);
  EXPECT_NE(cb->pin_ignore, nullptr);
  EXPECT_NE(cb->end_of_file, nullptr);
  EXPECT_EQ(cb->reserve_layer, nullptr);
  void **user = ICreadcons_userdata();
  int with_data = 0;
  for (int slot : {16, 17, 18, 19, 21, 26, 34, 35, 36}) EXPECT_EQ(user[slot], &data) << slot;
  // Each comparison adds 0 or 1. The nine slots checked above already account for nine, so a total
  // of 9 proves that no other slot holds the pointer.
  for (int slot = 0; slot < CONS_SLOTS; ++slot) with_data += user[slot] == &data;
  EXPECT_EQ(with_data, 9);
  // Clears the set in place: cb and user, fetched earlier, are still used below and must now read
  // as null.
  ICreadcons_callback_funcs(1);
  EXPECT_EQ(cb->class_number, nullptr);
  EXPECT_EQ(user[34], nullptr);
}

// The NET header's slots give the current net index that the option slots
// get; slot 1's answer also decides whether the statement is echoed.  Nets
// are not applied here (no design): "net" stays out of the apply mask.
TEST_F(ConsRead, NetHeaderSlotsAndEchoState) {
  const char *body =
      "NET CLASS GROUP 4 WEIGHT 1.5 RADIUS_FACTOR 2.0\n"
      "NET CREATE 12 WEIGHT 1.0 3.0\n";
  // A missing GROUP is passed as -1, and a single WEIGHT number fills both weights, so 1.5 becomes
  // "1.5 1.5". With answer 0 the option slots are still called, with index 0, but nothing is
  // echoed.
  struct Case {
    int answer;
    bool context_free;
    std::vector<std::string> calls;
    const char *echo;
  } cases[] = {
      {5, false,
       {"1:net echo CLASS 4", "23:weight 5 1.5 1.5", "22:radius 5 2", "1:net echo 12 -1", "23:weight 5 1 3",
        "26:eof"},
       "NET CLASS GROUP 4 WEIGHT 1.500\n RADIUS_FACTOR 2.000\nNET CREATE 12 WEIGHT 1.000 3.000\n"},
      {5, true, {}, "FHNET CLASS GROUP 4 FHWEIGHT 1.500\n FHRADIUS_FACTOR 2.000\n"
                    "FHNET FHCREATE 12 FHWEIGHT 1.000 3.000\n"},
      {0, false,
       {"1:net echo CLASS 4", "23:weight 0 1.5 1.5", "22:radius 0 2", "1:net echo 12 -1", "23:weight 0 1 3",
        "26:eof"},
       ""},
  };
  for (const Case &c : cases) {
    callsS.clear();
    net_answerS = c.answer;
    Yreadpar_context_free(c.context_free);
    // With CONS_NET only in the echo mask, the header goes to slot 1 and not to slot 0.
    Reading r = read(body, CONS_APPLY, CONS_ALL_KINDS & ~CONS_NET, true, CONS_NET);
    EXPECT_EQ(r.result, 0) << r.messages;
    // An empty list means the calls are not checked for that row, not that none are expected.
    if (!c.calls.empty()) {
      EXPECT_EQ(callsS, c.calls);
    }
    EXPECT_EQ(r.echo, c.echo);
  }
  // The answer is a global that SetUp does not reset, so a test that changes it must put 5 back
  // for those that follow.
  net_answerS = 5;
}

TEST_F(ConsRead, NetApplySlotSetsTheIndex) {
  net_answerS = 9;
  read("NET n1 WEIGHT 2.0\n", 0, 0);  // neither applied nor echoed: "always" slots only
  EXPECT_THAT(callsS, ElementsAre("23:weight 0 2 2", "26:eof"));
  callsS.clear();
  read("NET n1 WEIGHT 2.0\n", CONS_APPLY, CONS_NET);
  // The 9 returned by the apply slot becomes the net index passed to the weight slot; in the read
  // above, with no header slot called, that index was 0.
  EXPECT_THAT(callsS, ElementsAre("0:net apply n1 -1", "23:weight 9 2 2", "26:eof"));
  net_answerS = 5;
}

// A missing file is a failure the caller sees; with progress messages on it
// is also reported.
TEST_F(ConsRead, FileThatCannotBeOpenedFails) {
  std::string missing = dir.file("none.con");
  Reading quiet = read_path(missing, CONS_APPLY, CONS_ALL_KINDS, false, 0);
  EXPECT_EQ(quiet.result, 2);
  EXPECT_EQ(quiet.messages, "");
  // Not even the end-of-file slot runs when the file cannot be opened.
  EXPECT_THAT(callsS, IsEmpty());
  Reading told = read_path(missing, CONS_APPLY | CONS_PROGRESS, CONS_ALL_KINDS, false, 0);
  EXPECT_EQ(told.result, 2);
  EXPECT_THAT(told.messages, HasSubstr("none.con"));
}

TEST_F(ConsRead, ProgressMessages) {
  Reading r = read("CLASS m 1\n", CONS_APPLY | CONS_PROGRESS);
  EXPECT_THAT(r.messages, HasSubstr("Reading constraint file " + dir.file("d.con") + "...\n"));
  EXPECT_THAT(r.messages, HasSubstr("done reading constraint file. No syntax errors.\n"));
  Reading bad = read("FALLTIME\n", CONS_APPLY | CONS_PROGRESS);
  EXPECT_THAT(bad.messages, Not(HasSubstr("No syntax errors")));
}

// The state, with its callbacks, goes at the end of a read unless kept.
TEST_F(ConsRead, KeepFlagKeepsTheCallbacks) {
  read("CLASS m 1\n", CONS_APPLY | CONS_KEEP);
  ASSERT_NE(ICreadcons_userdata(), nullptr);
  // Argument 0 fetches the existing callbacks without clearing them, unlike the 1 used by
  // install_recorder.
  EXPECT_EQ(ICreadcons_callback_funcs(0)->class_number, rec_class);
  EXPECT_EQ(ICreadcons_output_state(1), 1);
  read("CLASS m 1\n", CONS_APPLY);
  EXPECT_EQ(ICreadcons_userdata(), nullptr);
  EXPECT_EQ(ICreadcons_output_state(1), 0);
}

TEST_F(ConsRead, PresenceWordModes) {
  // Mode 0 clears the given bits, 1 sets them and -1 queries. Clearing first gives a known start,
  // whatever earlier reads left in the word.
  ICreadcons_present(CONS_ALL_KINDS, 0);
  EXPECT_EQ(ICreadcons_present(CONS_PAD | CONS_FIXED, 1), 1);
  EXPECT_EQ(ICreadcons_present(CONS_FIXED, -1), 1);
  EXPECT_EQ(ICreadcons_present(CONS_FIXED, 0), 0);
  // FIXED was just cleared but PAD is still set: a query answers 1 when at least one of the asked
  // bits is present.
  EXPECT_EQ(ICreadcons_present(CONS_PAD | CONS_FIXED, -1), 1);
  EXPECT_EQ(ICreadcons_present(CONS_CLASS, -1), 0);
  read("CLASS m 1\n", 0, 0);  // the presence word follows the file whatever the masks say
  EXPECT_EQ(ICreadcons_present(CONS_CLASS, -1), 1);
  ICreadcons_present(CONS_ALL_KINDS, 0);
}

TEST(ConsKinds, TableRunsInBitOrder) {
  for (int bit = 0; bit < 32; ++bit) {
    // Stops the test on a null name, which would mean the table ended before its 32 kinds.
    ASSERT_NE(ICreadcons_kindsG[bit].name, nullptr);
    // The shift uses 1u because bit 31 does not fit a signed int. Entry 18, "net", must therefore
    // have kind 1u << 18, or 262144.
    EXPECT_EQ(ICreadcons_kindsG[bit].kind, 1u << bit) << ICreadcons_kindsG[bit].name;
  }
  // The null name after the last kind marks the end of the table, so a new entry must go before it
  // and keep its index equal to its bit.
  EXPECT_EQ(ICreadcons_kindsG[32].name, nullptr);
  EXPECT_STREQ(ICreadcons_kindsG[18].name, "net");
  EXPECT_STREQ(ICreadcons_kindsG[31].name, "reserved_layers");
}

struct ConsReserveLayer : rulestest::RulesTest {};

// Reserved layers are filed with their ids; unknown and null names are not.
TEST_F(ConsReserveLayer, FilesKnownLayersWithTheirIds) {
  technology();
  // The return value is 0 for known, unknown and null names alike, so only the table contents
  // below tell them apart.
  EXPECT_EQ(ICreadcons_reserve_layer(nullptr, "m2"), 0);
  EXPECT_EQ(ICreadcons_reserve_layer(nullptr, "nolayer"), 0);
  EXPECT_EQ(ICreadcons_reserve_layer(nullptr, nullptr), 0);
  ASSERT_NE(ICreserved_layersG, nullptr);
  // The id is stored directly as the pointer value, so the result is cast back to an integer and
  // must never be dereferenced.
  EXPECT_EQ(reinterpret_cast<intptr_t>(Yhash_find(ICreserved_layersG, "m2")), 2);
  EXPECT_EQ(Yhash_find(ICreserved_layersG, "nolayer"), nullptr);
}
