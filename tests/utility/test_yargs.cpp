/*
 * Tests the argument parser at three levels: whole command lines against the RouterArgs table,
 * direct calls of single converters and usage functions, and the args_router program where a parse
 * may end the process or needs a terminal. The in-process tests capture standard error around a
 * call, then compare the return code, the stored values and the message texts. FHARGCNTL,
 * PARSECNTL and a program's own _ARGS variable steer the parser, so they are set or cleared before
 * it runs. A parse returns 0 on success, 1 after errors and 8 for a usage request.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "progs/args_table.h"
#include "testsupport.h"
#include "yargs.h"
#include "ymalloc.h"

namespace {

// Sets or clears an environment variable for one scope.
struct EnvVar {
  // An own copy of the name, which the destructor needs at the end of the scope.
  std::string name;
  EnvVar(const char *n, const char *value) : name(n) {
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  // Leaves the variable unset, whatever it held before the scope began.
  ~EnvVar() { unsetenv(name.c_str()); }
};

// What one parse left behind, as copies that do not depend on the words or the table.
struct Parsed {
  int rc;
  std::string summary;
  std::string err;
};

// Runs one command line in this process. The words end with this function, and text settings may
// point into them, so callers compare the returned summary instead of the pointers in args.
Parsed parse(RouterArgs &args, std::vector<std::string> words) {
  // Stands in as argv[0]; check_lines() looks for this path in the echo of the command line. It
  // goes in before the pointers are taken, because an insertion moves the strings.
  words.insert(words.begin(), "/usr/bin/wirlex");
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  int rc = Yparseargs(argv.data(), args.table.data());
  std::string err = testing::internal::GetCapturedStderr();
  return {rc, args.summary(), err};
}

// The expected counterpart of RouterArgs::summary(). With only the design name c given it is
// settings(0, 0, 0, 0, 1, 0, "(null)", "c"), since graphics starts at 1.
std::string settings(int quiet, int verbose, int full, int interpret, int graphics, int spy, const char *dofile,
                     const char *circuit) {
  return "quiet=" + std::to_string(quiet) + " verbose=" + std::to_string(verbose) + " full=" +
         std::to_string(full) + " interpret=" + std::to_string(interpret) + " graphics=" +
         std::to_string(graphics) + " spy=" + std::to_string(spy) + " do=" + dofile + " circuit=" + circuit;
}

struct LineCase {
  std::vector<std::string> words;
  int rc;
  std::string want;   // the settings, or empty when only the messages matter
  std::string error;  // a text the messages must hold
};

void check_lines(const std::vector<LineCase> &cases) {
  for (const LineCase &c : cases) {
    // Made anew for each case, because flags count up from their present value and the parser
    // marks table entries as given.
    RouterArgs args;
    Parsed p = parse(args, c.words);
    std::string line;
    for (const std::string &w : c.words) line += w + " ";
    EXPECT_EQ(p.rc, c.rc) << line << p.err;
    if (!c.want.empty()) {
      EXPECT_EQ(p.summary, c.want) << line;
    }
    if (!c.error.empty()) {
      EXPECT_NE(p.err.find(c.error), std::string::npos) << line << "\n" << p.err;
    }
    // A failed parse must also repeat the command line as it was typed, starting with the program
    // path.
    if (c.rc == 1) {
      EXPECT_NE(p.err.find("On the command line the user typed:\n/usr/bin/wirlex "), std::string::npos);
    }
  }
}

TEST(ArgsRouterTable, LettersKeywordsAndValues) {
  // Cleared so that settings in the environment of whoever runs the tests cannot change the
  // results.
  EnvVar p("PARSECNTL", nullptr), f("FHARGCNTL", nullptr), d("WIRLEX_ARGS", nullptr);
  // Each case gives the words, the return code, the expected settings and a piece of the messages;
  // an empty text skips that check. Plain flags count, so "-q -q" and "-qq" both give quiet=2,
  // while "-q+" gives 1. Numbers follow C notation: "-s 0x10" stores 16.
  check_lines({
      // Repeated and combined flags.
      {{"-q", "-q", "c"}, 0, settings(2, 0, 0, 0, 1, 0, "(null)", "c"), ""},
      {{"-qq", "c"}, 0, settings(2, 0, 0, 0, 1, 0, "(null)", "c"), ""},
      {{"-fiv", "c"}, 0, settings(0, 1, 1, 1, 1, 0, "(null)", "c"), ""},
      {{"-q+", "-v", "-v", "c"}, 0, settings(1, 2, 0, 0, 1, 0, "(null)", "c"), ""},
      {{"-n", "c"}, 0, settings(0, 0, 0, 0, 0, 0, "(null)", "c"), ""},
      // Values in keyword form, behind the letter, and in the next word.
      {{"-do=x", "c"}, 0, settings(0, 0, 0, 0, 1, 0, "x", "c"), ""},
      {{"-do:x", "c"}, 0, settings(0, 0, 0, 0, 1, 0, "x", "c"), ""},
      {{"-dx", "c"}, 0, settings(0, 0, 0, 0, 1, 0, "x", "c"), ""},
      {{"-d", "x", "c"}, 0, settings(0, 0, 0, 0, 1, 0, "x", "c"), ""},
      {{"-do", "x", "c"}, 0, settings(0, 0, 0, 0, 1, 0, "x", "c"), ""},
      // A one-letter name never matches in keyword form: d takes "=x".
      {{"-d=x", "c"}, 0, settings(0, 0, 0, 0, 1, 0, "=x", "c"), ""},
      {{"-verb", "-quiet", "-quiet", "-nog", "c"}, 0, settings(2, 1, 0, 0, 0, 0, "(null)", "c"), ""},
      {{"-s", "0x10", "c"}, 0, settings(0, 0, 0, 0, 1, 16, "(null)", "c"), ""},
      {{"-s12", "c"}, 0, settings(0, 0, 0, 0, 1, 12, "(null)", "c"), ""},
      // Boolean words in keyword form: "on" needs two letters, "off" three.
      {{"-verbose=ye", "c"}, 0, settings(0, 1, 0, 0, 1, 0, "(null)", "c"), ""},
      {{"-q", "-quiet=off", "-verbose=on", "c"}, 0, settings(0, 1, 0, 0, 1, 0, "(null)", "c"), ""},
      {{"-verbose=of", "c"}, 1, "", "ERROR[arg_Bool]:invalid Boolean argument 'of' for verbose"},
      {{"-verbose=o", "c"}, 1, "", "invalid Boolean argument 'o' for verbose"},
      // Positional words.
      {{"--", "-q"}, 0, settings(0, 0, 0, 0, 1, 0, "(null)", "-q"), ""},
      {{"-"}, 0, settings(0, 0, 0, 0, 1, 0, "(null)", "-"), ""},
      // Errors go on to the end and are all reported.
      {{"-d"}, 1, "", "ERROR[Yunix_parse]:do required for -d flag"},
      {{"-d"}, 1, "", "ERROR[check_args]:circuit required\n"},
      {{"-do"}, 1, "", "ERROR[Yunix_parse]:option -do requires an argument"},
      {{"-xq", "c"}, 1, settings(1, 0, 0, 0, 1, 0, "(null)", "c"), "ERROR[Yunix_parse]:option -x unknown\n"},
      {{"c", "d"}, 1, "", "ERROR[Yunix_parse]:too many arguments"},
      // After the first positional word every word is positional.
      {{"c", "-q"}, 1, "", "too many arguments"},
      {{"-s", "12x", "c"}, 1, "", "invalid integer argument '12x' for spy"},
      {{"-d", "-q", "c"}, 1, "", "do required for -d flag"},
  });
}

// A usage request returns 8 even though the line is otherwise complete, and also when H comes last
// in a group, as in -qH.
TEST(ArgsRouterTable, UsageRequests) {
  EnvVar p("PARSECNTL", nullptr), f("FHARGCNTL", nullptr);
  for (const char *word : {"-H", "-?", "-h", "-Help", "-qH"}) {
    RouterArgs args;
    Parsed r = parse(args, {word, "c"});
    EXPECT_EQ(r.rc, 8) << word;
    // rfind from position 0 finds the text only at the very start, so nothing may be printed
    // before the usage.
    EXPECT_EQ(r.err.rfind("Usage: Wirlex [-d|-do <do>] [-f|-full]", 0), 0u) << word << r.err;
  }
}

// FHARGCNTL chooses the parts of the usage text. Each case lists pieces that must appear and
// pieces that must not: "descr, ~verbose, one" keeps the description, drops the option list and
// leaves one form per option, here the letter.
TEST(ArgsRouterTable, UsageTextShapes) {
  struct Case {
    const char *fhargcntl;
    std::vector<std::string> present, absent;
  } cases[] = {
      {nullptr,
       {"Usage: Wirlex [-d|-do <do>]", "[-w|-windowid <windowid>]\n", " <circuit>\n",
        "Description:\n        This program is used to detail route channels.\n\n",
        "Options/Arguments:\n        -d|-do <do>              do file name               (none)\n",
        "        <circuit>                design name\n"},
       {"asynch", "-a", "master", "memdebug"}},
      {"q", {}, {"Usage"}},
      {"verbose", {"[-d <do>]", "Options/Arguments:\n        -d <do>  "}, {"Description", "-do"}},
      {"keywords", {"[-do <do>]", "[-nog]"}, {"Options/Arguments", "Description", "-d|"}},
      {"terse,kw;verbose", {"[-do <do>]"}, {"Options/Arguments"}},
      {"descr, ~verbose, one", {"[-d <do>]", "Description:"}, {"Options/Arguments"}},
  };
  for (const Case &c : cases) {
    EnvVar f("FHARGCNTL", c.fhargcntl), p("PARSECNTL", nullptr);
    RouterArgs args;
    // The unknown -x makes the parse fail with 1, and the failure prints the usage under test.
    Parsed r = parse(args, {"-x"});
    EXPECT_EQ(r.rc, 1);
    // The unset case is a null pointer, which could not be turned into a string for the failure
    // message.
    std::string name = c.fhargcntl ? c.fhargcntl : "(unset)";
    for (const std::string &s : c.present) EXPECT_NE(r.err.find(s), std::string::npos) << name << ": " << s << "\n" << r.err;
    for (const std::string &s : c.absent) EXPECT_EQ(r.err.find(s), std::string::npos) << name << ": " << s << "\n" << r.err;
  }
}

// PARSECNTL changes how words are read. With "o" only letters count, so in "-do=x" the letter d
// takes "o=x"; with the default setting the same word gives "x".
TEST(ArgsRouterTable, ParseControlWords) {
  struct Case {
    const char *parsecntl;
    std::vector<std::string> words;
    int rc;
    std::string want, error;
  } cases[] = {
      // o: letters only, so d takes the rest of the word.
      {"o", {"-do=x", "c"}, 0, settings(0, 0, 0, 0, 1, 0, "o=x", "c"), ""},
      // keywords only: a dash and one character is a positional word.
      {"k", {"-q"}, 0, settings(0, 0, 0, 0, 1, 0, "(null)", "-q"), ""},
      {"keys", {"-quiet", "-qq", "c"}, 1, "", "ERROR[Yunix_parse]:option -qq unknown\n"},
      // !d clears "rest positional": options may follow the design name.
      {"!d", {"c", "-q"}, 0, settings(1, 0, 0, 0, 1, 0, "(null)", "c"), ""},
      {"case", {"-Q", "-V", "c"}, 0, settings(1, 1, 0, 0, 1, 0, "(null)", "c"), ""},
      {"xyz", {"c", "-q"}, 1, "", "too many arguments"},
  };
  for (const Case &c : cases) {
    // The value q suppresses the usage, so only the error messages are left to compare.
    EnvVar p("PARSECNTL", c.parsecntl), f("FHARGCNTL", "q");
    RouterArgs args;
    Parsed r = parse(args, c.words);
    EXPECT_EQ(r.rc, c.rc) << c.parsecntl << "\n" << r.err;
    if (!c.want.empty()) {
      EXPECT_EQ(r.summary, c.want) << c.parsecntl;
    }
    if (!c.error.empty()) {
      EXPECT_NE(r.err.find(c.error), std::string::npos) << c.parsecntl << "\n" << r.err;
    }
  }
}

TEST(ArgsRouterTable, ProgramDefaultArguments) {
  EnvVar p("PARSECNTL", nullptr), f("FHARGCNTL", nullptr);
  {
    // Blanks and tabs separate the default words, also at both ends. quiet=1 and the do file come
    // from here, verbose=1 and the design name from the command line.
    EnvVar d("WIRLEX_ARGS", "  -q\t-do=from_env ");
    RouterArgs args;
    Parsed r = parse(args, {"-v", "c"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.summary, settings(1, 1, 0, 0, 1, 0, "from_env", "c"));
  }
  // The command line comes after the defaults, so it wins for texts.
  EnvVar d("WIRLEX_ARGS", "-do=a");
  RouterArgs args;
  EXPECT_EQ(parse(args, {"-do=b", "c"}).summary, settings(0, 0, 0, 0, 1, 0, "b", "c"));

  // A syntax error in the defaults ends the program unless told to ignore it.
  ztest::RunResult bad = ztest::run({ztest::prog("args_router"), "c"}, {{"WIRLEX_ARGS", "-x"}, {"PARSECNTL", ""}});
  EXPECT_EQ(bad.status, 1);
  // The program prints "rc=" only after Yparseargs returns, so its absence shows that the parser
  // itself ended the process.
  EXPECT_EQ(bad.out.find("rc="), std::string::npos);
  EXPECT_NE(bad.err.find("ERROR[parse_user_defaults]:Wirlex: syntax-error in environment variable \"WIRLEX_ARGS\".\n"),
            std::string::npos)
      << bad.err;
  EXPECT_NE(bad.err.find("ERROR[parse_user_defaults]:\tWIRLEX_ARGS = \"-x\"\n\n"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("Usage: Wirlex"), std::string::npos);
  ztest::RunResult ignored = ztest::run({ztest::prog("args_router"), "c"}, {{"WIRLEX_ARGS", "-x"}, {"PARSECNTL", "i"}});
  // The i in PARSECNTL turns the same bad default into a successful parse.
  EXPECT_EQ(ignored.status, 0) << ignored.err;
  EXPECT_NE(ignored.out.find("rc=0 "), std::string::npos);
}

// Runs args_router on a new terminal of the given rows (0: the default),
// with the environment settings given, answering each prompt (a text from
// `prompt` up to `prompt_end`) with a line.
struct Terminal {
  // The default asks for prompting; a test that assigns env replaces this entry too.
  std::map<std::string, std::string> env{{"PARSECNTL", "prompt"}};
  // A prompt counts as complete once prompt_end follows it. An empty prompt_end is found at once,
  // which suits prompts without a fixed ending.
  std::string prompt = "Enter ", prompt_end = ": ";
  unsigned short rows = 0;
};
std::string run_on_terminal(const std::vector<std::string> &args, const std::vector<std::string> &answers,
                            int *status, const Terminal &term = {}) {
  int master;
  winsize size{term.rows, 80, 0, 0};
  // The child gets the new terminal as all three standard streams, so the parser sees a terminal
  // and everything it prints arrives at master.
  pid_t pid = forkpty(&master, nullptr, nullptr, term.rows ? &size : nullptr);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    // Inherited values are removed first, so only those in term.env count. Unlike ztest::run(), an
    // empty value there sets the variable to an empty text and does not remove it.
    unsetenv("PARSECNTL");
    unsetenv("FHARGCNTL");
    unsetenv("WIRLEX_ARGS");
    for (const auto &[name, value] : term.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> words{ztest::prog("args_router")};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails; without it the child would go on running the tests as a second
    // copy.
    _exit(127);
  }
  std::string seen;
  size_t answered = 0, prompts = 0;
  for (;;) {
    pollfd pfd{master, POLLIN, 0};
    // Five seconds without output end the wait, so a program that hangs cannot block the test in
    // this loop.
    if (poll(&pfd, 1, 5000) <= 0) break;
    char buf[512];
    ssize_t n = read(master, buf, sizeof buf);
    // Once the child has closed its side, read gives an error or 0, and both mean the output is
    // complete.
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
    // Answer each new prompt once.
    for (size_t at = seen.find(term.prompt), count = 0; at != std::string::npos;
         at = seen.find(term.prompt, at + 1)) {
      // A read can stop in the middle of a prompt: after "Enter cir" there is no ": " yet, so the
      // prompt waits for the next round.
      if (seen.find(term.prompt_end, at + term.prompt.size()) == std::string::npos) break;
      // The scan starts over from the beginning of seen after each read, so count numbers the
      // prompts from the first and `prompts` holds how many were answered. With one answered, the
      // first is passed over and only the second gets a line.
      if (++count > prompts && answered < answers.size()) {
        std::string line = answers[answered++] + "\n";
        if (write(master, line.data(), line.size()) < 0) break;
        prompts = count;
      }
    }
  }
  // Closing before waitpid hangs up the terminal, so a child still waiting for an answer is not
  // left reading while the parent waits for it.
  close(master);
  waitpid(pid, status, 0);
  return seen;
}

TEST(ArgsPrompt, MissingRequiredArgumentIsAskedForOnATerminal) {
  int status = 0;
  // -q is given but the required design name is not, so the answer must supply it and the parse
  // must then succeed.
  std::string out = run_on_terminal({"-q"}, {"mydesign"}, &status);
  EXPECT_NE(out.find("\rEnter circuit: "), std::string::npos) << out;
  EXPECT_NE(out.find("rc=0 quiet=1"), std::string::npos) << out;
  EXPECT_NE(out.find("circuit=mydesign"), std::string::npos) << out;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // An empty answer does not satisfy the question; it is reported as an error and the parse
  // returns 1.
  out = run_on_terminal({}, {""}, &status);
  EXPECT_NE(out.find("ERROR[prompt_user]:error - no circuit given"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=1"), std::string::npos) << out;

  // Without a terminal there is no question, only the report.
  ztest::RunResult piped = ztest::run({ztest::prog("args_router")}, {{"PARSECNTL", "p"}}, "", "mydesign\n");
  // Input is waiting on the pipe, yet a pipe is no terminal, so the missing argument stays an
  // error.
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err.find("Enter"), std::string::npos);
  EXPECT_NE(piped.err.find("circuit required"), std::string::npos);
}

// FHARGCNTL's p pages the usage on a terminal: a screen less one line, then
// "--More--"; an empty answer shows the next screen, q drops the rest.
TEST(ArgsPrompt, PagedUsageWaitsAfterEachScreen) {
  Terminal term;
  term.env = {{"FHARGCNTL", "verbose,descr,paged"}, {"PARSECNTL", ""}};
  term.prompt = "--More--";
  term.prompt_end = "";
  // Six rows leave five lines of usage and one for "--More--", hence the count of 5 below.
  term.rows = 6;
  int status = 0;
  // Twenty empty answers are more than the usage has screens here; unused ones are never sent.
  std::string out = run_on_terminal({"-x"}, std::vector<std::string>(20, ""), &status, term);
  size_t more = out.find("--More--");
  ASSERT_NE(more, std::string::npos) << out;
  const std::string first = out.substr(0, more);
  // The error message comes before the usage, so lines are counted from the usage heading.
  const size_t usage = first.find("Usage: Wirlex");
  ASSERT_NE(usage, std::string::npos) << out;
  EXPECT_EQ(std::count(first.begin() + usage, first.end(), '\n'), 5) << out;
  EXPECT_NE(out.find("<circuit>      design name"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=1"), std::string::npos) << out;

  // The design name is described at the end of the usage, so its absence shows that q cut the
  // text. The program still goes on to print its return code.
  out = run_on_terminal({"-x"}, {"q"}, &status, term);
  EXPECT_NE(out.find("--More--"), std::string::npos) << out;
  EXPECT_EQ(out.find("design name"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=1"), std::string::npos) << out;

  // Not on a terminal: the whole text, no pause.
  ztest::RunResult piped = ztest::run({ztest::prog("args_router"), "-x"}, term.env);
  EXPECT_EQ(piped.err.find("--More--"), std::string::npos);
  EXPECT_NE(piped.err.find("design name"), std::string::npos) << piped.err;
}

// A flow-manager-like table: a list option and a positional vector.
TEST(ArgsLists, ListOptionAndPositionalVector) {
  EnvVar p("PARSECNTL", nullptr), f("FHARGCNTL", nullptr), d("CADENZO_ARGS", nullptr);
  YARGLIST *stops = nullptr;
  YARGVECTOR scripts{};
  char *circuit = nullptr;
  int quiet = 0;
  // The single positional entry comes before the vector, so the first positional word becomes the
  // circuit and the vector collects the others.
  YARGDESC table[] = {
      Yarg_header("cadenzo -- master control program", nullptr),
      {'q', 0, 0, {YARG_SBOOL}, &quiet, "quiet {quiet mode on                    (off)}"},
      {'s', 0, YARG_LIST, {YARG_LISTSTR}, &stops, "stop {stop after executing program     (none)}"},
      {' ', 0, YARG_REQUIRED, {YARG_STR}, &circuit, "circuit {design name}"},
      {'a', 0, YARG_POSITIONAL | YARG_VECTOR, {YARG_STR}, &scripts, "args    {do file script arguments         (none)}"},
      Yarg_end(),
  };
  // The list option takes "place" and "route" and stops at the dash of -q. "des" is the first
  // positional word, and after it even "-x2" is taken as a plain argument.
  std::vector<std::string> words{"cadenzo", "-s", "place", "route", "-q", "des", "x1", "-x2", "x3"};
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  int rc = Yparseargs(argv.data(), table);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(rc, 0) << err;
  EXPECT_EQ(quiet, 1);
  EXPECT_STREQ(circuit, "des");
  ASSERT_NE(stops, nullptr);
  EXPECT_STREQ(stops->text, "place");
  ASSERT_NE(stops->next, nullptr);
  EXPECT_STREQ(stops->next->text, "route");
  // The head of the list also points at its last element, here the second of two.
  EXPECT_EQ(stops->last, stops->next);
  ASSERT_EQ(scripts.count, 3);
  char **values = static_cast<char **>(scripts.values);
  EXPECT_STREQ(values[0], "x1");
  EXPECT_STREQ(values[1], "-x2");
  EXPECT_STREQ(values[2], "x3");
  // A null pointer follows the counted values, so the vector can be walked without its count.
  EXPECT_EQ(values[3], nullptr);
  arg_listFree(stops);

  // Usage marks lists and vectors; the positional vector is not required.
  testing::internal::CaptureStderr();
  Yxparse_usage(table);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Usage: cadenzo [-q|-quiet] [-s|-stop <stop>...] <circuit> [<args>...]\n"), std::string::npos)
      << err;
}

// Covers two entries that share a letter, and an option whose value may be left out, by calling
// the table functions directly.
TEST(ArgsUsage, RepeatedLetterAndOptionalValue) {
  int a = 0, b = 0;
  char *level = nullptr;
  YARGDESC table[] = {
      {'D', 0, 0, {YARG_SBOOL}, &a, "Debug {debug mode on (off)}"},
      {'D', 0, 0, {YARG_SBOOL}, &b, "memdebug {debug memory (off)}"},
      {'l', 0, YARG_OPTVALUE, {YARG_STR}, &level, "level {trace level}"},
      Yarg_end(),
  };
  // Prepares the table before its entries are used directly.
  Yxparse_init_args(table);
  char buf[YARG_SYNOPSIS_SIZE];
  int both = YUSAGE_LETTERS | YUSAGE_KEYWORDS;
  EXPECT_STREQ(Yunix_synopsis(&table[0], buf, both), "-D|-d");
  // The letter D belongs to the first entry, so three blanks take the place of "-D|" and only the
  // keyword reaches this one.
  EXPECT_STREQ(Yunix_synopsis(&table[1], buf, both), "   -memdebug");
  EXPECT_STREQ(Yunix_synopsis(&table[2], buf, both), "-l|-level [<level>]");
  EXPECT_STREQ(Yunix_synopsis(&table[2], buf, YUSAGE_LETTERS), "-l [<level>]");
  // The first entry of a letter wins; the keyword reaches the second; an
  // optional value may be left out.
  std::vector<std::string> words{"-l", "-D", "-memdebug"};
  // Unlike the vectors given to Yparseargs, this one has no program name in front: the first word
  // is already an option.
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Yunix_parse(argv.data(), table), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  // "-l" is followed by another option, so it gets no value: the text stays null and the entry is
  // marked as given but without a value.
  EXPECT_EQ(level, nullptr);
  EXPECT_TRUE(table[2].flags & YARG_GIVEN);
  EXPECT_FALSE(table[2].flags & YARG_VALGIVEN);
}

TEST(ArgsConverters, ValuesAndTheirErrors) {
  char c = 0;
  int i = 0;
  short s = 0;
  long l = 0;
  float fl = 0;
  double d = 0;
  // address must be the variable that fits kind, since the converter writes through a void
  // pointer. Worked values: "^C" is 'C' (0x43) with bit 0x40 flipped, 3; "\101" is octal 65, 'A';
  // "-010" is octal too, so -8.
  struct Case {
    long kind;
    void *address;
    const char *text;
    int result;
    double want;  // the stored value, read back by kind
    const char *error;
  } cases[] = {
      {YARG_CHAR, &c, "x", 1, 'x', nullptr},
      {YARG_CHAR, &c, "^C", 1, 3, nullptr},
      {YARG_CHAR, &c, "^a", 1, 'a' ^ 0x40, nullptr},  // the letter as given
      {YARG_CHAR, &c, "\\101", 1, 'A', nullptr},
      {YARG_CHAR, &c, "ab", 0, 0, "ERROR[arg_Char]:invalid character argument 'ab' for value"},
      {YARG_CHAR, &c, "\\9", 0, 0, "invalid character argument"},
      {YARG_INT, &i, "0x10", 1, 16, nullptr},
      {YARG_INT, &i, "-010", 1, -8, nullptr},
      {YARG_INT, &i, "12x", 0, 0, "invalid integer argument '12x' for value"},
      {YARG_INT, &i, "", 0, 0, "invalid integer argument '' for value"},
      {YARG_INT, &i, "99999999999", 0, 0, "invalid integer argument"},
      {YARG_SHORT, &s, "-300", 1, -300, nullptr},
      {YARG_SHORT, &s, "70000", 0, 0, "invalid integer argument '70000'"},
      {YARG_LONG, &l, "99999999999", 1, 99999999999.0, nullptr},
      {YARG_FLOAT, &fl, "2.5", 1, 2.5, nullptr},
      {YARG_DOUBLE, &d, "1e3", 1, 1000, nullptr},
      {YARG_DOUBLE, &d, "1e3x", 0, 0, "invalid decimal argument '1e3x' for value"},
  };
  for (const Case &k : cases) {
    YARGDESC e{'v', 0, 0, {k.kind}, k.address, "value {a value}"};
    testing::internal::CaptureStderr();
    int r = 0;
    // Each kind goes straight to its converter, without a command line, so a failure points at the
    // conversion itself.
    switch (k.kind) {
      case YARG_CHAR: r = arg_Char(&e, k.text, 0); break;
      case YARG_INT: r = arg_Int(&e, k.text, 0); break;
      case YARG_SHORT: r = arg_Short(&e, k.text, 0); break;
      case YARG_LONG: r = arg_Long(&e, k.text, 0); break;
      case YARG_FLOAT: r = arg_Float(&e, k.text, 0); break;
      case YARG_DOUBLE: r = arg_Double(&e, k.text, 0); break;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, k.result) << k.text;
    if (k.error) {
      EXPECT_NE(err.find(k.error), std::string::npos) << k.text << ": " << err;
      // After a refused text only the result and the message are compared, not the variable.
      continue;
    }
    // Reads the variable that this kind writes and widens it to double, which holds 99999999999
    // exactly.
    double got = k.kind == YARG_CHAR ? c : k.kind == YARG_INT ? i : k.kind == YARG_SHORT ? s
               : k.kind == YARG_LONG ? static_cast<double>(l) : k.kind == YARG_FLOAT ? fl : d;
    EXPECT_DOUBLE_EQ(got, k.want) << k.text;
  }

  // A copied text outlives its word.
  char *text = nullptr;
  YARGDESC str{'t', 0, 0, {YARG_STR}, &text, "text {a text}"};
  std::string word = "abc";
  // The last argument 1 asks for a copy; the other calls pass 0. Changing the word in place
  // afterwards would show through as "Xbc" if only the pointer had been kept.
  EXPECT_EQ(arg_Str(&str, word.c_str(), 1), 1);
  word[0] = 'X';
  EXPECT_STREQ(text, "abc");
  // The copy lives on the Ymalloc heap, so it is released there and not with free.
  Ymalloc_free(text);
}

TEST(ArgsConverters, BooleansInAGroupAndAsWords) {
  // Starts at 5 so that a first result of 1 shows that "+" sets the flag and does not count it up.
  int v = 5;
  YARGDESC e{'q', 0, YARG_NOVALUE, {YARG_SBOOL}, &v, "quiet {quiet}"};
  // Directly behind the letter: one character taken.
  EXPECT_EQ(arg_SBool(&e, "+", 0), -1);
  EXPECT_EQ(v, 1);
  // A result of -1 says that the character behind the letter was used up, 1 that it was not. "+"
  // sets and "~" clears, while "q" is left for the group and the flag counts from 0 to 1.
  EXPECT_EQ(arg_SBool(&e, "~", 0), -1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(arg_SBool(&e, "q", 0), 1);  // another letter is the group's
  EXPECT_EQ(v, 1);
  EXPECT_EQ(arg_TBool(&e, "", 0), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(arg_Bool(&e, nullptr, 0), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(arg_UBool(&e, "", 0), 1);
  EXPECT_EQ(v, 0);
  // As a word (keyword form): prefixes of the truth words.
  struct Case {
    const char *word;
    int result, want;
  } words[] = {{"ye", 1, 1}, {"TRUE", 1, 1}, {"f", 1, 0}, {"on", 1, 1}, {"off", 1, 0}, {"1", 1, 1},
               {"-", 1, 0},  {"of", 0, -1},  {"o", 0, -1}, {"yess", 0, -1}, {"2", 0, -1}};
  // From here on the text is judged as a whole word, as in -quiet=off, where an unfit word is an
  // error.
  e.flags |= YARG_KEYWORD;
  for (const Case &c : words) {
    // Marks the value as untouched: a refused word has want -1 and must leave it that way.
    v = -1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(arg_Bool(&e, c.word, 0), c.result) << c.word;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(v, c.want) << c.word;
    if (!c.result) {
      EXPECT_NE(err.find("invalid Boolean argument '" + std::string(c.word) + "' for quiet"), std::string::npos);
    }
  }
  // A Boolean entry cannot collect into a vector; the converter must refuse it with 0 and say so.
  YARGVECTOR vec{};
  YARGDESC bv{'b', 0, YARG_VECTOR | YARG_NOVALUE, {YARG_BOOL}, &vec, "flags {flags}"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(arg_Bool(&bv, nullptr, 0), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Boolean argvecs are not supported!"), std::string::npos);
}

TEST(ArgsTable, UnknownKindAndEmptyTable) {
  int x = 0;
  // 42 is a kind the parser does not know. Preparing the table reports it and turns the entry into
  // YARG_DUMMY.
  YARGDESC table[] = {{'z', 0, 0, {42}, &x, "zed {unknown kind}"}, Yarg_end()};
  testing::internal::CaptureStderr();
  Yxparse_init_args(table);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR[Yxparse_init_args]:Unknown arg type.\n"),
            std::string::npos);
  EXPECT_EQ(table[0].type.kind, YARG_DUMMY);
  // A null table still knows -H.
  std::vector<std::string> words{"prog", "-H"};
  std::vector<char *> argv{words[0].data(), words[1].data(), nullptr};
  // Without a table there is no header to name the program, so the usage expects "prog" from
  // argv[0], and the variable for its default arguments is cleared under that name.
  EnvVar f("FHARGCNTL", nullptr), d("PROG_ARGS", nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Yparseargs(argv.data(), nullptr), 8);
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Usage: prog\n", 0), 0u);
}

}  // namespace
