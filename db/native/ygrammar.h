// What every grammar reader shares.  Each reader's parser is generated
// by byacc (see zorvex_grammar in db/CMakeLists.txt) with 500-entry stacks;
// on a syntax error it reports "Found <token>.\nExpected A | B | ..." with
// the tokens its own tables accept in the state of the error, in token
// order.
//
// In a grammar's prologue:
//   #include "ygrammar.h"
//   #define YYERROR_CALL(msg) my_syntax_error(lexer, msg, yystate, yychar)
// and in its epilogue (after the tables exist) build the text with
//   YGRAMMAR_SYNTAX_TEXT(buffer, yystate_value, yychar_value)
// when msg is byacc's "syntax error"; other texts ("yacc stack overflow")
// are reported as they are.
#pragma once
#include <vector>

// Stack depth of every generated parser.
#define YYSTACKSIZE 500
#define YYINITSTACKSIZE 500

// Room of a syntax-error text: 8191 characters and the terminator.
constexpr int YGRAMMAR_TEXT_SIZE = 8192;

// byacc's message for a syntax error, as handed to YYERROR_CALL.
constexpr const char *YGRAMMAR_SYNTAX_ERROR = "syntax error";

// Lines of the last two tokens a reader handed its parser: while a
// look-ahead token is pending, the parser stands on the one before it.
struct YGRAMMAR_LINES {
  int token = 0;     // line of the token read last
  int previous = 0;  // line of the token before it
  void read(int line) { previous = token, token = line; }
  void reset(int line) { token = previous = line; }
  int current(int lookahead) const { return lookahead >= 0 ? previous : token; }
};

// The report of a reader's syntax error: "problem reading <file>:" under the
// reader's routine name, then "  line <n> near '<token text>' : <text>"
// (some readers indent that line by one blank only).
void Ygrammar_report(const char *routine, const char *file, int line, const char *near, const char *text,
                     int blanks = 2);

// The name of token t in a syntax message: the generator's name, except that
// the end of the input (token 0) is "end-of-file" in every reader.
const char *Ygrammar_token_name(const char *const *names, int t);

// "Found %s.\nExpected " (or "Found unknown token.\nExpected " when the
// token has no name) and the names of the expected tokens joined by " | ",
// cut to the room of the buffer (YGRAMMAR_TEXT_SIZE bytes).  Answers the buffer.
char *Ygrammar_found_expected(char *buffer, const char *found, const std::vector<int> &expected,
                              const char *const *names);

// The tokens a byacc parser accepts in a state: those it shifts or reduces
// on, in token order, leaving out the error token; with shifts_first, the
// tokens it shifts, then those it reduces on, each in token order.
template <class Int>
std::vector<int> Ygrammar_expected(int state, const Int *sindex, const Int *rindex, const Int *check,
                                   int tablesize, int maxtoken, int error_token,
                                   const char *const *names, bool shifts_first = false) {
  std::vector<int> tokens, reduced;
  for (int t = 0; t <= maxtoken; ++t) {
    if (t == error_token || !names[t]) continue;
    int n;
    bool shift = (n = sindex[state]) != 0 && (n += t) >= 0 && n <= tablesize && check[n] == t;
    bool reduce = (n = rindex[state]) != 0 && (n += t) >= 0 && n <= tablesize && check[n] == t;
    if (shift || (reduce && !shifts_first)) tokens.push_back(t);
    else if (reduce) reduced.push_back(t);
  }
  tokens.insert(tokens.end(), reduced.begin(), reduced.end());
  return tokens;
}

// The text for a generated parser, from inside its own source file.
#define YGRAMMAR_SYNTAX_TEXT(buffer, state, token) YGRAMMAR_SYNTAX_TEXT_ORDER(buffer, state, token, false)
#define YGRAMMAR_SYNTAX_TEXT_ORDER(buffer, state, token, shifts_first)                           \
  Ygrammar_found_expected(                                                                       \
      (buffer), ((token) >= 0 && (token) <= YYMAXTOKEN) ? Ygrammar_token_name(yyname, (token)) : nullptr, \
      Ygrammar_expected((state), yysindex, yyrindex, yycheck, YYTABLESIZE, YYMAXTOKEN, YYERRCODE, \
                        yyname, (shifts_first)),                                                \
      yyname)
