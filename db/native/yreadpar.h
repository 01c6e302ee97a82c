// The parameter file <design>.par: its RULES section (read into the rule
// store by the RULES reader) and its parameter lines, addressed to every
// program ("*key : value") or to one program by its four-letter code
// ("ULMA*key : value").  One parameter file is open at a time.
#pragma once
#include "yrbtree.h"

struct YLEX;

// One row of the program-code table.
struct ProgramCode {
  const char *code;  // four letters, compared exactly
  int id;            // 1..15
  int selected;      // the program reads the lines of this code
};

// Program ids: -1 all programs ("ZORVX"), 0 none set.
constexpr int YPROGRAM_ALL = -1;
constexpr int YPROGRAM_NONE = 0;

// One accepted parameter line, as filed in a parameter tree (YRBTREE of
// ParamLine ordered by strcmp of the key; equal keys stay in file order).
struct ParamLine {
  char *key;     // own copy
  char **words;  // the remaining words (own copies), 0-based
  int count;     // number of words, at least 1
  int program;   // -1 for "*" lines, the code's id, 0 for a code not in the table
};

// Flags of Yreadpar_init.
enum {
  YREADPAR_FATAL = 1,      // a file that cannot be opened ends the program
  YREADPAR_WHOLE_NAME = 2, // the name is the whole file name (else "<name>.par")
};

// Program codes.
int Yreadpar_prog2id(const char *text);
const char *Yreadpar_id2prog(int id);
int Yreadpar_match_program(const char *code, int value);

// Opens the file, reads its RULES section (a syntax error there ends the
// program with status 1) and answers the lexer handle, or null.
YLEX *Yreadpar_init(const char *name, int program, int flags);
// The words (key first) of the next line for the program, null at the end
// (the file is then closed and the handle released).  The vector and the
// line text stay valid until the next call.
char **Yreadpar_next(YLEX *handle, char **line, int *line_number, int *count, int *on, int *all);
// All remaining lines as a parameter tree; the file is closed.
YRBTREE *Yreadpar_file(YLEX *handle);
// The words of the next line with the key (first 1 starts at the first one),
// null when there is no (further) one; *count gets their number.
char **Yreadpar_lookup(YRBTREE *tree, const char *key, int program, int *count, int first);
// Adds words[0] with words[1..count-1] (copied) as a line; creates the tree
// when null.  Answers the tree.
YRBTREE *Yreadpar_add_param(YRBTREE *tree, int program, int count, char **words);
// Frees a parameter tree with its lines.
void Yreadpar_free_tree(YRBTREE *tree);
// The value of the last "scale" line (-1.0 when none) and its power (-1 when none).
double Yreadpar_scale_option(const char *design, int program, int *power);
// Sets the memory manager's quiet mode from the "memory_messages" line.
int Yreadpar_quiet_malloc(const char *design);
int Yreadpar_context_free(int value);
// name, or "FH" and name in the buffer in context-free mode.
const char *Yreadpar_cf_string(const char *name, char *buffer);
int Yreadpar_rules_in_lib(int value);
// Forgets the open parameter file without closing it (the rule store calls
// it when rule building is switched on again).
void Yreadpar_forget_file();

// ---- The RULES section reader ----
// With starting line 0 the input is an open FILE * and a lexer is made for
// it; otherwise it is the caller's YLEX, positioned at the word RULES, which
// is read again, and whose line count becomes the starting line.  Answers
// the lexer with its error field set to the parse result (0 success, 1 a
// syntax error), or null when no lexer could be made.
YLEX *Yrules_read(void *input, const char *filename, int starting_line);
// The line of the RULES input the parser stands on (0 outside a parse).
int Yrules_line();
// Switches recognition of the RULES keywords on or off.
void Yrules_keywords(int on);
int RULES_yyparse(YLEX *lexer);
int RULES_yywrap();
void RULES_yyerror(YLEX *lexer, const char *text);
