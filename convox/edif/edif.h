// EDIF 2 0 0 netlists in: the scanner with its name and keyword tables, the
// keyword macros of a file's keywordMap, the recursive-descent parser that
// builds the whole file into one parse tree, and the read command's worker.
// The foreign-format commands reach the reader through translate_edif; the
// rest is for the cell extraction and for tests.
#pragma once
#include <cstddef>
#include <cstdio>

// One node of the parse tree, also the record of one token.
struct EDIFNODE {
  EDIFNODE *next;  // next sibling
  int line;
  int type;  // EDIF_* below, or a keyword number 1..511 for a form
  union {
    EDIFNODE *child;   // a form: its first child
    const char *text;  // an identifier or string (interned)
    long integer;
  } value;
};

enum {
  EDIF_EOF = 0,
  EDIF_INTEGER = -1,
  EDIF_IDENT = -2,
  EDIF_VARREF = -3,  // an identifier used as a variable reference
  EDIF_STRING = -4,  // the text keeps both quotes
  EDIF_CLOSE = -5,
  EDIF_NOKEY = -6,   // "(" and a word that is no keyword
  EDIF_FREE = -7,    // on the free list
};

constexpr int EDIF_BUILTIN_KEYWORDS = 335;  // numbered 1..335 in strcmp order
constexpr int EDIF_MAX_KEYWORD = 511;
constexpr int EDIF_TOKEN_MAX = 1023;        // characters of one token
constexpr int EDIF_MAX_NESTING = 256;

// The read: options, MODULEPATH, parse.  0 after a read; 1 when the options
// fail, the debug level is illegal, the file cannot be opened or the read
// is abandoned (messages on the standard error stream).
int translate_edif(int argc, const char **argv);
// The cells of the parsed tree into the design database: renames, cell
// description files (files set), and the hierarchy below the top cell
// flattened into instances, nets and port cells.
void findcells(int files);
// The flat design as an EDIF netlist; 0 when written.
int write_edif(const char *path);

// The tree of the last read (its edif form), kept until the next read.
extern EDIFNODE *parsetreeG;

// Option settings of the last call (each call starts from the defaults).
extern int currentdirG, debugG, cell_externsG, edif_filesG, get_geometryG, edif_lower_caseG, unscaleG;
extern const char *cellnameG, *geometry_viewG, *librarynameG, *viewnameG;
extern char **module_dirsG;
extern int n_module_dirsG;

namespace edif {

// ---- names and keywords (process-wide)
unsigned name_hash(const char *text);                 // 0..1023, letters folded
bool name_equal(const char *a, const char *b);        // EDIF's case-blind comparison
const char *str_hash(const char *text);               // the interned text; null while skipping
int key_hash(const char *text, int define);           // see edif_names.cpp
extern const char *keywordsG[EDIF_MAX_KEYWORD + 1];   // text by number
extern int nkeywordsG;
extern int aliasG[EDIF_MAX_KEYWORD + 1];              // user keyword -> the keyword it stands for
extern int dont_hashG;
void remove_user_keywords();                          // also their aliases and definitions
void hash_stats();
long names_stored();

// ---- the grammar
struct Grammar;
const Grammar &grammar();  // compiled on first use, keywords defined
// Problems of the rule table (order, count, unknown words), one per line; empty when sound.
const char *grammar_problems();
void parse_init();  // defines the built-in keywords

// ---- scanner and token supply
extern FILE *edifpG;
extern int yylineno;
extern char EDIT_yytext[EDIF_TOKEN_MAX + 1];
extern EDIFNODE *tokenG;
extern int err_countG;
void scan_start(FILE *in);  // a new input: line 1, empty buffers, normal condition
int yylex();
int macro();
const char *lineno();
const char *tokentxt();

// ---- keyword macros
void keywordalias(EDIFNODE *form);
void keyworddefine(EDIFNODE *form);
void macro_reset();  // no call, empty expansion stack, no definitions
bool expanding();    // a call is stored or being expanded
extern int call_first_lineG, call_last_lineG;  // of the call being expanded, else 0
int macro_expansion_token();
void macro_store_call(EDIFNODE *call);

// ---- parse tree
EDIFNODE *get_parsetree();
EDIFNODE *put_parsetree(EDIFNODE *node);
void *mycalloc(long count, long size);
constexpr size_t kHugePage = 2 << 20;
void *pool_slab(size_t bytes);  // a slab of bytes (a multiple of kHugePage), kept for the process
void count_bytes(long bytes);
void mem_stats();
// A new parse: the last tree freed, no user keywords, a zero error count.
void parse_start();
int parse_edif();  // 0 parsed; the read is abandoned by throwing Abandon
void add_token();
int match_endlist(int ok);
int match_anyitem();
const char *treetxt(const EDIFNODE *node);
EDIFNODE *locate(const char *label, EDIFNODE *node, ...);
const char *nameof(const EDIFNODE *node);
const char *realnameof(const EDIFNODE *node, int real);
EDIFNODE *get_array_size(const EDIFNODE *node);
int terminate(int code);

// Abandoning a read: thrown where the read stops, caught by translate_edif.
struct Abandon {
  int code;  // 1 after input errors, 3 after an internal fault
};
[[noreturn]] void abandon(int code);
// More than 256 forms open (in the tree, a stored call or the expansion stack).
[[noreturn]] void nesting_overflow();

// The context flags of the grammar, kept per read.
struct ParseContext {
  bool contents = false, interface = false, page = false, external = false;
  bool assign_target = false, varref = false;
};
extern ParseContext contextG;

}  // namespace edif
