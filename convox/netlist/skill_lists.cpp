// SKILL-style text split into words and parenthesised lists, nested as Tcl
// lists.  Nothing is interpreted: name(a b) is the list {name a b}, a quoted
// word keeps its quotes, and a line with a ";" comment is kept whole, its
// ";" as "#", as one element.
#include <cstring>
#include <vector>

#include "netlist_tools.h"

namespace {

struct SkilReader {
  Tcl_Obj *result;                // receives the top-level lists
  Tcl_Obj *current = nullptr;     // the list being read, none at top level
  std::vector<Tcl_Obj *> stack;   // the lists enclosing it (none for top level)
  Tcl_Obj *word = nullptr;        // the pending word
  bool quoted = false;

  explicit SkilReader(Tcl_Obj *into) : result(into) {}

  // The reader holds one reference to each list and word of its own.
  static Tcl_Obj *held(Tcl_Obj *o) {
    Tcl_IncrRefCount(o);
    return o;
  }
  static void drop(Tcl_Obj *&o) {
    if (o) Tcl_DecrRefCount(o);
    o = nullptr;
  }
  void append(Tcl_Obj *list, Tcl_Obj *element) { Tcl_ListObjAppendElement(nullptr, list, element); }
  void add_char(char c) {
    if (!word) word = held(Tcl_NewObj());
    Tcl_AppendToObj(word, &c, 1);
  }
  // The pending word joins the current list and ends.
  void end_word() {
    if (!word) return;
    if (current) append(current, word);
    drop(word);
  }
  void open() {
    if (current) stack.push_back(current);
    current = held(Tcl_NewObj());
    if (word) append(current, word), drop(word);
  }
  void close() {
    if (!current) {
      // A stray ")" at top level: the word before it goes with it.
      drop(word);
      return;
    }
    end_word();
    Tcl_Obj *done = current;
    if (stack.empty()) {
      append(result, done);
      current = nullptr;
    } else {
      current = stack.back();
      stack.pop_back();
      append(current, done);
    }
    Tcl_DecrRefCount(done);
  }
  // The line, from its first character, as one element; its ";" is "#".
  void comment(char *line, char *semicolon) {
    *semicolon = '#';
    if (char *nl = strchr(semicolon, '\n')) *nl = '\0';
    const char *words[1] = {line};
    char *merged = Tcl_Merge(1, words);
    append(current ? current : result, Tcl_NewStringObj(merged, -1));
    Tcl_Free(merged);
  }
  void line(char *text) {
    for (char *p = text; *p; p++) {
      char c = *p;
      switch (c) {
        case '\t':
        case '\n':
        case '\r':
          break;
        case ' ':
          if (quoted)
            add_char(c);
          else if (current)
            end_word();
          break;
        case '"':
          add_char(c);
          if (quoted) {
            quoted = false;
            end_word();
            drop(word);
          } else {
            quoted = true;
          }
          break;
        case '(':
          open();
          break;
        case ')':
          close();
          break;
        case ';':
          comment(text, p);
          return;
        default:
          add_char(c);
      }
    }
  }
  ~SkilReader() {
    drop(word);
    drop(current);
    for (Tcl_Obj *&o : stack) drop(o);
  }
};

}  // namespace

void skil_read_lists(Tcl_Interp *interp, FILE *in) {
  Tcl_Obj *result = Tcl_GetObjResult(interp);
  if (Tcl_IsShared(result)) {
    result = Tcl_DuplicateObj(result);
    Tcl_SetObjResult(interp, result);
  }
  // A result that is no list starts the list afresh.
  int length = 0;
  if (Tcl_ListObjLength(nullptr, result, &length) != TCL_OK) {
    result = Tcl_NewObj();
    Tcl_SetObjResult(interp, result);
  }
  SkilReader reader(result);
  char buffer[1023];
  while (fgets(buffer, sizeof buffer, in)) reader.line(buffer);
}
