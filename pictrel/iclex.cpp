// iclex: the table-driven lexer from Tcl.  One lexer per process.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "icinternal.h"
#include "yfile.h"
#include "ylex.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// Includes 0x10, the bit that "shellc" sets. No style word clears that bit, so it is in the style
// whatever the script asks for.
constexpr int STYLE_START = 0x800010;
// The same bits that the style words shellc, ccomment and cpluscomment set. strip_command combines
// them into the flags of IClex_strip_comments.
constexpr int COMMENT_SHELL = 0x10, COMMENT_C = 0x20, COMMENT_CPLUS = 0x8000000;

// Null while no file is open. Without it -line answers 0 and next_token leaves the result alone,
// while -rewind, -nest and the one-word -init fail.
YLEX *lexerG = nullptr;
YRESERVED *tableG = nullptr;  // count + 1 entries, the last zeroed
int table_countG = 0;
// Ylex_init gets its address. next_token reads the integer or text of the token from here right
// after each scan, before another scan can replace it.
YLEXVALUE valueG;

// The message goes to the message system, not into the interpreter's result. The fixed return
// value lets callers report and leave in one statement.
int fail(const char *format, const char *word = "") {
  Ymessage_print2(YMSG_ERROR, "iclex", format, word);
  return TCL_ERROR;
}

void free_table() {
  if (!tableG) return;
  for (int i = 0; i < table_countG && tableG[i].name; ++i) Ymalloc_free(const_cast<char *>(tableG[i].name));
  Ymalloc_free(tableG);
  // Clearing the pointer makes a second call harmless, and the zero count keeps the -keywords loop
  // off the released entries.
  tableG = nullptr;
  table_countG = 0;
}

// Fills the reserved-word table from "flag name token" elements; answers
// the string token, or -1 when the list cannot be split.
int build_rw_table(Tcl_Interp *interp, const char *list) {
  int count = 0;
  const char **elements = nullptr;
  if (Tcl_SplitList(interp, list, &count, &elements) != TCL_OK) return -1;
  // The extra entry also means that an empty list still yields a table with one zeroed entry,
  // which init_lexer can point to.
  tableG = YCALLOC(count + 1, YRESERVED);
  table_countG = static_cast<int>(count);
  // Stays 0 when the list has no STRING entry, which the caller must keep apart from the -1 of a
  // failed split.
  int string_token = 0;
  for (int i = 0; i < count; ++i) {
    // The parser gets a writable copy, because the elements belong to the array from
    // Tcl_SplitList.
    std::string copy = elements[i];
    int n = 0;
    char **words = Ystrparser2(copy.data(), " \n\t", nullptr, &n);
    if (n != 3) {
      Ymessage_print(YMSG_ERROR, "build_rw_table", "Invalid rw table entry:\n");
      for (int w = 0; w < n; ++w) Ymessage_print2(YMSG_ERROR, "build_rw_table", "argv[%d]: %s\n", w, words[w]);
      continue;
    }
    YRESERVED &entry = tableG[i];
    // The element "1 begin 300" gives the reserved flag, the name "begin" and token 300; with a
    // leading 0 the flag stays off. The name is cloned because the copy it was parsed from ends
    // with this pass of the loop, and free_table releases the clone.
    entry.flags = atoi(words[0]) ? YLEX_RESERVED_TOKEN : 0;
    entry.name = Ystrclone(words[1]);
    entry.token = atoi(words[2]);
    // Case does not matter here, and with several such entries the last one decides.
    if (Ystricmp(words[1], "STRING") == 0) string_token = entry.token;
  }
  // Tcl_SplitList returns the array and its strings as one block, so a single free releases both.
  Tcl_Free(reinterpret_cast<char *>(elements));
  return string_token;
}

// Applies one style word; 0 for a word not in the list.
bool apply_style(const char *word, int &style) {
  struct StyleWord {
    const char *word;
    int set, clear;
  };
  // The word "zorvex" is parens, shellc and ccomment together (0x2, 0x10 and 0x20). The empty word
  // puts the starting bits back and drops whole-line mode, but leaves other bits that earlier
  // words have set.
  static const StyleWord words[] = {
      {"normal", 0, 0x40000},    {"wholeline", 0x40000, 0}, {"", STYLE_START, 0x40000},
      {"zorvex", 0x32, 0},       {"parens", 0x2, 0},        {"qstrings", 0x8, 0},
      {"shellc", 0x10, 0},       {"ccomment", 0x20, 0},     {"cpluscomment", 0x8000000, 0},
      {"colon", 0x2000000, 0},
  };
  for (const StyleWord &w : words)
    if (strcmp(word, w.word) == 0) {
      // Words add up from left to right. From 0x800010, "wholeline" gives 0x840010 and a following
      // "normal" gives 0x800010 again.
      style = (style & ~w.clear) | w.set;
      return true;
    }
  return false;
}

// Opens the file, builds the table, works out the style and only then creates the lexer, which
// needs all three. Trouble with the variable or the table closes the file again; a bad style is
// reported but does not stop the opening.
int init_lexer(Tcl_Interp *interp, const char *filename, const char *variable, const char *styles) {
  FILE *file = Yfile_open(filename, "r", 0);
  if (!file) return fail("Could not open file:%s for reading.\n", filename);
  // With no flags Tcl looks in the current scope, so inside a procedure the variable must be local
  // or linked with "global".
  const char *list = Tcl_GetVar(interp, variable, 0);
  if (!list) {
    Yfile_close(file);
    return fail("could not process rwtable variable.\n");
  }
  const int string_token = build_rw_table(interp, list);
  if (string_token < 0) {
    Yfile_close(file);
    return fail("could not build rwtable.\n");
  }
  int style = STYLE_START;
  int count = 0;
  const char **words = nullptr;
  if (Tcl_SplitList(interp, styles, &count, &words) != TCL_OK) {
    Ymessage_print(YMSG_ERROR, "iclex", "trouble splitting style list.\n");
  } else {
    for (int i = 0; i < count; ++i)
      if (!apply_style(words[i], style)) Ymessage_print2(YMSG_ERROR, "iclex", "unknown style:%s\n", words[i]);
    Tcl_Free(reinterpret_cast<char *>(words));
  }
  // Removes what a failed split of the style list may have left, so that a successful opening
  // answers with an empty result.
  Tcl_ResetResult(interp);
  // Points at the last word itself and not at the zeroed entry after it: three words give
  // &tableG[2]. An empty list has only the zeroed entry to point to.
  YRESERVED *last = table_countG > 0 ? &tableG[table_countG - 1] : tableG;
  lexerG = Ylex_init(file, YLEX_STREAM, filename, tableG, last, string_token, &valueG, style, nullptr);
  if (!lexerG) return fail("-init processing error.\n");
  return TCL_OK;
}

// "-init <style>" on the open lexer.
int change_style(Tcl_Interp *interp, const char *word) {
  if (!lexerG) return fail("file not open.\n");
  // Works from the lexer's present style, so that changing whole-line mode keeps the comment and
  // other bits chosen at the opening. Words such as "shellc", valid there, are refused here.
  const int style = Ylex_getstyle(lexerG);
  if (strcmp(word, "normal") == 0) {
    Ylex_style(lexerG, style & ~YLEX_WHOLE_LINE);
  } else if (strcmp(word, "wholeline") == 0) {
    Ylex_style(lexerG, style | YLEX_WHOLE_LINE);
  } else if (*word == '\0') {
    // The empty word is a query and changes nothing. TCL_STATIC suits it because both answers are
    // string literals.
    Tcl_SetResult(interp, const_cast<char *>(style & YLEX_WHOLE_LINE ? "wholeline" : "normal"), TCL_STATIC);
  } else {
    return fail("unknown style:%s\n", word);
  }
  return TCL_OK;
}

int next_token(Tcl_Interp *interp) {
  if (!lexerG) return TCL_OK;
  const int token = Ylex_yylex(lexerG);
  std::string result;
  // Zero gives "{}" alone; other tokens give their text, a blank and the token number, such as "42
  // 258" for the integer 42 when integer_token is 258. Floats are answered from yytext, which
  // keeps their spelling, instead of being formatted anew.
  if (token == 0)
    result = "{}";
  else if (token == lexerG->integer_token)
    result = std::to_string(valueG.integer) + " " + std::to_string(token);
  else if (token == lexerG->float_token)
    result = std::string(yytext ? yytext : "") + " " + std::to_string(token);
  else
    result = std::string(valueG.text ? valueG.text : "") + " " + std::to_string(token);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(result.c_str(), -1));
  return TCL_OK;
}

void help() {
  Ymessage_print3(YMSG_ERROR, "iclex", "iclex commands:\n");
  for (const char *line :
       {"  iclex -init filename screen_var style : initialize string lexical parser.  The style is a list of one or "
        "more of the following options: {normal | wholeline | old | zorvex | parens| shellc | ccomment} \n",
        "  iclex -init <style> : change parsing style\n",
        "  iclex -end : free reserved word table and cleanup lex data structures.\n",
        "  iclex -keywords {0 | 1} : set keyword state\n", "  iclex -line : return line count\n",
        "  iclex -nested filename {push | enqueue} : add a to the list of files to be processed.\n",
        "  iclex -rewind : reset file to beginning\n",
        "  iclex -strip_comments <filename> [-type {C | C++ | shell}] : strips comments from a file.  Type defaults "
        "to shell comments (#).  Returns the results to the interpreter.\n",
        "  iclex -yytext\n", "  iclex : parse text and return next token\n"})
    Ymessage_print3(YMSG_ERROR, nullptr, "%s", line);
}

// The file name and -type may come in either order. Of several file names the last one counts.
int strip_command(Tcl_Interp *interp, int argc, const char **argv) {
  const char *filename = nullptr;
  int flags = COMMENT_SHELL;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "-type") != 0) {
      filename = argv[i];
      continue;
    }
    if (++i >= argc) return fail("type list not furnished.\n");
    int count = 0;
    const char **types = nullptr;
    if (Tcl_SplitList(interp, argv[i], &count, &types) != TCL_OK) return fail("trouble splitting type list.\n");
    // A given type list replaces the shell default, and a later -type replaces an earlier one. An
    // empty list leaves 0, which copies the lines without stripping.
    flags = 0;
    for (int t = 0; t < count; ++t) {
      const char *type = types[t];
      if (strcmp(type, "shell") == 0 || strcmp(type, "shellc") == 0)
        flags |= COMMENT_SHELL;
      else if (strcmp(type, "C") == 0 || strcmp(type, "ccomment") == 0)
        flags |= COMMENT_C;
      else if (strcmp(type, "C++") == 0 || strcmp(type, "cpluscomment") == 0)
        flags |= COMMENT_CPLUS;
      else
        Ymessage_print2(YMSG_ERROR, "iclex", "unknown type:%s\n", type);
    }
    Tcl_Free(reinterpret_cast<char *>(types));
  }
  if (!filename) return fail("No file name given");
  return IClex_strip_comments(interp, filename, flags);
}

int nest_command(int argc, const char **argv) {
  if (argc != 4) {
    Ymessage_print(YMSG_ERROR, "iclex", "Wrong # of arguments to iclex -nest command.\n");
    Ymessage_print(YMSG_ERROR, "iclex", "iclex -nest filename (push | enqueue)\n");
    return TCL_ERROR;
  }
  if (!lexerG) return fail("file not open.\n");
  int flags = 0;
  if (strcmp(argv[3], "push") == 0)
    flags = 1;
  else if (strcmp(argv[3], "enqueue") != 0)
    return fail("iclex -nest:unknown option:%s\n", argv[3]);
  // The quotes are removed in place, so this works on a copy and leaves the argument alone.
  std::string name = argv[2];
  Ystr_remove_dquotes(name.data());
  Ylex_nested_file(lexerG, name.c_str(), flags);
  return TCL_OK;
}

}  // namespace

int IClex_strip_comments(Tcl_Interp *interp, const char *filename, int flags) {
  YMMAP *map = Ymmap_open(filename, "r", 2);
  if (!map) return TCL_ERROR;
  Tcl_ResetResult(interp);
  std::string out;
  // Carried from line to line, since a C comment may span several.
  bool in_comment = false;
  YMMAP_GETS *lines = Ymmap_gets_init(map);
  for (char *raw; (raw = Ymmap_gets(lines));) {
    std::string line = raw;
    // The newline goes first because a carriage return stands before it. Output lines end in a
    // plain newline whichever ending the file had.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    const std::string_view text = start == std::string::npos ? std::string_view() : std::string_view(line).substr(start);
    const bool slashes = text.substr(0, 2) == "//";
    // The test looks at the first character that is not blank or tab, so an indented comment line
    // goes too, but a "#" after other text stays. The line disappears together with its newline.
    if ((flags & COMMENT_SHELL) && text.substr(0, 1) == "#") continue;
    if ((flags & COMMENT_CPLUS) && slashes) continue;
    if (!(flags & COMMENT_C) || (!(flags & COMMENT_CPLUS) && slashes && !in_comment) ||
        (!in_comment && line.find('/') == std::string::npos)) {
      out += line;
    } else {
      for (size_t i = 0; i < line.size(); ++i) {
        if (!in_comment && line.compare(i, 2, "/*") == 0) {
          in_comment = true;
          ++i;
        } else if (in_comment && line.compare(i, 2, "*/") == 0) {
          in_comment = false;
          ++i;
        } else if (!in_comment) {
          out += line[i];
        }
      }
    }
    // A line wholly inside a C comment still leaves an empty line here, unlike the comment lines
    // dropped above.
    out += '\n';
  }
  Ymmap_gets_free(lines);
  Ymmap_close(map);
  // Adds the text as one list element, so Tcl quotes blanks and newlines in it; the script gets
  // the plain text back with lindex 0.
  Tcl_AppendElement(interp, out.c_str());
  return TCL_OK;
}

int iclex(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2) return next_token(interp);
  const char *option = argv[1];
  if (strcmp(option, "-end") == 0) {
    free_table();
    if (lexerG) Ylex_end(lexerG, 3);
    lexerG = nullptr;
    return TCL_OK;
  }
  if (strncmp(option, "-hel", 4) == 0) {
    help();
    return TCL_OK;
  }
  // Several options match by their first letters, so "-ini" and "-initialize" work as well. The
  // argument count then separates opening a lexer from changing or asking its style.
  if (strncmp(option, "-ini", 4) == 0) {
    if (argc == 5) return init_lexer(interp, argv[2], argv[3], argv[4]);
    if (argc == 3) return change_style(interp, argv[2]);
    Ymessage_print(YMSG_ERROR, "iclex", "syntax error:\n");
    for (const char *line : {"  iclex -init filename screen_var style\n", "  iclex -init <style>\n",
                             "    where style = {normal | wholeline | old |\n",
                             "     zorvex | parens| shellc | ccomment}\n"})
      Ymessage_print(YMSG_ERROR, nullptr, line);
    return TCL_ERROR;
  }
  if (strncmp(option, "-key", 4) == 0) {
    if (argc != 3) {
      Ymessage_print2(YMSG_ERROR, "iclex", "Wrong number of arguments to %s %s command\n", argv[0], argv[1]);
      return TCL_ERROR;
    }
    int on = 0;
    // On a bad value Tcl_GetBoolean leaves its own message in the interpreter.
    if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
    // Sets or clears the flag on the whole table, whatever the list said for a word. Switching off
    // and on again therefore makes words reserved that were listed with 0.
    for (int i = 0; i < table_countG; ++i)
      tableG[i].flags = on ? (tableG[i].flags | YLEX_RESERVED_TOKEN) : (tableG[i].flags & ~YLEX_RESERVED_TOKEN);
    return TCL_OK;
  }
  if (strncmp(option, "-line", 5) == 0) {
    Tcl_SetObjResult(interp, Tcl_NewIntObj(lexerG ? lexerG->line_number : 0));
    return TCL_OK;
  }
  if (strncmp(option, "-nest", 5) == 0) return nest_command(argc, argv);
  if (strcmp(option, "-rewind") == 0) {
    if (!lexerG) return fail("file not open.\n");
    Ylex_rewind(lexerG);
    return TCL_OK;
  }
  if (strcmp(option, "-yytext") == 0) {
    // TCL_VOLATILE makes Tcl take a copy, as the next scan changes yytext.
    Tcl_SetResult(interp, yytext ? yytext : const_cast<char *>(""), TCL_VOLATILE);
    return TCL_OK;
  }
  if (strcmp(option, "-strip_comments") == 0) return strip_command(interp, argc, argv);
  return fail("Unknown option:%s\n", option);
}
