// Restoring a routed DEF of 10^5 wire segments (gen_big_def.py, its nets
// renamed to gcd's) into the planes of the gcd design read by the router:
// the whole restore, and apart from it the contour rebuild it ends with;
// beside KLayout and Magic reading the same DEF with the Nangate45 LEF files
// (whole-process wall times, each with its start-up alone for reference).
// A peer that is not installed is skipped (scripts/bootstrap --peers).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/wirlex/route/route_seams.h"
#include "ymessage.h"

namespace {

constexpr long kSegments = 100000;
const std::filesystem::path kBench = std::filesystem::path(TEST_DATA_DIR) / "../../bench";
const std::string kData = std::string(TEST_DATA_DIR) + "/nangate45/";

void silent(const char *, int, void *) {}

// A file that cannot be opened yields an empty string with no error, so a missing input shows up
// only later, in whatever reads the copy.
std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
void write_file(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The design read once, the DEF made once; the real planes as read are kept
// so that every restore starts from them.
struct Setup {
  std::string dir, def, lefs;
  // Stays 0 when the generator exits with an error, because the constructor then returns early;
  // BM_RestoreRouting skips itself on that value.
  long segments = 0;
  std::vector<YTILEPLANE *> read;  // 1..nlayers
  Setup() {
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/bench_router_restore.XXXXXX";
    dir = mkdtemp(name) ? name : "/tmp";
    def = dir + "/big.def";
    std::string generated = dir + "/generated.def";
    // The generator's standard output goes to gen.txt, from which the sscanf below takes the
    // number of segments actually made.
    std::string cmd = "python3 '" + (kBench / "gen_big_def.py").string() + "' '" + generated + "' --segments " +
                      std::to_string(kSegments) + " > '" + dir + "/gen.txt'";
    if (std::system(cmd.c_str()) != 0) return;
    sscanf(read_file(dir + "/gen.txt").c_str(), "segments %ld", &segments);
    // The LEF files keep their names because the Magic script opens them relative to this
    // directory; KLayout gets them as the comma-separated full paths in lefs.
    for (const char *f : {"Nangate45_tech.lef", "Nangate45_stdcell.lef"})
      write_file(dir + "/" + f, read_file(kData + f));
    lefs = dir + "/Nangate45_tech.lef," + dir + "/Nangate45_stdcell.lef";
    write_file(dir + "/d.par", read_file(kData + "nangate45.par"));
    write_file(dir + "/d.lib", read_file(kData + "nangate45.lib"));
    write_file(dir + "/d.ckt", read_file(kData + "gcd_nangate45.ckt"));
    write_file(dir + "/d.pl1", read_file(kData + "gcd_nangate45.pl1"));
    // The design is read under the bare name d, matching the d.* files just written, so this
    // directory has to be the current one first. The change lasts for the rest of the process.
    if (chdir(dir.c_str()) != 0) return;
    Ymessage_func(silent, YMSGHOOK_OTHER, nullptr, 0);
    cktNameG = const_cast<char *>("d");
    router_record_sizes();
    readpar();
    read_input("d", nullptr);
    // The generated nets n<i> become gcd's nets, in turn.
    std::string text = read_file(generated), out;
    out.reserve(text.size());
    // Anchored on the line break, the four-space indent and the dash, so that an n followed by
    // digits elsewhere in the DEF is left alone.
    std::regex net("\n    - n(\\d+) ");
    // Marks the end of the last match; the text between matches is copied over unchanged.
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), net), end; it != end; ++it) {
      out.append(last, (*it)[0].first);
      int i = std::stoi((*it)[1]);
      // Nets are numbered from 1, hence the 1 added after the modulo. With 500 nets, n0 gives net
      // 1, n499 gives net 500 and n500 wraps to net 1 again, so several generated nets can share
      // one name.
      out += std::string("\n    - ") + netarrayG[1 + i % numnetsG]->name + " ";
      last = (*it)[0].second;
    }
    // Everything after the last renamed net, without which the DEF would be cut short.
    out.append(last, text.cend());
    write_file(def, out);
    read.assign(static_cast<size_t>(router_tech()->nlayers + 1), nullptr);
    for (int l = 1; l <= router_tech()->nlayers; l++) read[static_cast<size_t>(l)] = Ytile_copy_plane(rtilesG[l]);
  }
  ~Setup() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Hands out copies and keeps the saved planes untouched, since the restore changes the current
  // planes and the next reset frees them.
  void reset_planes() const {
    for (int l = 1; l <= router_tech()->nlayers; l++) {
      Ytile_free(rtilesG[l]);
      rtilesG[l] = Ytile_copy_plane(read[static_cast<size_t>(l)]);
    }
  }
};

// Built on the first call, by whichever benchmark runs first, and shared by the others until the
// program ends. Each benchmark calls it ahead of its loop, which keeps this work out of the
// timings.
const Setup &setup() {
  static Setup s;
  return s;
}

void BM_RestoreRouting(benchmark::State &state) {
  const Setup &s = setup();
  if (!s.segments) return state.SkipWithError("gen_big_def.py failed");
  route_neighbours_default();
  // Overwritten in each iteration, so the counters report the last one and not an average.
  double restore = 0, contours = 0;
  long metal = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.reset_planes();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    restore_routing(s.def.c_str(), 0);
    restore = seconds_since(start);
    state.PauseTiming();
    start = std::chrono::steady_clock::now();
    // Repeats on the restored planes the rebuild that the restore has just done, to time it alone
    // with the benchmark's clock stopped. Subtracting it below supposes that both rebuilds cost
    // about the same: 5 s for the restore and 2 s here would give 3 s without contours.
    convert_to_contours(nullptr);
    contours = seconds_since(start);
    state.ResumeTiming();
  }
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int l = 1; l <= router_tech()->nlayers; l++)
    for (YTILE *t = Ytile_enumerate(rtilesG[l], &all, nullptr); t; t = Ytile_enumerate(rtilesG[l], &all, t))
      if (t->data && (static_cast<TILEDATA *>(t->data)->flags & TD_ROUTING)) metal++;
  state.counters["segments"] = static_cast<double>(s.segments);
  state.counters["restore_s"] = restore;
  state.counters["contours_s"] = contours;
  state.counters["without_contours_s"] = restore - contours;
  state.counters["routed_tiles"] = static_cast<double>(metal);
}
BENCHMARK(BM_RestoreRouting)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Wall seconds of a shell command, -1 when it fails.
double timed(const std::string &command) {
  auto start = std::chrono::steady_clock::now();
  // The redirection binds to the last command of the line only. The time includes starting the
  // shell.
  if (std::system((command + " > /dev/null 2>&1").c_str()) != 0) return -1;
  return seconds_since(start);
}

// A program that is not found makes the shell command fail, which timed reports as -1; any real
// time is 0 or more.
bool installed(const char *program) { return timed(std::string("command -v ") + program) >= 0; }

void BM_KlayoutRead(benchmark::State &state) {
  const Setup &s = setup();
  if (!installed("klayout")) return state.SkipWithError("klayout is not installed");
  std::string script = s.dir + "/read.rb", empty = s.dir + "/empty.rb";
  // The $lef and $def variables are set by the -rd options on the command line. With
  // read_lef_with_def off, KLayout does not also load the LEF files it finds beside the DEF.
  write_file(script, "opt = RBA::LoadLayoutOptions.new\nc = opt.lefdef_config\nc.lef_files = $lef.split(\",\")\n"
                     "c.read_lef_with_def = false\nopt.lefdef_config = c\nRBA::Layout.new.read($def, opt)\n");
  write_file(empty, "\n");
  double read = 0, start_up = 0;
  for (auto _ : state) {
    // The benchmark's own time covers both commands, so only the two counters tell reading from
    // start-up. A failed run shows as -1.
    read = timed("klayout -b -r '" + script + "' -rd def='" + s.def + "' -rd lef='" + s.lefs + "'");
    start_up = timed("klayout -b -r '" + empty + "'");
  }
  state.counters["read_s"] = read;
  state.counters["start_up_s"] = start_up;
}
BENCHMARK(BM_KlayoutRead)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagicRead(benchmark::State &state) {
  const Setup &s = setup();
  if (!installed("magic")) return state.SkipWithError("magic is not installed");
  std::string script = s.dir + "/read.tcl", empty = s.dir + "/empty.tcl";
  write_file(script, "lef read Nangate45_tech.lef\nlef read Nangate45_stdcell.lef\ndef read big.def\nquit -noprompt\n");
  write_file(empty, "quit -noprompt\n");
  // The cd happens in the shell that system starts and lets the script use bare file names. The
  // trailing space separates the script path appended below.
  std::string magic = "cd '" + s.dir + "' && magic -dnull -noconsole -rcfile /dev/null -T '" +
                      (kBench / "nangate45_magic.tech").string() + "' ";
  double read = 0, start_up = 0;
  for (auto _ : state) {
    read = timed(magic + script);
    start_up = timed(magic + empty);
  }
  state.counters["read_s"] = read;
  state.counters["start_up_s"] = start_up;
}
BENCHMARK(BM_MagicRead)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
