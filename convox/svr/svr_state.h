// What the SVR readers and writers share inside their area: the
// translator's case settings, the frame of one grammar read, the syntax
// report and the names a writer may put out.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "svr.h"

extern int key_caseG, str_caseG;  // the translator's iccase settings

// One read of a grammar file: opened (compressed files too), scanned with
// the format's keyword table, parsed twice (a first pass that only checks,
// so that a file with a syntax error changes nothing), "Read %s." printed.
// parse(build) runs the grammar with its actions on or off and answers the
// parser's result.  0 read, 1 syntax error or scanner failure, -1 not opened.
struct SvrRead {
  const char *routine;  // of the messages
  const SvrKeyword *table;
  int count;
  void *slot;
  int dstring, integer, string;  // the grammar's value tokens
  int (*parse)();
  void (*opened)();  // once the file is open, or null
  void (*start)();   // before the building pass, or null
};
int svr_read(const SvrRead &format, const char *path);
// The same input again from its start, for the second pass.
void svr_lex_rewind();
// Whether the pass under way builds.
extern int svr_buildingG;
// The file of the read under way.
const char *svr_path();
// The grammars' error report: "problem reading %s:", then the line, the
// last token and the parser's text; only in the checking pass.
void svr_syntax_error(const char *routine, const char *text);

// Whether the scanner reads name back as one STRING (a word that is no
// keyword of table, not all digits, no lone "#").
bool svr_name_fits(std::string_view name, const SvrKeyword *table, int count);
// Upper case, as the writers put names out.
std::string svr_upper(std::string_view text);

// ---- the line-oriented readers (PIF, SRF)
// The next line of at most 1023 characters (the rest of a longer one is
// passed over); false at the end of the file.
bool svr_read_line(FILE *fp, std::string &line);
// A line's words, split at blanks, tabs and line ends, into words (whose
// strings are reused, so that a reader keeps one vector for all its lines).
void svr_words(const std::string &line, std::vector<std::string> &words);

// ---- what the writers share
// Thousandths of a micron per internal unit: 1000 over the design's scale.
double svr_factor();
// A length in internal units times the factor, truncated toward zero.
long svr_out(double length);
// The die (left, right, bottom, top): the design's when it is given, else
// the box of the placed design, which then becomes the design's.
void svr_die(double die[4]);
// Reports each name that its reader would not take back; false when any.
bool svr_names_fit(const char *routine, const char *const *names, int count, const SvrKeyword *table,
                   int table_count);
