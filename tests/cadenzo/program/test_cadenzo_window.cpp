// The flow manager's window and Tcl side as a program: without a display,
// its do files and exit codes, the log monitor over a fixture install, the
// flow window under Xvfb driven by xdotool, HTML pages beside Chromium, and
// the package cadenzet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cadenzo_run.h"
#include "testsupport.h"
#include "../../pictrel/xvfb.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

bool installed(const char *program) { return ztest::run({"/bin/sh", "-c", std::string("command -v ") + program}).status == 0; }

// Shell text that appends the program's start record to the design log, and
// with `errors` >= 0 its exit record.
std::string log_records(const std::string &name, int errors) {
  std::string text =
      "t=$(date +%s); day=$(date -d @$t '+%a %b %e %H:%M:%S %Y'); host=$(uname -n)\n"
      "printf 'time %10d %s:%s started...\\n@ %s\\n@ %s HOST %s PID %d\\n' \"$t\" \"$day\" " + name +
      " \"$*\" \"$PWD\" \"$host\" $$ >> d.log\n";
  if (errors >= 0)
    text += "printf 'time %10d %s:%s exits %d errors 0 warnings\\n@ %s HOST %s PID %d\\n\\n' \"$t\" \"$day\" " + name +
            " " + std::to_string(errors) + " \"$PWD\" \"$host\" $$ >> d.log\n";
  return text;
}

// Three programs in a column; the arc to p3 is drawn as three segments.
class WindowRun : public CadenzoRun {
 public:
  WindowRun() {
    ztest::run({"/bin/mkdir", "-p", icdir + "/tcl", dir.file("home/.zorvex")});
    ztest::run({"/bin/cp", "-r", std::string(PICTREL_TCL_DIR) + "/gui", std::string(PICTREL_TCL_DIR) + "/common",
                icdir + "/tcl/"});
    stub("p1", {"d.o1"}, log_records("p1", 0));
    // p2 ends without its exit record while the file "crash" exists.
    stub("p2", {"d.o2"}, "if [ -f crash ]; then\n" + log_records("p2", -1) + "else\n" + log_records("p2", 0) + "fi\n");
    stub("p3", {"d.o3"}, log_records("p3", 2));
    flow("numobjects 3\n"
         "pobject p1 1 : 0\npath:\ndrawn: 0 0 100 40\nedge 0:\nifiles: $.lib\nofiles: $.o1\nargs nographics: $\n"
         "pobject p2 2 : 1\npath:\ndrawn: 0 80 100 120\nedge 1:\nifiles: $.o1\nofiles: $.o2\nargs nographics: $\n"
         "drawn: 50 40 50 80\n"
         "pobject p3 3 : 2\npath:\ndrawn: 0 160 100 200\nedge 2:\nifiles: $.o2\nofiles: $.o3\nargs nographics: $\n"
         "drawn: 100 100 140 100 140 100 140 180 140 180 100 180\n");
  }
  std::string home() { return dir.file("home"); }
};

TEST(CadenzoWindowless, WithoutADisplayTheFlowRunsWithoutAWindow) {
  WindowRun r;
  auto result = r.cadenzo({"d"}, {{"DISPLAY", ""}, {"HOME", r.home()}});
  EXPECT_THAT(result.err, HasSubstr("ERROR[initgraphics]:Aborting graphics.")) << "an error, counted";
  EXPECT_EQ(r.ran(), "p1 [d]\np2 [d]\np3 [d]\n");
}

TEST(CadenzoWindowless, DoFilesEndWithTheirExitCodeAndRedirectTheirOutput) {
  WindowRun r;
  r.write("three.tcl", "exit 3\n");
  EXPECT_EQ(r.cadenzo({"-t", "-n", "-d", "three.tcl", "d"}).status, 3);
  r.write("plain.tcl", "icexit\n");
  EXPECT_EQ(r.cadenzo({"-t", "-n", "-d", "plain.tcl", "d"}).status, 0);
  r.write("log.tcl", "puts before\nflush stdout\niclog stdout -noappend out.txt\nputs after\nflush stdout\n"
                     "iclog err.txt\nputs stderr problem\nexit 0\n");
  r.write("out.txt", "old text\n");
  r.write("err.txt", "kept\n");
  auto result = r.cadenzo({"-t", "-n", "-d", "log.tcl", "d"});
  EXPECT_THAT(result.out, HasSubstr("before"));
  EXPECT_THAT(r.file("out.txt"), testing::StartsWith("after\n")) << "emptied first";
  EXPECT_EQ(r.file("err.txt"), "kept\nproblem\n");
}

TEST(CadenzoWindowless, TheMonitorTellsHowTheFlowsProgramsRan) {
  WindowRun r;
  r.write("crash", "");
  EXPECT_EQ(r.cadenzo({"-n", "d"}).status, 0);
  r.write("monitor.tcl",
          "set m [icread_log [pwd] d $env(ICDIR)/flows/std/standard.flow]\n"
          "puts [$m readlog]\n$m filter\n"
          "$m filter\nforeach run [$m report] {puts \"[lindex $run 0] [lindex $run 5] [lindex $run 7]\"}\n"
          "puts [$m flowdata]\n");
  auto result = r.cadenzo({"-t", "-n", "-d", "monitor.tcl", "d"});
  EXPECT_THAT(result.out, HasSubstr("0\np1 0 COMPLETED\np2 -1 CRASH\np3 2 COMPLETED_WITH_ERRORS\np1 p2 p3\n"))
      << result.out << result.err;
}

// Unfiltered, the report lists the flow manager's own run too: its exit
// record pairs with its start record, so the run that ended reads as ended.
TEST(CadenzoWindowless, TheUnfilteredReportShowsTheFlowManagersOwnRunEnded) {
  WindowRun r;
  EXPECT_EQ(r.cadenzo({"-n", "d"}).status, 0);
  EXPECT_THAT(r.file("d.log"), HasSubstr(":cadenzo exits 0 errors 0 warnings\n@ "));
  r.write("monitor.tcl",
          "set m [icread_log [pwd] d $env(ICDIR)/flows/std/standard.flow]\n$m readlog\n"
          "foreach run [lsort -index 0 [$m report]] {puts \"[lindex $run 0] [lindex $run 5] [lindex $run 7]\"}\n");
  auto result = r.cadenzo({"-t", "-n", "-d", "monitor.tcl", "d"});
  EXPECT_THAT(result.out, HasSubstr("cadenzo 0 COMPLETED\np1 0 COMPLETED\np2 0 COMPLETED\np3 2 COMPLETED_WITH_ERRORS\n"))
      << result.out << result.err;
  EXPECT_THAT(result.err, Not(HasSubstr("Missing start match"))) << result.err;
}

TEST(CadenzoWindowless, ADoFileAsksTheMonitorProcessesAndLocks) {
  WindowRun r;
  // p1 logs its runs under the machine's suffix; p3 runs on another host.
  r.stub("p1", {"d.o1"}, log_records("p1.Linux", 0));
  r.stub("p3", {"d.o3"}, log_records("p3", -1) + "sed -i '$s/HOST [^ ]*/HOST elsewhere/' d.log\n");
  EXPECT_EQ(r.cadenzo({"-n", "d"}).status, 0);
  r.write("ask.tcl",
          "set m [icread_log [pwd] d $env(ICDIR)/flows/std/standard.flow]\n"
          "puts \"$m [$m readlog] [expr {[$m design_dir] eq [pwd]}]\"\n"
          "$m filter\nforeach run [$m report] {puts \"[lindex $run 0] [lindex $run 1] [lindex $run 7]\"}\n"
          "puts [icprocess exists [pid]]\n"
          "puts \"[icfilelock create [pwd]/x.lock] [icfilelock test [pwd]/x.lock] [icfilelock other x]\"\n");
  auto result = r.cadenzo({"-t", "-n", "-d", "ask.tcl", "d"});
  std::string here = ztest::run({"/bin/uname", "-n"}).out;
  here.erase(here.find_last_not_of('\n') + 1);
  EXPECT_THAT(result.out, HasSubstr("icmonitor1 0 1\np1 " + here + " COMPLETED\np2 " + here +
                                    " COMPLETED\np3 elsewhere UNKNOWN\n1\n1 0 0\n"))
      << "the run named p1.Linux is p1's; a pid of another host is not judged here; the own lock is no other's"
      << result.out << result.err;
}

// The flow manager running in the background under Xvfb, ended after the
// test or after 40 seconds.
class Background {
 public:
  Background(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
             const std::string &cwd) {
    pid_ = fork();
    if (pid_ == 0) {
      for (const auto &[k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      alarm(40);
      std::vector<char *> words;
      for (const std::string &a : argv) words.push_back(const_cast<char *>(a.c_str()));
      words.push_back(nullptr);
      execv(words[0], words.data());
      _exit(127);
    }
  }
  ~Background() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status once the process ended within the seconds given, else -1.
  int wait(double seconds) {
    for (int i = 0; i < seconds * 20; i++) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

void pause_for(double seconds) { std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000))); }

// Types a command into the window's command entry.
void type(const std::string &display, const std::string &command) {
  ztest::run({"/usr/bin/xdotool", "mousemove", "20", "100"}, {{"DISPLAY", display}});
  ztest::run({"/usr/bin/xdotool", "type", "--delay", "5", command}, {{"DISPLAY", display}});
  ztest::run({"/usr/bin/xdotool", "key", "Return"}, {{"DISPLAY", display}});
}

bool window_up(const std::string &display, const std::string &name) {
  for (int i = 0; i < 100; i++) {
    if (ztest::run({"/usr/bin/xdotool", "search", "--name", name}, {{"DISPLAY", display}}).status == 0) return true;
    pause_for(0.1);
  }
  return false;
}

// The flow manager showing the design's flow in its window on an X server
// of its own, with the variables given besides the installation's; up once
// the window is there and drawn.
class FlowWindow {
 public:
  FlowWindow(WindowRun &r, std::map<std::string, std::string> env = {}, const char *screen = "640x480x24")
      : x_(screen), flow_({CADENZO, "-p", "d"}, with_installation(r, x_.display(), std::move(env)), r.design) {
    up = !x_.display().empty() && window_up(x_.display(), "^cadenzo$");
    if (up) pause_for(1.5);
  }
  const std::string &display() const { return x_.display(); }
  int wait(double seconds) { return flow_.wait(seconds); }
  bool up = false;

 private:
  static std::map<std::string, std::string> with_installation(WindowRun &r, const std::string &display,
                                                              std::map<std::string, std::string> env) {
    env.insert({{"ICDIR", r.icdir}, {"CALLS", r.calls}, {"DISPLAY", display}, {"HOME", r.home()}});
    return env;
  }
  ztest::Xvfb x_;
  Background flow_;
};

bool window_tools() { return installed("Xvfb") && installed("xdotool") && installed("import"); }

// Screen points of the drawing: per object its box centre, and the
// middle of the first arc, written by a procedure the test gives the window.
const char kDumpItems[] =
    "proc dump_items {file} {\n"
    "  set f [open $file w]\n"
    "  set x0 [winfo rootx .flow]; set y0 [winfo rooty .flow]\n"
    "  foreach id [.flow find withtag object] {\n"
    "    lassign [.flow coords $id] x1 y1 x2 y2\n"
    "    set n [string range [lsearch -inline [.flow gettags $id] {obj[0-9]*}] 3 end]\n"
    "    puts $f \"$n [expr {int($x0 + ($x1 + $x2) / 2)}] [expr {int($y0 + ($y1 + $y2) / 2)}]\"\n"
    "  }\n"
    "  close $f\n"
    "}\n";

struct Point {
  int x, y;
};

std::map<int, Point> read_items(const std::string &path) {
  std::map<int, Point> items;
  std::istringstream in(ztest::file_exists(path) ? ztest::read_file(path) : "");
  int n, x, y;
  while (in >> n >> x >> y) items[n] = {x, y};
  return items;
}

const char kGrey[] = "217,217,217", kGreen[] = "0,192,0", kRed[] = "255,0,0", kOrange[] = "255,128,0",
           kBlue[] = "0,0,255", kBlack[] = "0,0,0";

TEST(CadenzoWindow, ShowsTheFlowWithItsStatesAndRunsTheSelectedProgram) {
  if (!window_tools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import is not installed";
  WindowRun r;
  r.write("crash", "");
  ASSERT_EQ(r.cadenzo({"-n", "d"}).status, 0);
  r.ran();
  r.touch("d.o1", "2020-01-02");  // p2 is out of date, as the walk would see it
  ztest::write_file(r.home() + "/.zorvex/graphics.ini", kDumpItems);
  FlowWindow w(r);
  ASSERT_TRUE(w.up);
  std::string items_file = r.dir.file("items");
  type(w.display(), "dump_items " + items_file);
  pause_for(0.5);
  auto items = read_items(items_file);
  ASSERT_EQ(items.size(), 3u) << "the three program boxes";
  auto shot = [&](const char *name) { return ztest::Screenshot(w.display(), r.dir.file(name)); };
  auto fill = [&](const ztest::Screenshot &s, int n) { return s.pixel(items[n].x + 22, items[n].y + 7); };
  auto top_edge = [&](const ztest::Screenshot &s, int n) { return s.pixel(items[n].x + 22, items[n].y - 12); };

  ztest::Screenshot first = shot("first.ppm");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(fill(first, 1), kGreen) << "p1 completed";
  EXPECT_EQ(fill(first, 2), kRed) << "p2 crashed";
  EXPECT_EQ(fill(first, 3), kOrange) << "p3 completed with errors";
  EXPECT_EQ(top_edge(first, 2), kBlack) << "nothing selected";
  // The arc from p1 up to p2, between the boxes.
  EXPECT_EQ(first.pixel(items[1].x, (items[1].y + items[2].y) / 2), kBlack);
  // The arc to p3 leaves p2 to the right and runs up beside the boxes.
  auto right = first.bbox_of(kBlack, items[2].x + 40, items[3].y, items[2].x + 200, items[2].y);
  EXPECT_LE(right[0], right[2]) << "the vertical segment of the arc to p3";

  // A click on p2's box selects it.
  ztest::run({"/usr/bin/xdotool", "mousemove", std::to_string(items[2].x + 22), std::to_string(items[2].y + 7), "click", "1"},
             {{"DISPLAY", w.display()}});
  pause_for(0.5);
  ztest::Screenshot selected = shot("selected.ppm");
  EXPECT_EQ(top_edge(selected, 2), kBlue) << "p2 selected";
  EXPECT_EQ(top_edge(selected, 1), kBlack);

  ztest::run({"/bin/rm", "-f", r.design + "/crash"});
  type(w.display(), "icflow exec");
  pause_for(2);
  EXPECT_EQ(r.ran(), "p2\n") << "run with the arc's window arguments (none)";
  ztest::Screenshot after = shot("after.ppm");
  EXPECT_EQ(fill(after, 2), kGreen) << "p2 completed";
  EXPECT_EQ(fill(after, 3), kGrey) << "p3's run came before p2's: not part of the latest pass";
  EXPECT_EQ(top_edge(after, 2), kBlue) << "still selected";

  type(w.display(), "icmenu continue");
  EXPECT_EQ(w.wait(10), 0) << "the wait ended and the flow manager with it";
}

// The window script with every drawing call written to $FLOW_CALLS first.
const char kRecordingScript[] =
    "source [file join [file dirname [info script]] cadenzo_window.tcl]\n"
    "foreach p {clear_canvas add_program_object add_program_node add_program_arrows} {\n"
    "  rename ::icflow::$p ::icflow::shown_$p\n"
    "  proc ::icflow::$p args [string map [list @ $p] {\n"
    "    set f [open $::env(FLOW_CALLS) a]; puts $f [list @ {*}$args]; close $f\n"
    "    ::icflow::shown_@ {*}$args}]\n"
    "}\n";

TEST(CadenzoWindow, DrawsObjectsNodesAndArrowsThroughTheWindowScript) {
  if (!window_tools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import is not installed";
  WindowRun r;
  std::string gui = r.icdir + "/tcl/gui/";
  ztest::run({"/bin/mv", gui + "cadenzo.tcl", gui + "cadenzo_window.tcl"});
  ztest::write_file(gui + "cadenzo.tcl", kRecordingScript);
  std::string calls = r.dir.file("drawn");
  FlowWindow w(r, {{"FLOW_CALLS", calls}});
  ASSERT_TRUE(w.up);
  type(w.display(), "exit 0");
  EXPECT_EQ(w.wait(10), 0);
  std::string text = ztest::file_exists(calls) ? ztest::read_file(calls) : "";
  // The last drawing: the objects by number with their names, decision
  // and selected flags; nodes numbered after the objects; the arc to p3,
  // drawn in three segments, runs through two nodes.
  size_t last = text.rfind("clear_canvas");
  ASSERT_NE(last, std::string::npos) << text;
  std::istringstream in(text.substr(last));
  std::vector<std::vector<std::string>> drawn;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    drawn.push_back(w);
  }
  ASSERT_EQ(drawn.size(), 8u) << text;
  for (int i = 1; i <= 3; i++) {
    ASSERT_EQ(drawn[i].size(), 9u);
    EXPECT_EQ(drawn[i][0], "add_program_object");
    EXPECT_EQ(drawn[i][5], std::to_string(i));
    EXPECT_EQ(drawn[i][6], "p" + std::to_string(i));
    EXPECT_EQ(drawn[i][7] + drawn[i][8], "00") << "a program object, not selected";
  }
  double scale = std::stod(drawn[1][3]);
  EXPECT_GT(scale, 0);
  EXPECT_EQ(drawn[1][1], drawn[2][1]) << "one column";
  EXPECT_NEAR(std::stod(drawn[2][2]) - std::stod(drawn[1][2]), 80, 1e-6) << "flow units, y upwards";
  EXPECT_THAT(text.substr(last), HasSubstr("add_program_arrows { 1 2} 1_2\n"));
  ASSERT_EQ(drawn[5].size(), 8u);
  EXPECT_EQ(drawn[5][0], "add_program_node");
  EXPECT_EQ(std::vector<std::string>(drawn[5].begin() + 5, drawn[5].end()), (std::vector<std::string>{"4", "2", "3"}));
  EXPECT_EQ(std::vector<std::string>(drawn[6].begin() + 5, drawn[6].end()), (std::vector<std::string>{"5", "2", "3"}));
  EXPECT_NEAR(std::stod(drawn[5][1]) - std::stod(drawn[2][1]), 90, 1e-6) << "the node at x 140";
  EXPECT_THAT(text.substr(last), HasSubstr("add_program_arrows { 2 4 5 3} 2_3\n"));
}

// The first row of the picture holding a pixel of the colour, or -1.
int first_row(const ztest::Screenshot &s, const std::string &rgb, int width, int height) {
  auto box = s.bbox_of(rgb, 0, 0, width - 1, height - 1);
  return box[0] <= box[2] ? box[1] : -1;
}

// Chromium's screenshot of a page of the test's folder, read back.
ztest::Screenshot chromium_shot(WindowRun &r, const std::string &page, const char *size) {
  ztest::Screenshot shot;
  if (ztest::run({"/usr/bin/chromium-headless-shell", "--no-sandbox", "--screenshot=" + r.dir.file("c.png"),
                  std::string("--window-size=") + size, "file://" + page},
                 {{"HOME", r.home()}}, r.dir.path())
              .status != 0 ||
      ztest::run({"/usr/bin/convert", r.dir.file("c.png"), "-depth", "8", "ppm:" + r.dir.file("c.ppm")}).status != 0)
    return shot;
  shot.load(r.dir.file("c.ppm"));
  return shot;
}

// The page shown in a help window 400 wide at the top left, with the flow
// manager's window beside it.
std::string help_window(const std::string &page, int height = 470) {
  return "wm geometry . +420+0\ntoplevel .help -background white\nwm geometry .help 400x" + std::to_string(height) +
         "+0+0\n"
         "text .help.t -borderwidth 0 -highlightthickness 0\npack .help.t -fill both -expand 1\n"
         "HMinit_win .help.t\nHTML_render " + page + " .help.t\n";
}

// The flow manager's screenshot of the page in the help window.
ztest::Screenshot cadenzo_shot(WindowRun &r, const std::string &page, int height = 470) {
  ztest::Screenshot shot;
  ztest::write_file(r.home() + "/.zorvex/graphics.ini", help_window(page, height));
  FlowWindow w(r, {}, height > 470 ? "640x1000x24" : "640x480x24");
  if (!w.up) return shot;
  pause_for(0.5);  // the page's images
  shot = ztest::Screenshot(w.display(), r.dir.file("ours.ppm"));
  type(w.display(), "exit 0");
  EXPECT_EQ(w.wait(10), 0);
  return shot;
}

void click(const std::string &display, int x, int y) {
  ztest::run({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"},
             {{"DISPLAY", display}});
  pause_for(0.3);
}

TEST(CadenzoWindow, APageShowsItsHeadingLinkAndImageInChromiumsOrder) {
  if (!window_tools() || !installed("chromium-headless-shell") || !installed("convert"))
    GTEST_SKIP() << "Xvfb, xdotool, ImageMagick or chromium-headless-shell is not installed";
  WindowRun r;
  std::string page = r.dir.file("headings.html");
  ztest::run({"/bin/cp", std::string(TEST_SOURCE_DIR) + "/cadenzo/html/pages/headings.html",
              std::string(TEST_SOURCE_DIR) + "/cadenzo/html/pages/green.gif", r.dir.path()});
  ztest::Screenshot chrome = chromium_shot(r, page, "400,300");
  ASSERT_TRUE(chrome.ok());

  ztest::Screenshot ours = cadenzo_shot(r, page);
  ASSERT_TRUE(ours.ok());

  // The heading (red), the link (#0000ee) and the image (green), top to bottom.
  for (const ztest::Screenshot *s : {&chrome, &ours}) {
    int h = s == &chrome ? 300 : 470;
    int heading = first_row(*s, "255,0,0", 400, h), link = first_row(*s, "0,0,238", 400, h),
        image = first_row(*s, "0,192,0", 400, h);
    EXPECT_GE(heading, 0) << (s == &chrome ? "chromium" : "cadenzo");
    EXPECT_LT(heading, link) << (s == &chrome ? "chromium" : "cadenzo");
    EXPECT_LT(link, image) << (s == &chrome ? "chromium" : "cadenzo");
    // The image is as large in both.
    auto box = s->bbox_of("0,192,0", 0, 0, 399, h - 1);
    EXPECT_EQ(box[2] - box[0] + 1, 60);
    EXPECT_EQ(box[3] - box[1] + 1, 30);
  }
}

// The parts of a page top to bottom: 'h' for a heading (red), 'a' for a
// link (#0000ee), 'i' for an image (green).  Rows of one kind closer than
// a dozen rows are one part (a heading's lines, a link and its underline).
std::string parts_top_down(const ztest::Screenshot &s, int width, int height) {
  std::string parts;
  int last_row = -100;
  for (int y = 0; y < height; y++) {
    char kind = 0;
    for (int x = 0; x < width && !kind; x++) {
      std::string p = s.pixel(x, y);
      kind = p == "255,0,0" ? 'h' : p == "0,0,238" ? 'a' : p == "0,192,0" ? 'i' : 0;
    }
    if (!kind) continue;
    if (parts.empty() || parts.back() != kind || y - last_row > 12) parts += kind;
    last_row = y;
  }
  return parts;
}

TEST(CadenzoWindow, EachPageShowsItsHeadingsLinksAndImagesInChromiumsOrder) {
  if (!window_tools() || !installed("chromium-headless-shell") || !installed("convert"))
    GTEST_SKIP() << "Xvfb, xdotool, ImageMagick or chromium-headless-shell is not installed";
  // The shipped pages and the fixtures, with the headings in red so that
  // both renderers show them in a colour of their own.
  struct Case {
    std::string page, parts;
  } cases[] = {
      {std::string(SOURCE_ROOT) + "/cadenzo/help/index.html", "hha"},
      {std::string(SOURCE_ROOT) + "/cadenzo/help/commands.html", "ha"},
      {std::string(TEST_SOURCE_DIR) + "/cadenzo/html/pages/headings.html", "hai"},
      {std::string(TEST_SOURCE_DIR) + "/cadenzo/html/pages/mixed.html", "hh"},
  };
  for (const Case &c : cases) {
    WindowRun r;
    ztest::run({"/bin/cp", std::string(TEST_SOURCE_DIR) + "/cadenzo/html/pages/green.gif", r.dir.path()});
    std::string text = ztest::read_file(c.page);
    text = std::regex_replace(text, std::regex("<h([1-6])>(.*?)</h\\1>"), "<h$1><font color=\"#ff0000\">$2</font></h$1>");
    std::string page = r.dir.file("page.html");
    ztest::write_file(page, text);
    ztest::Screenshot chrome = chromium_shot(r, page, "400,960");
    ASSERT_TRUE(chrome.ok()) << c.page;
    ztest::Screenshot ours = cadenzo_shot(r, page, 960);
    ASSERT_TRUE(ours.ok()) << c.page;
    EXPECT_EQ(parts_top_down(chrome, 400, 960), c.parts) << c.page << " in chromium";
    EXPECT_EQ(parts_top_down(ours, 400, 960), c.parts) << c.page << " in cadenzo";
  }
}

TEST(CadenzoWindow, ATablesColumnsLineUpAsInChromium) {
  if (!window_tools() || !installed("chromium-headless-shell") || !installed("convert"))
    GTEST_SKIP() << "Xvfb, xdotool, ImageMagick or chromium-headless-shell is not installed";
  WindowRun r;
  std::string pages = std::string(TEST_SOURCE_DIR) + "/cadenzo/html/pages/";
  for (const char *f : {"grid.html", "blue.gif", "red.gif", "olive.gif", "magenta.gif"})
    ztest::run({"/bin/cp", pages + f, r.dir.path()});
  std::string page = r.dir.file("grid.html");
  ztest::Screenshot chrome = chromium_shot(r, page, "400,300");
  ASSERT_TRUE(chrome.ok());

  ztest::Screenshot ours = cadenzo_shot(r, page);
  ASSERT_TRUE(ours.ok());

  // Row 1: blue, red; row 2: the wide olive cell, magenta.  The second
  // column starts where the widest cell of the first ends, in both rows.
  for (const ztest::Screenshot *s : {&chrome, &ours}) {
    const char *who = s == &chrome ? "chromium" : "cadenzo";
    int h = s == &chrome ? 300 : 470;
    auto blue = s->bbox_of("0,0,255", 0, 0, 399, h - 1), red = s->bbox_of("255,0,0", 0, 0, 399, h - 1),
         olive = s->bbox_of("128,128,0", 0, 0, 399, h - 1), magenta = s->bbox_of("255,0,255", 0, 0, 399, h - 1);
    ASSERT_EQ(olive[2] - olive[0] + 1, 100) << who;
    ASSERT_EQ(red[2] - red[0] + 1, 20) << who;
    EXPECT_EQ(blue[0], olive[0]) << who << ": the first column";
    EXPECT_EQ(red[0], magenta[0]) << who << ": the second column";
    EXPECT_GT(red[0], olive[2]) << who << ": the second column after the widest cell of the first";
    EXPECT_LT(red[0], olive[2] + 30) << who;
    EXPECT_LT(red[3], magenta[1]) << who << ": row 1 above row 2";
    EXPECT_LT(std::abs(red[1] - blue[1]), 12) << who << ": blue and red in one row";
  }
}

// The page procedure "record" appends each query it gets to a file; the
// screen places of the page's controls and of the command entry are
// written by dump_controls.
const char kFormProcedures[] =
    "proc ::kibo::embed::record {win query} {\n"
    "  set f [open $::env(FORM_QUERIES) a]; puts $f $query; close $f\n"
    "}\n"
    "proc dump_controls {file} {\n"
    "  set f [open $file w]\n"
    "  foreach w [concat [winfo children .help.t] .cmd] {\n"
    "    puts $f \"[winfo rootx $w] [winfo rooty $w] [winfo width $w] [winfo height $w]\"\n"
    "  }\n"
    "  close $f\n"
    "}\n";

TEST(CadenzoWindow, AFormSendsItsValuesToThePageProcedureItsActionNames) {
  if (!window_tools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import is not installed";
  WindowRun r;
  ztest::run({"/bin/cp", std::string(TEST_SOURCE_DIR) + "/cadenzo/html/pages/form.html", r.dir.path()});
  ztest::write_file(r.home() + "/.zorvex/graphics.ini", kFormProcedures + help_window(r.dir.file("form.html")));
  std::string queries = r.dir.file("queries");
  FlowWindow w(r, {{"FORM_QUERIES", queries}});
  ASSERT_TRUE(w.up);
  type(w.display(), "dump_controls " + r.dir.file("controls"));
  pause_for(0.5);
  // The entry, the boxes drc and lvs, the buttons slow and fast, the menu,
  // the text area, Run, Reset, and the command entry.
  std::vector<std::array<int, 4>> at;
  {
    std::istringstream in(ztest::file_exists(r.dir.file("controls")) ? ztest::read_file(r.dir.file("controls")) : "");
    for (std::array<int, 4> c; in >> c[0] >> c[1] >> c[2] >> c[3];) at.push_back(c);
  }
  ASSERT_EQ(at.size(), 10u);
  auto press = [&](int n) { click(w.display(), at[n][0] + at[n][2] / 2, at[n][1] + at[n][3] / 2); };
  const int kEntry = 0, kDrc = 1, kLvs = 2, kSlow = 3, kRun = 7, kReset = 8, kCommand = 9;
  const std::string kFirst = "design gcd drc yes corner fast flow std layer m2 note {two words} go Run";

  press(kRun);
  press(kEntry);
  ztest::run({"/usr/bin/xdotool", "key", "End", "BackSpace", "BackSpace", "BackSpace"},
             {{"DISPLAY", w.display()}});
  ztest::run({"/usr/bin/xdotool", "type", "dsp"}, {{"DISPLAY", w.display()}});
  press(kDrc);
  press(kLvs);
  press(kSlow);
  press(kRun);
  press(kReset);
  press(kRun);
  // Keys go to the window under the pointer: stay on the command entry
  // (its left end: the window reaches past the screen).
  click(w.display(), at[kCommand][0] + 20, at[kCommand][1] + at[kCommand][3] / 2);
  ztest::run({"/usr/bin/xdotool", "type", "exit 0"}, {{"DISPLAY", w.display()}});
  ztest::run({"/usr/bin/xdotool", "key", "Return"}, {{"DISPLAY", w.display()}});
  EXPECT_EQ(w.wait(10), 0);
  EXPECT_EQ(ztest::file_exists(queries) ? ztest::read_file(queries) : "",
            kFirst + "\n" +
                "design dsp lvs yes corner slow flow std layer m2 note {two words} go Run\n" +  // the edited form
                kFirst + "\n")  // after Reset
      << "the page's values in page order: unchecked boxes send nothing, the pressed button its own";
}

TEST(CadenzoWindow, APagesScriptRunsInThePageInterpreterWhenTheWindowShowsIt) {
  if (!window_tools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import is not installed";
  WindowRun r;
  ztest::run({"/bin/cp", std::string(TEST_SOURCE_DIR) + "/cadenzo/html/pages/script.html", r.dir.path()});
  ztest::write_file(r.home() + "/.zorvex/graphics.ini", help_window(r.dir.file("script.html")));
  FlowWindow w(r);
  ASSERT_TRUE(w.up);
  // The script's JSevalTcl set "shown" in the page interpreter, not in the
  // flow manager's; the page's text follows the script.
  type(w.display(), "set f [open " + r.dir.file("seen") +
                        " w]; puts $f \"[zorvex_page eval {info exists shown}] [info exists shown] "
                        "[string trim [.help.t get 1.0 end]]\"; close $f");
  pause_for(0.5);
  type(w.display(), "exit 0");
  EXPECT_EQ(w.wait(10), 0);
  EXPECT_EQ(ztest::file_exists(r.dir.file("seen")) ? ztest::read_file(r.dir.file("seen")) : "",
            "1 0 Text {in braces} after the script, with & and <.\n");
}

TEST(CadenzoPackage, LoadsIntoAPlainTclshAndIntoTheFlowManager) {
  std::string dir = std::string(CADENZET);
  dir = dir.substr(0, dir.rfind('/'));
  auto result = ztest::run({"/usr/bin/tclsh"}, {}, "",
                           "load " + std::string(CADENZET) + "\nputs [package require cadenzo]\n"
                           "puts [info commands icflow]\nicflow -help\nputs done\n");
  EXPECT_EQ(result.out, "1.0\nicflow\ndone\n") << result.err;
  EXPECT_THAT(result.err, HasSubstr("Entered function."));
  WindowRun r;
  ztest::run({"/bin/cp", std::string(SOURCE_ROOT) + "/cadenzet/pkgIndex.tcl", CADENZET, r.dir.path()});
  r.write("package.tcl", "lappend auto_path " + r.dir.path() + "\nputs [package require cadenzo]\nicflow x y\n");
  result = r.cadenzo({"-t", "-n", "-d", "package.tcl", "d"});
  EXPECT_THAT(result.out, HasSubstr("1.0\n"));
  EXPECT_THAT(result.err, HasSubstr("ERROR[icflow]:Entered function."));
  EXPECT_THAT(result.out, HasSubstr("terminated abnormally with 1 error[s]")) << "the placeholder counts an error";
}

}  // namespace
