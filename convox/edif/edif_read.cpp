// The EDIF read of icread_edif: its options, the input file (compressed
// files read transparently), the module directory list from MODULEPATH and
// the parse into the tree.
#include <cstdlib>
#include <string>
#include <vector>

#include "edif.h"
#include "yargs.h"
#include "yfile.h"
#include "ymessage.h"
#include "yprogram.h"

// Performs one complete read per call of translate_edif. The argument parser writes through the
// addresses in optionsS into these shared globals and into wordsS, whose names are then interned.
// With the file open and the module directories set, the parser state is reset, the scanner
// attached, the tree built and findcells run. An Abandon thrown by any of these steps is caught
// and becomes status 1.
int currentdirG, debugG, cell_externsG, edif_filesG, get_geometryG, edif_lower_caseG, unscaleG;
const char *cellnameG, *geometry_viewG, *librarynameG, *viewnameG;
// Points into static storage of module_directories, which owns the strings; the next call of that
// function replaces them.
char **module_dirsG = nullptr;
int n_module_dirsG = 0;

namespace {

// The words as the argument parser sets them; every call starts from the
// defaults, so that no switch of an earlier call stays in force.
struct Words {
  int help, verbose;
  char *cell, *geometry_view, *library, *view, *file;
};
// Static because optionsS holds the addresses of its members.
Words wordsS;

// Numeric switches go straight into the globals, but the names go to wordsS first because they
// must be interned, and verbose because it is added to debugG.
YARGDESC optionsS[] = {
    Yarg_header("read_edif : read a EDIF 2 0 0 netlist into memory.",
                "read_edif : read a EDIF 2 0 0 netlist into memory.  Use the \"-C\" option to specify the top "
                "level design cell.\n"),
    {'h', 0, 0, {YARG_USAGE}, &wordsS.help, "help {Print usage and exit}"},
    {'H', 0, 0, {YARG_USAGE}, &wordsS.help, "Help {Print usage and exit}"},
    {'c', 0, 0, {YARG_BOOL}, &currentdirG, "currentdir {use current directory   (off)}"},
    {'C', 0, 0, {YARG_STR}, &wordsS.cell, "cell_name {cell name}"},
    {'d', 0, 0, {YARG_INT}, &debugG, "debug {debug mode on           (off)}"},
    {'e', 0, 0, {YARG_BOOL}, &cell_externsG, "external {look for external cells (off)}"},
    {'f', 0, 0, {YARG_BOOL}, &edif_filesG, "files {generate debug files    (off)}"},
    {'g', 0, 0, {YARG_BOOL}, &get_geometryG, "get_geometry {get geometric view      (off)}"},
    {'G', 0, 0, {YARG_STR}, &wordsS.geometry_view, "get_geometry_view {get geometric view }"},
    {'l', 0, 0, {YARG_BOOL}, &edif_lower_caseG, "lower case {lower case mode on   (off)}"},
    {'L', 0, 0, {YARG_STR}, &wordsS.library, "library_name {library name }"},
    {'u', 0, 0, {YARG_BOOL}, &unscaleG, "unscale {unscale edif            (off)}"},
    {'v', 0, 0, {YARG_BOOL}, &wordsS.verbose, "verbose {verbose mode on         (off)}"},
    {'V', 0, 0, {YARG_STR}, &wordsS.view, "viewname {get geometric view }"},
    {' ', 0, YARG_POSITIONAL, {YARG_STR}, &wordsS.file, "filename {edif file name}"},
    Yarg_end(),
};

// An equal name that str_hash later meets in the file yields this same pointer. An option not
// given stays null.
const char *interned(const char *text) { return text ? edif::str_hash(text) : nullptr; }

// MODULEPATH split at ":", a leading "~" replaced by $HOME.
void module_directories() {
  // Static, as module_dirsG points into both vectors after the return.
  static std::vector<std::string> dirsS;
  static std::vector<char *> pointersS;
  dirsS.clear();
  const char *path = getenv("MODULEPATH");
  std::string rest = path ? path : ".";
  // With HOME=/h, "~/m:/lib" gives /h/m and /lib. Empty parts are kept: "a::b" gives three
  // entries, the middle one empty.
  for (size_t from = 0;;) {
    size_t to = rest.find(':', from);
    std::string dir = rest.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (!dir.empty() && dir[0] == '~') {
      const char *home = getenv("HOME");
      dir = (home ? home : "") + dir.substr(1);
    }
    dirsS.push_back(dir);
    if (to == std::string::npos) break;
    from = to + 1;
  }
  // The pointers are taken only once dirsS is complete, since its growth moves the strings and
  // with them the characters of short ones.
  pointersS.clear();
  for (std::string &d : dirsS) pointersS.push_back(d.data());
  module_dirsG = pointersS.data();
  n_module_dirsG = static_cast<int>(pointersS.size());
  if (debugG > 1) {
    fprintf(stderr, "MODULEPATH =");
    for (const std::string &d : dirsS) fprintf(stderr, " '%s'", d.c_str());
    fprintf(stderr, "\n");
  }
}

}  // namespace

// Returns 0 after a successful read or printed usage, and 1 for bad options, an unreadable file or
// an abandoned parse.
int translate_edif(int argc, const char **argv) {
  wordsS = Words{};
  currentdirG = debugG = cell_externsG = edif_filesG = get_geometryG = edif_lower_caseG = unscaleG = 0;
  std::vector<char *> words;
  for (int i = 0; i < argc; ++i) words.push_back(const_cast<char *>(argv[i]));
  words.push_back(nullptr);
  // The parser names the program after the table; the translator keeps its name.
  const char *program = Yprogram_getName();
  std::string name = program ? program : "";
  int parsed = Yparseargs(words.data(), optionsS);
  Yprogram_setName(name.c_str());
  if (parsed == 8) return 0;  // the usage asked for and printed: nothing to read, nothing failed
  if (parsed) return 1;
  // Interning before parse_start is possible because the name table outlives the parser's reset.
  cellnameG = interned(wordsS.cell);
  geometry_viewG = interned(wordsS.geometry_view);
  viewnameG = interned(wordsS.view);
  librarynameG = interned(wordsS.library);
  // Added after parsing, so -d and -v may come in either order. The limit below applies to the
  // sum: 19 passes, 20 is refused.
  debugG += wordsS.verbose;
  if (debugG > 19) {
    Ymessage_print2(YMSG_ERROR, "get_args", "Illegal debug value %d!\n", debugG);
    return 1;
  }
  const char *file = wordsS.file ? wordsS.file : "";
  FILE *in = Yfile_open(file, "Zr", 0);
  if (!in) {
    Ymessage_print2(YMSG_ERROR, "read_edif", "Could not open %s for reading.\n", file);
    return 1;
  }
  if (currentdirG)
    module_dirsG = nullptr, n_module_dirsG = 0;
  else
    module_directories();
  int status = 0;
  try {
    // The reset comes first, as it frees the previous tree and token; findcells needs the finished
    // tree, and is inside the try because tree queries such as locate and nameof can abandon too.
    edif::parse_start();
    edif::scan_start(in);
    edif::parse_edif();
    findcells(edif_filesG);
    edif::terminate(0);
  } catch (const edif::Abandon &a) {
    // The code is only reported here; the caller gets 1 for every abandoned read, also for code 3.
    edif::terminate(a.code);
    status = 1;
  }
  // Reached after success and after an Abandon alike; it detaches the scanner before the stream is
  // closed, so edifpG never refers to a closed file.
  edif::scan_start(nullptr);
  Yfile_close(in);
  return status;
}
