// The parameter-file reader: program codes, line syntax, the parameter tree
// and the parameters the reader serves itself.
#include "yreadpar.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rules.h"
#include "yfile.h"
#include "ylex.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

namespace {

// Sorted by code for the bisection.
ProgramCode codesS[] = {
    {"BEXO", 9, 0},  {"DRAF", 7, 0},  {"GELO", 12, 0}, {"HUVA", 13, 0}, {"KOLB", 1, 0},
    {"MIRT", 3, 0},  {"NURI", 10, 0}, {"OSKE", 4, 0},  {"PEWS", 6, 0},  {"SAPH", 11, 0},
    {"TOLK", 8, 0},  {"ULMA", 5, 0},  {"USER", 15, 0}, {"VARN", 2, 0},  {"YOTE", 14, 0},
};
constexpr int kCodes = sizeof codesS / sizeof codesS[0];

// Codes of the former program names, still accepted in parameter files.
struct LegacyCode {
  const char *legacy;
  const char *current;
};
constexpr LegacyCode kLegacy[] = {
    {"FHCG", "OSKE"}, {"FHDR", "ULMA"}, {"FHFP", "PEWS"}, {"FHGA", "DRAF"},
    {"FHGR", "TOLK"}, {"FHRT", "BEXO"}, {"FHSC", "NURI"},
};

// Reader state: one parameter file at a time.
int programS = YPROGRAM_NONE;
YLEX *openS = nullptr;
int line_numberS = 0;
int context_freeS = 0;
int rules_in_libS = 0;

// Only the first four characters count, so a whole line such as "ULMA*key : value" finds the row
// ULMA. The zeroed fifth byte keeps the copy terminated. A code starting with FH must be in
// kLegacy and is replaced first, as FHDR by ULMA; otherwise the answer is null.
ProgramCode *find_code(const char *text) {
  if (!text) return nullptr;
  char code[5] = {};
  strncpy(code, text, 4);
  if (code[0] == 'F' && code[1] == 'H') {
    const char *current = nullptr;
    for (const LegacyCode &l : kLegacy)
      if (!strcmp(code, l.legacy)) current = l.current;
    if (!current) return nullptr;
    strcpy(code, current);
  }
  // Bisection by strcmp, which needs codesS in ascending order: TOLK is found by way of rows 7,
  // 11, 9 and 10.
  int lo = 0, hi = kCodes - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = strcmp(code, codesS[mid].code);
    if (!c) return &codesS[mid];
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

// Splits text in place at the separator characters into non-empty words.
std::vector<char *> split(char *text, const char *separators) {
  std::vector<char *> words;
  char *p = text;
  for (;;) {
    while (*p && strchr(separators, *p)) ++p;
    if (!*p) break;
    words.push_back(p);
    while (*p && !strchr(separators, *p)) ++p;
    // The end is tested before stepping on, because strchr also finds the terminator of the
    // separators and the scan must not pass the end of the text.
    if (!*p) break;
    *p++ = '\0';
  }
  return words;
}

// Line state of one scan through a parameter file.
struct LineScan {
  bool in_rules = false;  // inside a RULES section, which is skipped
  bool all = false;       // the line is addressed to all programs
  std::string text;       // the current line, leading blanks removed
  std::string cut;        // the same, cut into words in place
  // These point into cut, so they are good only until cut is assigned again.
  std::vector<char *> words;
};
// Kept between calls because Yreadpar_next hands out pointers into its text and words, and because
// in_rules must last from line to line.
LineScan readerS;

// The line rules shared by the reader and the memory-message scan.  Answers
// true with the words of a line for the program in scan; false for a line
// to skip.
bool take_line(LineScan &scan, const char *raw, int line_number, const char *routine) {
  while (*raw == ' ' || *raw == '\t') ++raw;
  if (*raw == '#') return false;
  if (!strncmp(raw, "RULES", 5)) {
    scan.in_rules = true;
    return false;
  }
  if (!strncmp(raw, "ENDRULES", 8)) {
    scan.in_rules = false;
    return false;
  }
  // Both markers are tested before this skip; otherwise ENDRULES would be skipped too and the
  // section would never end.
  if (scan.in_rules) return false;
  scan.text = raw;
  while (!scan.text.empty() && (scan.text.back() == '\n' || scan.text.back() == '\r'))
    scan.text.pop_back();
  scan.cut = scan.text;
  char *used;
  scan.all = scan.cut[0] == '*';
  if (scan.all) {
    used = &scan.cut[1];
  } else {
    // "ULMA*key : value" must give exactly two parts, "ULMA" and "key : value". A blank line gives
    // none and is skipped silently. A line without a star, or with a second star in its value, is
    // reported and skipped; after a leading star the value may hold further stars.
    std::vector<char *> parts = split(scan.cut.data(), "*\r\n");
    if (parts.size() != 2) {
      if (!parts.empty())
        Ymessage_print2(YMSG_ERROR, routine, "Trouble parsing line:%d :\n\t%s\n", line_number,
                        scan.text.c_str());
      return false;
    }
    // The value -1 asks for the mark without changing it. For YPROGRAM_ALL the code is not looked
    // up, so lines with a code outside the table pass as well.
    if (programS != YPROGRAM_ALL && !Yreadpar_match_program(parts[0], -1)) return false;
    used = parts[1];
  }
  // Only the first colon becomes a blank: "path : a:b" gives the words "path" and "a:b". A lone
  // "*" still answers true, with no words, so callers must check the count.
  if (char *colon = strchr(used, ':')) *colon = ' ';
  scan.words = split(used, " \t\r\n");
  return true;
}

char *copy_text(const char *text) {
  size_t n = strlen(text) + 1;
  char *copy = static_cast<char *>(Ymalloc_malloc(static_cast<long>(n)));
  memcpy(copy, text, n);
  return copy;
}

// Only the key takes part, so lines of different programs with the same key compare equal.
int compare_lines(const void *a, const void *b) {
  return strcmp(static_cast<const ParamLine *>(a)->key, static_cast<const ParamLine *>(b)->key);
}

// The count includes the key and must be at least 1. The words "scale 2 1" with count 3 give the
// key "scale", a line count of 2 and an array of three slots: "2", "1" and a closing null.
ParamLine *new_line(int program, int count, char **words) {
  auto *line = static_cast<ParamLine *>(Ymalloc_malloc(sizeof(ParamLine)));
  line->key = copy_text(words[0]);
  line->count = count - 1;
  line->words = static_cast<char **>(Ymalloc_malloc(static_cast<long>(sizeof(char *)) * count));
  for (int i = 1; i < count; ++i) line->words[i - 1] = copy_text(words[i]);
  line->words[count - 1] = nullptr;
  line->program = program;
  return line;
}

// Releases what new_line allocated, the words before the array that holds them and the line itself
// last.
void free_line(void *data) {
  auto *line = static_cast<ParamLine *>(data);
  for (int i = 0; i < line->count; ++i) Ymalloc_free(line->words[i]);
  Ymalloc_free(line->words);
  Ymalloc_free(line->key);
  Ymalloc_free(line);
}

}  // namespace

// ---- Program codes ------------------------------------------------------------

int Yreadpar_prog2id(const char *text) {
  if (text && text[0] == '*') return YPROGRAM_ALL;
  ProgramCode *row = find_code(text);
  return row ? row->id : YPROGRAM_NONE;
}

const char *Yreadpar_id2prog(int id) {
  // This answer also lets Yreadpar_init accept YPROGRAM_ALL, while YPROGRAM_NONE matches no row
  // and is refused there.
  if (id == YPROGRAM_ALL) return "ZORVX";
  for (const ProgramCode &row : codesS)
    if (row.id == id) return row.code;
  return nullptr;
}

int Yreadpar_match_program(const char *code, int value) {
  ProgramCode *row = find_code(code);
  if (!row) return 0;
  // A value of 0 or more is stored, a negative one only asks. The mark lives in the table, so it
  // outlasts the file being read.
  if (value >= 0) row->selected = value;
  return row->selected;
}

// ---- Opening and reading -----------------------------------------------------------

YLEX *Yreadpar_init(const char *name, int program, int flags) {
  const char *code = Yreadpar_id2prog(program);
  if (!code) {
    Ymessage_print2(YMSG_ERROR, "Yreadpar_init", "Unknown program\n");
    programS = YPROGRAM_NONE;
    return nullptr;
  }
  programS = program;
  std::string file = name ? name : "";
  if (program == YPROGRAM_ALL) {
    for (ProgramCode &row : codesS) row.selected = 1;
  } else {
    Yreadpar_match_program(code, 1);
  }
  if (program != YPROGRAM_ALL && !(flags & YREADPAR_WHOLE_NAME)) file += ".par";
  if (openS) {
    Ymessage_print2(YMSG_ERROR, "Yreadpar_init", "Only one par file may be read at the same time.\n");
    return nullptr;
  }
  FILE *fp = Yfile_open(file.c_str(), "r", (flags & YREADPAR_FATAL) ? YFILE_FATAL : 0);
  if (!fp) return nullptr;
  // The RULES section is parsed before the first parameter line is handed out, and any error in it
  // ends the program even without YREADPAR_FATAL.
  YLEX *lexer = Yrules_read(fp, file.c_str(), 0);
  if (!lexer || lexer->error) Yprogram_exit(1);
  openS = lexer;
  // A fresh scan drops an in_rules left over from an earlier file, which would hide every line of
  // this one. Line counting goes on from where the lexer stands.
  readerS = LineScan();
  line_numberS = lexer->line_number;
  return lexer;
}

char **Yreadpar_next(YLEX *handle, char **line, int *line_number, int *count, int *on, int *all) {
  if (programS == YPROGRAM_NONE || !openS || !handle) return nullptr;
  int length;
  while (const char *raw = Ylex_get_next_line(handle, &length)) {
    ++line_numberS;
    LineScan &scan = readerS;
    if (!take_line(scan, raw, line_numberS, "Yreadpar_next")) continue;
    int n = static_cast<int>(scan.words.size());
    // This setting is served here and does not reach the caller. Any second word other than "on"
    // switches the mode off.
    if (n >= 2 && !strcmp(scan.words[0], "context_free")) {
      context_freeS = !strcmp(scan.words[1], "on");
      continue;
    }
    // The closing null is added after n was taken, so *count does not include it.
    scan.words.push_back(nullptr);
    if (line) *line = scan.text.data();
    if (line_number) *line_number = line_numberS;
    if (count) *count = n;
    // A line is off only when its last word is "off" and a key stands before it. The word stays in
    // the list and in the count.
    if (on) *on = !(n >= 2 && !strcmp(scan.words[n - 1], "off"));
    if (all) *all = scan.all;
    return scan.words.data();
  }
  // The handle is gone after this call. Clearing openS lets Yreadpar_init open the next file, so a
  // caller that stops before the null answer leaves the reader occupied.
  Ylex_end(handle, 1 | 2);
  if (handle == openS) openS = nullptr;
  return nullptr;
}

YRBTREE *Yreadpar_file(YLEX *handle) {
  if (!openS || programS == YPROGRAM_NONE || !handle) return nullptr;
  YRBTREE *tree = Yrbtree_init(compare_lines);
  char *text;
  int line_number, count, on, all;
  while (char **words = Yreadpar_next(handle, &text, &line_number, &count, &on, &all)) {
    if (count == 0) continue;
    if (count == 1) {
      Ymessage_print2(YMSG_ERROR, "Yreadpar_file", "Trouble parsing line:%d :\n\t%s\n", line_number, text);
      continue;
    }
    // The text is the whole line, whose start names its program: "*..." files as -1 and "ULMA*..."
    // as 5.
    Yrbtree_insert(tree, new_line(Yreadpar_prog2id(text), count, words));
  }
  return tree;
}

char **Yreadpar_lookup(YRBTREE *tree, const char *key, int /*program*/, int *count, int first) {
  if (count) *count = 0;
  if (!tree || !key) return nullptr;
  ParamLine probe{const_cast<char *>(key), nullptr, 0, 0};
  // The probe serves as both ends of the interval, so only lines with an equal key are answered.
  // The words remain the tree's own and go with Yreadpar_free_tree.
  auto *line = static_cast<ParamLine *>(Yrbtree_interval(tree, &probe, &probe, first));
  if (!line) return nullptr;
  if (count) *count = line->count;
  return line->words;
}

YRBTREE *Yreadpar_add_param(YRBTREE *tree, int program, int count, char **words) {
  if (!tree) tree = Yrbtree_init(compare_lines);
  // A key without a value adds nothing, but a tree made above is still answered.
  if (count > 1) Yrbtree_insert(tree, new_line(program, count, words));
  return tree;
}

void Yreadpar_free_tree(YRBTREE *tree) {
  if (tree) Yrbtree_free(tree, free_line);
}

void Yreadpar_forget_file() { openS = nullptr; }

// ---- Parameters the reader serves ---------------------------------------------------

double Yreadpar_scale_option(const char *design, int program, int *power) {
  double scale = -1.0;
  int scale_power = -1;
  // Set before Yreadpar_init, because that call already reads the RULES section, and lifted below
  // whether or not the file opened.
  Yrules_stop_build(1);
  if (YLEX *handle = Yreadpar_init(design, program, 0)) {
    int count;
    while (char **words = Yreadpar_next(handle, nullptr, nullptr, &count, nullptr, nullptr)) {
      // The loop runs to the end of the file even after a match: the last line wins, and only the
      // end closes the file. "scale 0.5 2" gives 0.5 and power 2, while a later "scale 0.5" sets
      // the power back to -1.
      if (count < 2 || strcmp(words[0], "scale")) continue;
      scale = atof(words[1]);
      scale_power = count == 3 ? static_cast<int>(strtol(words[2], nullptr, 10)) : -1;
    }
  }
  Yrules_stop_build(0);
  if (power) *power = scale_power;
  return scale;
}

// Reads the file with its own lexer and scan, so it neither parses the RULES section nor touches
// openS. The answer 1 means that the file was opened, not that the line was found.
int Yreadpar_quiet_malloc(const char *design) {
  std::string file = std::string(design ? design : "") + ".par";
  FILE *fp = Yfile_open(file.c_str(), "r", YFILE_REPORT);
  if (!fp) return 0;
  YLEX *reader = Ylex_get_next_line_init(fp, file.c_str());
  LineScan scan;
  int line_number = 0, length;
  while (const char *raw = Ylex_get_next_line(reader, &length)) {
    ++line_number;
    // An include line has no program part, so take_line would report it as trouble.
    if (!Ystrnicmp(Yremove_lblanks(raw), "%INCLUDE", 8)) continue;
    if (!take_line(scan, raw, line_number, "Yreadpar_quiet_malloc")) continue;
    if (scan.words.size() >= 2 && !strcmp(scan.words[0], "memory_messages"))
      Ymalloc_quiet(!strcmp(scan.words[1], "off") ? 1 : 0);
  }
  Ylex_end(reader, 1 | 2);
  return 1;
}

int Yreadpar_context_free(int value) {
  if (value >= 0) context_freeS = value;
  return context_freeS;
}

const char *Yreadpar_cf_string(const char *name, char *buffer) {
  if (!context_freeS) return name;
  // The buffer must hold two characters more than the name and its terminator; "clk" becomes
  // "FHclk". With the mode off the buffer is left untouched.
  sprintf(buffer, "FH%s", name);
  return buffer;
}

int Yreadpar_rules_in_lib(int value) {
  if (value >= 0) rules_in_libS = value;
  return rules_in_libS;
}
