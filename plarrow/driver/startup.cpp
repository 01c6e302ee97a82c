// The small services of start-up and of the end of the run: the row-evening
// pre-check, the design scale, linking inputs into the output directory,
// the statistics block and the run statistics of the design log.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "driver.h"
#include "model.h"
#include "params.h"
#include "groute.h"
#include "native.h"
#include "yfile.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yrow.h"
#include "yscale.h"
#include "ystats.h"
#include "ystring.h"
#include "ysystem.h"

// As static storage these begin at zero or null.
int rmodeG, umodeG, vmodeG;
char *cktNameG;
int drawLabelG;
int dographicsG, feed_alignG, even_placementG, incrementalG, compactG, doDetailRouteG, synthG;
unsigned long randomSeedG;
char *script_fileG;
int script_autodetectedG;
char *icdirG;
int wait_loopG;
FILE *did_fileG;
int feeds_addedG;
double avg_row_sepG;
int exit_statusG;

namespace {

// Calls `line` with the words of every line of a text file (split at the
// delimiters) until it answers true; false when the file is missing.
template <typename F>
bool scan_words(const std::string &path, const char *delimiters, int mode_flags, F line) {
  FILE *f = Yfile_open(path.c_str(), mode_flags ? "Zr" : "r", 0);
  if (!f) return false;
  // fgets stops at 4095 characters, so a longer line reaches the callback in pieces, each treated
  // as a line of its own.
  char text[4096];
  bool found = false;
  // The flag is tested before reading, so nothing is read beyond the line that matched.
  while (!found && std::fgets(text, sizeof text, f)) {
    int n = 0;
    char **words = Ystrparser2(text, delimiters, nullptr, &n);
    found = line(words, n);
  }
  Yfile_close(f);
  return found;
}

}  // namespace

void check_row_evening() {
  static const char *const kWords[] = {"Row", "evening", "no", "longer", "necessary"};
  std::string rev = std::string(cktNameG) + ".rev";
  bool done = scan_words(rev, " \t\n", 1, [](char **words, int n) {
    // The count is checked first so that the comparison can't index past the words. The line must
    // consist of exactly these five, in this order and case.
    if (n != 5) return false;
    for (int i = 0; i < 5; i++)
      if (std::strcmp(words[i], kWords[i])) return false;
    return true;
  });
  // A missing file and a file without the sentence both come back as false, and the run goes on;
  // otherwise the program ends with status 0.
  if (!done) return;
  Ymessage_print(YMSG_PLAIN, "check_row_evening", "No row evening necessary.\n");
  Yprogram_exit(0);
}

void set_design_scale() {
  Yscale_modifier(100.0);
  // The default of 100, then the .stat file, then the scale option: each later source overrides
  // the earlier ones, so the order of the calls is the precedence.
  Yscale_set(100.0, 2);
  std::string stat = std::string(cktNameG) + ".stat";
  scan_words(stat, " :\t\n", 0, [](char **words, int n) {
    // The first line that starts with "scale" and has a second word decides, so "scale 200" sets
    // 200 and later lines are not read.
    if (n < 2 || std::strcmp(words[0], "scale")) return false;
    double v = std::atof(words[1]);
    Yscale_set(v, Yscale_determine_power(v));
    return true;
  });
  int power = -1;
  double v = Yreadpar_scale_option(cktNameG, kGlobalRouterProgram, &power);
  // Zero or a negative value leaves the scale found so far in force.
  if (v > 0) Yscale_set(v, power);
}

void log_run_statistics() {
  char buffer[4096];
  std::string path = std::string(cktNameG) + ".log";
  // A null answer leaves the path relative to the working directory.
  if (const char *dir = Ylog_adjust_full_path(buffer)) path = std::string(dir) + "/" + path;
  // Opened for appending, so what the log already holds is kept.
  FILE *f = Yfile_open(path.c_str(), "a", YFILE_FATAL | YFILE_REPORT);
  Ystats_print(f);
  Yfile_close(f);
}

int IClink_output(const char *dir, const char *path, int depth) {
  if (!YdirectoryExists(dir)) {
    Ymessage_print2(YMSG_ERROR, "IClink_output", "Directory:%s does not exist.\n", dir);
    return 1;
  }
  char start[4096];
  // Saved before the change of directory, because the final Ychdir needs it to bring the process
  // back.
  if (!getcwd(start, sizeof start)) {
    Ymessage_print(YMSG_ERROR, "IClink_output", "couldn't get current working directory.\n");
    return 1;
  }
  if (int status = Ychdir(dir)) return status;
  std::string target;
  // The link is resolved from inside dir, so depth must be the number of levels dir lies below the
  // starting directory. With depth 2, "a.dat" becomes "../../a.dat".
  for (int i = 0; i < depth; i++) target += "../";
  target += path;
  const char *base = Ystr_basename(path);
  // Done before linking, since a symbolic link can't be created over an existing name.
  Yfile_backup(base, nullptr, 0);
  Yfile_symlink(target.c_str(), base);
  // The result is the status of the way back, where nonzero means failure as in the first Ychdir.
  return Ychdir(start);
}

void print_statistics() {
  // Takes integers and doubles alike, so the conversion in each format must fit the type of its
  // value.
  auto line = [](const char *format, auto value) { Ymessage_print2(YMSG_PLAIN, nullptr, format, value); };
  Ymessage_print(YMSG_PLAIN, nullptr, "\nStatistics:\n");
  line("Number of Standard Cells: %d\n", numstdG);
  line("Number of Macros: %d \n", nummacrosG);
  line("Number of Pads: %d \n", numpadsG);
  line("Number of Instances: %d \n", numinstsG);
  line("Number of Nets: %d \n", numnetsG);
  line("Number of Pins: %d \n", numpinsG);
  line("Number of Implicit Feed Thrus: %d\n", implicit_feed_countG);
  line("Number of Feed Thrus Added: %d\n", feeds_addedG);
  // Guards the division when there are no rows. A feed width of 10, 50 added feeds and a total
  // length of 20000 print 2.50%.
  if (total_row_lengthG > 0)
    line("Feed Percentage: %4.2f%%\n", 100.0 * fdWidthG * feeds_addedG / total_row_lengthG);
  else
    Ymessage_print(YMSG_PLAIN, nullptr, "Feed Percentage: N/A (no row-based cells present)\n");
  if (total_row_heightG >= 1)
    line("Average Row Separation: %4.2f\n", avg_row_sepG);
  else
    Ymessage_print(YMSG_PLAIN, nullptr, "Average Row Separation: N/A (no row-based cells present)\n");
}
