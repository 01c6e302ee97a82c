// Name cross-references: foreign names of instances, nets and pins mapped to
// the design's names, from .xref files, from commands, or computed by a Tcl
// procedure the user names.  The first entry of a name stays.
#include <tcl.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "physical.h"
#include "yfile.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ysafefile.h"
#include "ystring.h"

// Keeps a hash from names to its own copies of their replacement texts, created on first need.
// File lines and command words all enter through crossref_add_string. A lookup tries the hash
// first, then the Tcl procedure that crossref_tcl_proc recorded in the shared filter state, and
// otherwise hands the name back unchanged.
YHASH *crossrefG = nullptr;

namespace {

struct Filter {
  Tcl_Interp *interp = nullptr;
  std::string name;
  Tcl_Command token = nullptr;
  int failures = 0;  // filter calls that failed or answered nothing
};
Filter filterS;

constexpr int kQuietAfter = 10;

YHASH *table() {
  if (!crossrefG) crossrefG = Yhash_init(1000);
  return crossrefG;
}

// The words of a text split at blanks, tabs and line ends.
std::vector<std::string> words_of(const std::string &text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

void crossref_add_string(const char *name, const char *xref) {
  if (!name || !xref) return;
  YHASH *t = table();
  int found = 0;
  // Presence is judged by the flag, and the text is cloned only when it will be stored.
  _Yhash_find(t, name, &found);
  if (!found) Yhash_insert(t, name, Ystrclone(xref));
}

// Returns 1 after a removal and also when no table exists yet, 0 for a null or unknown name.
int crossref_delete_string(const char *name) {
  if (!crossrefG) return 1;
  if (!name) return 0;
  int found = 0;
  void *text = _Yhash_find(crossrefG, name, &found);
  if (!found) return 0;
  Yhash_delete(crossrefG, name);
  if (text) Ymalloc_free(text);
  return 1;
}

int read_crossref(const char *filename) {
  FILE *in = Yfile_open(filename, "r", YFILE_REPORT);
  if (!in) return 1;
  // Creates the table even if no line yields a pair.
  table();
  for (std::string line; Yfile_read_line(in, line);) {
    std::vector<std::string> words = words_of(line);
    // A line with one word, or three or more, is skipped silently.
    if (words.size() == 2) crossref_add_string(words[0].c_str(), words[1].c_str());
  }
  Yfile_close(in);
  Ymessage_print2(YMSG_PLAIN, "read_crossref", "%s read.\n", filename);
  return 0;
}

// The result may belong to the table, the interpreter or the caller; an interpreter result lasts
// only until its next evaluation, so copy it to keep it.
const char *crossref_string(const char *name, int *found) {
  *found = 0;
  if (!name) return nullptr;
  if (crossrefG) {
    int present = 0;
    void *text = _Yhash_find(crossrefG, name, &present);
    if (present) {
      *found = 1;
      return static_cast<const char *>(text);
    }
  }
  if (!filterS.token || !filterS.interp) return name;
  Tcl_Interp *interp = filterS.interp;
  // The procedure and the name as two words: a name is never substituted.
  Tcl_Obj *words[2] = {Tcl_NewStringObj(filterS.name.c_str(), -1), Tcl_NewStringObj(name, -1)};
  // New Tcl objects start with a count of zero, so the call needs references held around it.
  for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
  int code = Tcl_EvalObjv(interp, 2, words, TCL_EVAL_GLOBAL);
  for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
  const char *result = Tcl_GetStringResult(interp);
  if (code == TCL_OK && *result) {
    *found = 1;
    return result;
  }
  // Failures 1 to 10 may print; from the 11th on the name comes back silently.
  if (++filterS.failures > kQuietAfter) return name;
  if (*result) {
    // Printed before errorInfo is evaluated, because that evaluation replaces the interpreter's
    // result.
    Ymessage_print2(YMSG_WARNING, nullptr, "%s\n", result);
    if (Tcl_EvalEx(interp, "set errorInfo\n", -1, TCL_EVAL_GLOBAL) == TCL_OK && *Tcl_GetStringResult(interp))
      Ymessage_print2(YMSG_ERROR, nullptr, "stack trace:%s\n", Tcl_GetStringResult(interp));
  }
  return name;
}

int crossref_tcl_proc(Tcl_Interp *interp, const char *procedure) {
  Tcl_CmdInfo info;
  Tcl_Command token = procedure ? Tcl_FindCommand(interp, procedure, nullptr, 0) : nullptr;
  if (!token || !Tcl_GetCommandInfoFromToken(token, &info)) {
    Ymessage_print2(YMSG_ERROR, "crossref_tcl_proc", "You must define %s before you use it.\n",
                    procedure ? procedure : "");
    return 1;
  }
  // Reached only for an existing command, so a failed call leaves the earlier filter in place.
  filterS.interp = interp;
  filterS.name = procedure;
  filterS.token = token;
  return 0;
}

int crossref_tcl_substitute(int index, int count, const char **words) {
  // With index 1, a count of 3 leaves two words, taken as name and text; a count of 2 leaves one,
  // which must itself split into two.
  int left = count - index;
  if (left >= 2) {
    crossref_add_string(words[index], words[index + 1]);
    return 0;
  }
  if (left <= 0) {
    Ymessage_print2(YMSG_ERROR, "crossref_tcl_substitute", "Incorrect number of arguments.\n");
    return 1;
  }
  std::vector<std::string> parts = words_of(words[index]);
  if (parts.size() != 2) {
    Ymessage_print2(YMSG_ERROR, "crossref_tcl_substitute", "Invalid syntax:%s\n", words[index]);
    return 1;
  }
  table();
  crossref_add_string(parts[0].c_str(), parts[1].c_str());
  return 0;
}

int crossref_dump(Tcl_Interp *interp) {
  if (!crossrefG) return 0;
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  YHASHENTRY *cursor = nullptr;
  for (;;) {
    void *key = nullptr;
    void *text = Yhash_enumeratekRE(crossrefG, &key, &cursor);
    // The null key ends the walk, not a null text.
    if (!key) break;
    Tcl_Obj *pair[2] = {Tcl_NewStringObj(static_cast<const char *>(key), -1),
                        Tcl_NewStringObj(static_cast<const char *>(text), -1)};
    Tcl_ListObjAppendElement(interp, list, Tcl_NewListObj(2, pair));
  }
  // The interpreter takes its own reference to the list, so nothing is released here.
  Tcl_SetObjResult(interp, list);
  return 0;
}
