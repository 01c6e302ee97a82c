/*
 * Checks the message channel by registering hooks, sending messages and comparing what the hooks
 * received. capture() appends each delivery to receivedG with the tag of its hook, so tests can
 * assert on both text and order. Hooks, mode and counters outlive a single test: the Channel
 * fixture resets the log and mode and removes tagged hooks, and counters are compared as
 * differences. Line wrapping is checked through the separate msg_wrap program, which gives each
 * case a fresh process. The Limits fixture adds a temporary working directory, where the limit
 * file is looked up.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"

namespace {

struct Received {
  int hook;  // which capture hook (its tag)
  std::string text;
  int flags;
};
std::vector<Received> receivedG;

// Client data of the capture hooks: a tag per hook.
int tagsG[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// client must point to an int tag, as it is dereferenced; the text is copied into a std::string,
// so the record does not depend on the sender's buffer.
void capture(const char *text, int flags, void *client) {
  receivedG.push_back({*static_cast<int *>(client), text, flags});
}

// Every test starts with no hooks of its own, normal mode and an empty log.
class Channel : public ::testing::Test {
 protected:
  void SetUp() override {
    receivedG.clear();
    Ymessage_mode(YMSGMODE_NORMAL);
  }
  void TearDown() override {
    // Removal goes by the address of the tag, so a hook registered with other client data outlives
    // the test unless the test removes it itself.
    for (int &tag : tagsG) Ymessage_func_delete_clientData(&tag);
    Ymessage_mode(YMSGMODE_NORMAL);
  }
  // A capture hook of the given type whose tag is the type.
  YMSGHOOK *hook(int type, int flags = 0) { return Ymessage_func(capture, type, &tagsG[type], flags); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto &r : receivedG) out.push_back(r.text);
    return out;
  }
};

TEST_F(Channel, PrefixesAndCounting) {
  // An error or warning counts only when it names a routine and is not urgent: ERROR with "r" adds
  // one error, while ERROR | WORD without a routine gets its prefix but adds nothing. The newline
  // flag shows only in front of an ERROR or WARNING prefix; on a bare plain text it has no effect.
  struct Case {
    int flags;
    const char *routine;
    const char *text;
    const char *built;
    int errors, warnings;  // counted by the call
  } cases[] = {
      {YMSG_ERROR, "icrow", "bad row 3", "ERROR[icrow]:bad row 3", 1, 0},
      {YMSG_WARNING, "x", "t", "WARNING[x]:t", 0, 1},
      {YMSG_PLAIN, "r", "t", "[r]:t", 0, 0},
      {YMSG_IMMEDIATE, "r", "t", "[r]:t", 0, 0},
      {7, "r", "t", "[r]:t", 0, 0},
      {YMSG_ERROR, nullptr, "bare", "bare", 0, 0},
      {YMSG_ERROR | YMSG_WORD, nullptr, "t", "ERROR:t", 0, 0},
      {YMSG_WARNING | YMSG_WORD | YMSG_NEWLINE, nullptr, "t", "\nWARNING:t", 0, 0},
      {YMSG_ERROR | YMSG_NEWLINE, "r", "t", "\nERROR[r]:t", 1, 0},
      {YMSG_PLAIN | YMSG_NEWLINE, nullptr, "t", "t", 0, 0},
      {YMSG_ERROR | YMSG_URGENT, "r", "t", "ERROR_[r]:t", 0, 0},
      {YMSG_WARNING | YMSG_URGENT, "r", "t", "URGENT[r]:t", 0, 0},
      {YMSG_ERROR, "r", nullptr, "ERROR[r]:", 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.built);
    int e = Ymessage_get_errorcount(), w = Ymessage_get_warncount();
    const char *built = Ymessage_print(c.flags | YMSG_BUILD, c.routine, c.text);
    ASSERT_NE(built, nullptr);
    EXPECT_STREQ(built, c.built);
    EXPECT_EQ(Ymessage_get_errorcount() - e, c.errors);
    EXPECT_EQ(Ymessage_get_warncount() - w, c.warnings);
  }
  EXPECT_EQ(Ymessage_print(YMSG_DEBUG | YMSG_BUILD, "r", "t"), nullptr);
  EXPECT_TRUE(receivedG.empty());  // building delivers nothing
}

TEST_F(Channel, BuiltTextMayBePassedBack) {
  hook(YMSGHOOK_STREAM);
  const char *built = Ymessage_print(YMSG_ERROR | YMSG_BUILD, "r", "once ");
  Ymessage_print(YMSG_PLAIN, "again", built);
  EXPECT_EQ(texts(), std::vector<std::string>{"[again]:ERROR[r]:once "});
}

TEST_F(Channel, HostTagInsideTheBrackets) {
  Ymessage_mode(YMSGMODE_NORMAL | YMSGMODE_HOST);
  Ymessage_hostnameSuffix(2);
  EXPECT_EQ(std::string(Ymessage_print(YMSG_WARNING | YMSG_BUILD, "x", "t")),
            std::string("WARNING[x@") + Yhostname() + "#2]:t");
  EXPECT_EQ(Ymessage_get_mode(), YMSGMODE_NORMAL | YMSGMODE_HOST);
  Ymessage_mode(YMSGMODE_NORMAL);
  EXPECT_STREQ(Ymessage_print(YMSG_WARNING | YMSG_BUILD, "x", "t"), "WARNING[x]:t");
}

TEST_F(Channel, ModeWordPriorityAndOptions) {
  // When bits names two verbosities one wins: VERBOSE over MUTE, NORMAL over SILENT, SILENT over
  // MUTE. When it names none, the current verbosity is kept, whereas options such as FLUSH are
  // replaced by what bits contains.
  struct Case {
    int start, bits, mode;
  } cases[] = {
      {YMSGMODE_NORMAL, YMSGMODE_VERBOSE | YMSGMODE_MUTE, YMSGMODE_VERBOSE},
      {YMSGMODE_VERBOSE, YMSGMODE_NORMAL | YMSGMODE_SILENT, YMSGMODE_NORMAL},
      {YMSGMODE_NORMAL, YMSGMODE_SILENT | YMSGMODE_MUTE, YMSGMODE_SILENT},
      {YMSGMODE_SILENT, YMSGMODE_FLUSH, YMSGMODE_SILENT | YMSGMODE_FLUSH},  // verbosity stays
      {YMSGMODE_MUTE | YMSGMODE_FLUSH, 0, YMSGMODE_MUTE},  // an absent option is cleared
  };
  for (const Case &c : cases) {
    Ymessage_mode(c.start);
    EXPECT_EQ(Ymessage_mode(c.bits), c.start);  // answers the word it replaced
    EXPECT_EQ(Ymessage_get_mode(), c.mode) << c.start << " + " << c.bits;
  }
}

// Which hook types receive a message, by mode and level.
TEST_F(Channel, DeliveryTable) {
  // Registered in rising type order and delivered newest first, so a message that reaches all five
  // reads "54321".
  for (int type = YMSGHOOK_TERMINAL; type <= YMSGHOOK_OTHER; ++type) hook(type);
  // Each digit is a type, with terminal 1, graphics 2, stream 3 and descriptor 4: skipping
  // terminal and descriptor turns "54321" into "532". In MUTE an error still reaches all five
  // hooks, a warning reaches none, and a plain text reaches the descriptor hook alone.
  struct Case {
    int mode, flags;
    const char *types;  // receiving hook types, newest first
  } cases[] = {
      {YMSGMODE_VERBOSE, YMSG_PLAIN, "54321"},
      {YMSGMODE_NORMAL, YMSG_PLAIN, "543"},
      {YMSGMODE_NORMAL, YMSG_IMMEDIATE, "543"},
      {YMSGMODE_NORMAL, YMSG_PLAIN | YMSG_GRAPHICS, "5432"},
      {YMSGMODE_SILENT, YMSG_PLAIN | YMSG_GRAPHICS, "543"},
      {YMSGMODE_MUTE, YMSG_PLAIN, "4"},
      {YMSGMODE_MUTE, YMSG_WARNING, ""},
      {YMSGMODE_MUTE, YMSG_ERROR, "54321"},
      {YMSGMODE_SILENT, YMSG_WARNING, "54321"},
      {YMSGMODE_NORMAL, YMSG_ERROR, "54321"},
      {YMSGMODE_VERBOSE, YMSG_DEBUG, ""},
      {YMSGMODE_VERBOSE, YMSG_ERROR | YMSG_SKIP_TERMINAL | YMSG_SKIP_DESCRIPTOR, "532"},
      {YMSGMODE_VERBOSE, YMSG_PLAIN | YMSG_SKIP_GRAPHICS | YMSG_SKIP_STREAM | YMSG_SKIP_OTHER, "41"},
      {YMSGMODE_VERBOSE, YMSG_PLAIN | YMSG_BUILD, ""},
  };
  for (const Case &c : cases) {
    receivedG.clear();
    Ymessage_mode(c.mode);
    Ymessage_print(c.flags, "r", "t");
    std::string got;
    for (const auto &r : receivedG) got += static_cast<char>('0' + r.hook);
    EXPECT_EQ(got, c.types) << "mode " << c.mode << " flags 0x" << std::hex << c.flags;
  }
}

TEST_F(Channel, ReentryMessagesReachReentryHooksAndKeepTheOuterText) {
  hook(YMSGHOOK_STREAM, YMSGHOOK_REENTRY);  // older: receives after the newer one
  // Static so that the lambda can use it without a capture; a lambda with captures would not
  // convert to the plain function pointer a hook needs.
  static bool inside = false;
  auto nested = [](const char *text, int, void *) {
    if (inside) return;
    inside = true;
    Ymessage_print(YMSG_ERROR | YMSG_REENTRY, "hook", "from inside");
    inside = false;
    (void)text;
  };
  YMSGHOOK *plain = hook(YMSGHOOK_OTHER);  // no re-entry flag
  Ymessage_func(nested, YMSGHOOK_OTHER, &tagsG[0], 0);
  Ymessage_print(YMSG_WARNING, "outer", "text");
  // The newest hook runs first and sends the inner error, which only the flagged stream hook
  // receives; then the outer warning continues to the unflagged hook and the stream hook.
  ASSERT_EQ(receivedG.size(), 3u);
  EXPECT_EQ(receivedG[0].hook, YMSGHOOK_STREAM);
  EXPECT_EQ(receivedG[0].text, "ERROR[hook]:from inside");
  EXPECT_EQ(receivedG[1].text, "WARNING[outer]:text");
  EXPECT_EQ(receivedG[2].text, "WARNING[outer]:text");
  EXPECT_NE(plain, nullptr);
}

TEST_F(Channel, HookRemoval) {
  // Three stream hooks at the head of the list, a terminal hook behind them.
  hook(YMSGHOOK_TERMINAL);
  for (int k = 0; k < 3; ++k) Ymessage_func(capture, YMSGHOOK_STREAM, &tagsG[6], 0);
  EXPECT_EQ(Ymessage_func_delete_type(YMSGHOOK_STREAM), 3);
  // A plain text reaches a terminal hook only in VERBOSE, as the delivery table shows.
  Ymessage_mode(YMSGMODE_VERBOSE);
  Ymessage_print(YMSG_PLAIN, nullptr, "t");
  ASSERT_EQ(receivedG.size(), 1u);
  EXPECT_EQ(receivedG[0].hook, YMSGHOOK_TERMINAL);

  YMSGHOOK *h = hook(YMSGHOOK_OTHER);
  // Both remaining hooks use capture, so removing this one by its object first leaves exactly one
  // for the removal by function to count.
  EXPECT_EQ(Ymessage_func_objDelete(h), 1);
  EXPECT_EQ(Ymessage_func_delete(capture), 1);  // the terminal hook
  EXPECT_EQ(Ymessage_func_delete(capture), 0);

  // Null arguments are reported and change nothing.
  hook(YMSGHOOK_STREAM);
  receivedG.clear();
  EXPECT_EQ(Ymessage_func(nullptr, YMSGHOOK_STREAM, nullptr, 0), nullptr);
  EXPECT_EQ(Ymessage_func_delete(nullptr), 0);
  EXPECT_EQ(Ymessage_func_objDelete(nullptr), 0);
  EXPECT_EQ(texts(), (std::vector<std::string>{"ERROR[Ymessage_func]:Message function is NULL\n",
                                               "ERROR[Ymessage_func_delete]:Message function is NULL\n",
                                               "ERROR[Ymessage_func_objDelete]:Message object function is NULL\n"}));
}

TEST_F(Channel, HookMayRemoveItselfWhileDelivering) {
  static YMSGHOOK *self = nullptr;
  auto once = [](const char *, int, void *) { Ymessage_func_objDelete(self); };
  hook(YMSGHOOK_STREAM);
  // Being newer, this hook runs before the capture hook and removes itself in mid-delivery; "one"
  // must still reach the older hook, so the walk may not depend on the removed entry.
  self = Ymessage_func(once, YMSGHOOK_STREAM, &tagsG[7], 0);
  Ymessage_print(YMSG_PLAIN, nullptr, "one");
  Ymessage_print(YMSG_PLAIN, nullptr, "two");
  EXPECT_EQ(texts(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(Ymessage_func_objDelete(self), 0);
}

TEST_F(Channel, QueuedMessageComesFirstOnce) {
  hook(YMSGHOOK_STREAM);
  static const char queued[] = "queued\n";
  Ymessage_queued(YMSG_PLAIN, nullptr, queued);
  Ymessage_print(YMSG_PLAIN, nullptr, "one");
  Ymessage_print(YMSG_PLAIN, nullptr, "two");
  // The first queued text went out before "one" and was used up, since "two" follows directly.
  // This second one is cancelled by the null text below, so "three" arrives alone.
  Ymessage_queued(YMSG_PLAIN, nullptr, queued);
  Ymessage_queued(YMSG_PLAIN, nullptr, nullptr);  // dropped
  Ymessage_print(YMSG_PLAIN, nullptr, "three");
  EXPECT_EQ(texts(), (std::vector<std::string>{"queued\n", "one", "two", "three"}));
}

TEST_F(Channel, FlushAndCloseOnlyStreamsOfFlaggedHooks) {
  ztest::TempDir dir;
  FILE *flushed = fopen(dir.file("flushed").c_str(), "w");
  FILE *closed = fopen(dir.file("closed").c_str(), "w");
  Ymessage_func(Ymessage_file_msg, YMSGHOOK_STREAM, flushed, YMSGHOOK_FLUSH);
  Ymessage_func(Ymessage_file_msg, YMSGHOOK_STREAM, closed, YMSGHOOK_CLOSE);
  // A descriptor hook's client is no stream: flushing and closing skip it.
  int sink = open("/dev/null", O_WRONLY);
  void *descriptor = reinterpret_cast<void *>(static_cast<intptr_t>(sink));
  Ymessage_func(Ymessage_stream_msg, YMSGHOOK_DESCRIPTOR, descriptor, YMSGHOOK_FLUSH | YMSGHOOK_CLOSE);
  Ymessage_print(YMSG_PLAIN, nullptr, "plain ");
  // The text still sits in the stdio buffer, because a plain message does not flush; the IMMEDIATE
  // one does, for the hook with the FLUSH flag.
  EXPECT_EQ(ztest::read_file(dir.file("flushed")), "");
  Ymessage_print(YMSG_IMMEDIATE, nullptr, "now");
  EXPECT_EQ(ztest::read_file(dir.file("flushed")), "plain now");
  EXPECT_EQ(ztest::read_file(dir.file("closed")), "");
  Ymessage_close_files();
  EXPECT_EQ(ztest::read_file(dir.file("closed")), "plain now");
  Ymessage_print(YMSG_PLAIN, nullptr, "after close");  // must not touch the closed stream
  Ymessage_func_delete_clientData(closed);
  Ymessage_func_delete_clientData(nullptr);
  EXPECT_EQ(Ymessage_func_delete_clientData(descriptor), 1);  // still open, still registered
  // The hook has to go before fclose, or a later message would write to a closed stream.
  Ymessage_func_delete_clientData(flushed);
  fclose(flushed);
  close(sink);
}

TEST_F(Channel, FormattedTextsAreNeverCut) {
  hook(YMSGHOOK_STREAM);
  std::string big(5000, 'x');
  Ymessage_print2(YMSG_PLAIN, nullptr, "<%s|%d|%.3f>", big.c_str(), 42, 1e300);
  // 1e300 takes 301 digits before the point, plus the point and three decimals: 305 characters,
  // which fit here.
  char number[400];
  snprintf(number, sizeof number, "%.3f", 1e300);
  EXPECT_EQ(texts(), std::vector<std::string>{"<" + big + "|42|" + number + ">"});
  receivedG.clear();
  Ymessage_print2(YMSG_ERROR, "r", nullptr);
  EXPECT_EQ(texts(), std::vector<std::string>{"ERROR[r]:"});
}

long length_of(const char *format, ...) {
  va_list args;
  va_start(args, format);
  long n = Ymessage_format_length(args, format);
  // The list must still be whole for the caller's own formatting.
  char buffer[8];
  va_list again;
  va_copy(again, args);
  // vsnprintf returns the length the whole text would need even when it cuts it to the 8-byte
  // buffer, so real is the full length.
  long real = vsnprintf(buffer, sizeof buffer, format, again);
  va_end(again);
  va_end(args);
  EXPECT_GE(n, real) << format;
  return n;
}

TEST(FormatLength, EstimateAndUpperBound) {
  // The walk's counts where they exceed the real length ...
  EXPECT_EQ(length_of("ab%%c"), 4);
  EXPECT_EQ(length_of("%d", 7), 10);
  // A width is added to the conversion's own count: 5 + 10 for the integer, then '|' and one
  // character, make 17. Likewise "%-4s." with "ab" counts 4 + 2 + 1.
  EXPECT_EQ(length_of("%5d|%c", 7, 'x'), 17);
  EXPECT_EQ(length_of("%e", 1.0), 35);
  EXPECT_EQ(length_of("%s and %s", "abc", "de"), 10);
  EXPECT_EQ(length_of("%ld %s", 1L, "abc"), 14);  // 'l' counts nothing, the walk stays in step
  EXPECT_EQ(length_of("%-4s.", "ab"), 7);
  // ... and never less than the real length.
  length_of("%ld", LONG_MIN);
  // INT_MIN prints as 11 characters, one more than the 10 counted for a plain %d above, so a fixed
  // count per conversion is not enough.
  length_of("%lld%d", LLONG_MIN, INT_MIN);
  length_of("%f", 1e300);
  length_of("%*d", 500, 1);
  length_of("%.*f|%s", 200, 1.0, "tail");
  length_of("%s", static_cast<const char *>(nullptr));
  length_of("%p %zu %Lf", static_cast<void *>(&errno), sizeof(long), 1e300L);
  EXPECT_EQ(Ymessage_format_length(nullptr, nullptr), 0);
}

TEST_F(Channel, SystemErrors) {
  hook(YMSGHOOK_STREAM);
  // The system's text is appended only when errno is set and flag 2 is absent; otherwise the
  // message ends with two newlines at once.
  struct Case {
    int error, flags;
    std::string expected;
  } cases[] = {
      {ENOENT, 0, std::string("ERROR[opener]:no x.lib:\n\t") + strerror(ENOENT) + "\n\n"},
      {ENOENT, 2, "ERROR[opener]:no x.lib\n\n"},
      {0, 0, "ERROR[opener]:no x.lib\n\n"},
  };
  for (const Case &c : cases) {
    receivedG.clear();
    int e = Ymessage_get_errorcount();
    errno = c.error;
    Ymessage_syserr(c.flags, "opener", "no %s", "x.lib");
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(Ymessage_get_errorcount() - e, 1);
    EXPECT_EQ(texts(), std::vector<std::string>{c.expected});
  }
}

TEST(MessageLayout, SettersAnswerThePreviousValue) {
  // -1 asks for the value without changing it. The layout is shared by the process, so the margin
  // set to 0 below has to be put back.
  int margin = Ymessage_margin(-1), indent = Ymessage_indent(-1), right = Ymessage_right_margin(-1);
  EXPECT_EQ(margin, 2);
  EXPECT_EQ(indent, 8);
  EXPECT_EQ(right, 1);
  EXPECT_EQ(Ymessage_margin(0), 2);
  EXPECT_EQ(Ymessage_margin(-1), 0);
  EXPECT_EQ(Ymessage_margin(margin), 0);
  EXPECT_EQ(Ymessage_indent(indent), indent);
}

TEST(Terminal, NoTerminalMeans24By80) {
  int rows = 0, columns = 0;
  int fd = open("/dev/null", O_RDWR);
  errno = 0;
  EXPECT_EQ(Ywinsize(fd, &rows, &columns), 0);
  EXPECT_EQ(rows, 24);
  EXPECT_EQ(columns, 80);
  EXPECT_EQ(Yisatty(fd), 0);
  EXPECT_EQ(errno, 0);  // restored after the "no"
  close(fd);
}

// ---- Wrapped messages (the terminal width is learnt once per process) ----

const char kFox[] =
    "The quick brown fox jumps over the lazy dog and keeps running far away from the hunter who "
    "follows it through the woods and over the hills.";

TEST(Wrap, BreaksAtWhiteSpaceWithMarginAndIndent) {
  // Longer than any line: 80 columns less the right margin of 1 leave 79, and after the margin of
  // 2 there is room for 77 characters. The other 23 follow on a line indented by 2 + 8 = 10.
  std::string word(100, 'x');
  // Arguments alternate between a kind of message and its text. With 79 usable columns, " the"
  // would take the first line from 77 to 81, so it moves down.
  ztest::RunResult r = ztest::run({ztest::prog("msg_wrap"), "plain", kFox, "error", kFox, "prefixline",
                                   kFox, "flush", kFox, "plain", "short\n", "plain", word + " tail"},
                                  {{"COLUMNS", "40"}});  // ignored: standard error is no terminal
  EXPECT_EQ(r.out,
            "  The quick brown fox jumps over the lazy dog and keeps running far away from\n"
            "          the hunter who follows it through the woods and over the hills.\n==\n"
            // a prefix starts the first line in column 0
            "ERROR[help]:The quick brown fox jumps over the lazy dog and keeps running far\n"
            "          away from the hunter who follows it through the woods and over the\n"
            "          hills.\n==\n"
            "ERROR[help]:\n"
            "  The quick brown fox jumps over the lazy dog and keeps running far away from\n"
            "          the hunter who follows it through the woods and over the hills.\n==\n"
            // margin and indent 0: a line may fill the room exactly
            "The quick brown fox jumps over the lazy dog and keeps running far away from the\n"
            "hunter who follows it through the woods and over the hills.\n==\n"
            "  short\n\n==\n"
            "  " + word.substr(0, 77) + "\n          " + word.substr(77) + " tail\n==\n"
            "errors 2 warnings 0\n");  // each prefix counts once
}

TEST(Wrap, RunningColumnOfWinsizePrint) {
  // 50 + 40 exceeds 80 columns, so a newline is put in front of y. The newline that ends y returns
  // the column to 0, and z plus 50 fits on one line.
  std::string x(50, 'x'), y(40, 'y');
  ztest::RunResult r =
      ztest::run({ztest::prog("msg_wrap"), "column", x, "column", y + "\n", "column", "z", "column", x});
  EXPECT_EQ(r.err, x + "\n" + y + "\nz" + x);
}

TEST(Wrap, TerminalWidthFromColumns) {
  // 40 columns less the right margin leave 39: the second line stands at 10 + 26 = 36, and " far"
  // would make it 40.
  ztest::RunResult r = ztest::run({ztest::prog("msg_wrap"), "pty", "plain", kFox}, {{"COLUMNS", "40"}});
  EXPECT_EQ(r.out,
            "  The quick brown fox jumps over the\n"
            "          lazy dog and keeps running\n"
            "          far away from the hunter who\n"
            "          follows it through the woods\n"
            "          and over the hills.\n==\nerrors 0 warnings 0\n");
}

// ---- Message limits ----

class Limits : public Channel {
 protected:
  void SetUp() override {
    Channel::SetUp();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    // Leaves the directory while it still exists: dir_ is destroyed only with the fixture, after
    // TearDown.
    std::filesystem::current_path(old_);
    Channel::TearDown();
  }
  ztest::TempDir dir_;
  std::filesystem::path old_;
};

TEST_F(Limits, DefaultLimitAndTheNotice) {
  hook(YMSGHOOK_STREAM);
  std::vector<int> printed;
  // Two calls beyond the limit of 100 show that messages stay quiet and that no second notice
  // follows.
  for (int k = 1; k <= 102; ++k) {
    size_t before = receivedG.size();
    if (Ywarnctrl("limits/default")) printed.push_back(k);
    if (receivedG.size() > before) {
      EXPECT_EQ(k, 100);  // the notice comes with the 100th
    }
  }
  ASSERT_EQ(printed.size(), 100u);
  EXPECT_EQ(printed.back(), 100);
  EXPECT_EQ(texts(), std::vector<std::string>{"[Ywarnctrl]:Too many messages:100.  Now quiet.\n"});
}

TEST_F(Limits, LimitsFromTheFile) {
  // The limits cover 0 (quiet from the start, without a notice), -1 (no limit) and 3. If the line
  // behind '#' were read, "three" would be silenced altogether; the extra field after zero's limit
  // does not disturb it.
  ztest::write_file(dir_.file("lim.wlog"),
                    "# Message Suppression Mechanism\n"
                    "zero 0 17\n"
                    "unlimited -1\n"
                    "three\t3\n"
                    "#three 0\n"
                    "\n");
  Ywarnctrl_init("lim");
  hook(YMSGHOOK_STREAM);
  struct Case {
    const char *id;
    int calls, printed, notices;
  } cases[] = {{"zero", 5, 0, 0}, {"unlimited", 300, 300, 0}, {"three", 6, 3, 1}};
  for (const Case &c : cases) {
    receivedG.clear();
    int printed = 0;
    for (int k = 0; k < c.calls; ++k) printed += Ywarnctrl(c.id);
    EXPECT_EQ(printed, c.printed) << c.id;
    EXPECT_EQ(static_cast<int>(receivedG.size()), c.notices) << c.id;
  }
  ASSERT_EQ(receivedG.size(), 1u);
  EXPECT_EQ(receivedG[0].text, "[Ywarnctrl]:Too many messages:3.  Now quiet.\n");
}

}  // namespace
