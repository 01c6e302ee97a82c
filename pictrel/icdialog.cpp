// Dialogs built by the installation's dialog scripts: FHdialog waits for
// the answer that the dialog's buttons give through icdialog.
#include <cstdlib>
#include <cstring>
#include <string>

#include "icinternal.h"
#include "ictk.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yrbtree.h"
#include "yfile.h"
#include "ystring.h"

namespace {

// Runs a modal dialog from a record whose entries mirror global Tcl variables. FHdialog files the
// record by name in a tree in the shared graphics state, evaluates the dialog's script, loads the
// variables and serves events until the answer is no longer 0. The script's side calls icdialog,
// which finds that same record by name, stores values and, on destroy, sets the answer that ends
// the wait. The caller's record must therefore stay alive until FHdialog returns.
int by_name(const void *a, const void *b) {
  return strcmp(static_cast<const ICdialogRecord *>(a)->name, static_cast<const ICdialogRecord *>(b)->name);
}

YRBTREE *dialogs(ICgraphicsState *s) {
  if (!s->dialog_tree) s->dialog_tree = Yrbtree_init(by_name);
  return static_cast<YRBTREE *>(s->dialog_tree);
}

// Sets every entry's variable that has a value.
void set_variables(Tcl_Interp *interp, ICdialogRecord *dialog) {
  for (ICdialogEntry *e = dialog->entries; e && e->name; e++) {
    // An empty value leaves the variable alone, so a default set by the script stays.
    if (!*e->value) continue;
    if (!Tcl_SetVar(interp, e->name, e->value, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
      Ymessage_print2(YMSG_ERROR, "FHdialog", "%s\n for command:set %s %s\n", Tcl_GetStringResult(interp), e->name,
                      e->value);
  }
}

// Cuts the text to size - 1 characters: with size 4, "abcd" is kept as "abc".
void store(ICdialogEntry *e, const char *value) {
  snprintf(e->value, static_cast<size_t>(e->size), "%s", value);
  e->changed = 1;
}

}  // namespace

ICdialogRecord *FHdialog(ICdialogRecord *dialog, const char *name, ICDIALOGCHANGE change) {
  ICgraphicsState *s = ICgraphicsState_get();
  const char *install = getenv("ICDIR");
  if (!install) {
    Ymessage_print(YMSG_ERROR, "ICinitGraphics", "Could not get ZORVEX environment variable.\n");
    Yprogram_exit(2);
  }
  // The first character is dropped: ".setup" gives <ICDIR>/tcl/setup.tcl.
  std::string script = std::string(install) + "/tcl/" + (name[0] ? name + 1 : name) + ".tcl";
  if (!YfileExists(script.c_str())) {
    Ymessage_print2(YMSG_ERROR, "ICinitGraphics", "Could not open script file:%s\n", script.c_str());
    Yprogram_exit(1);
  }
  dialog->name = name;
  // A record used before still holds its old answer, which would end the wait at once.
  dialog->answer = 0;
  dialog->change = change;
  // Filed before the script runs, so that icdialog calls made by the script find it.
  Yrbtree_insert(dialogs(s), dialog);
  Tcl_Interp *interp = s->interp;
  if (Tcl_EvalFile(interp, script.c_str()) != TCL_OK) {
    Ymessage_print2(YMSG_ERROR, "FHdialog", "Problem evaluating dialog:%s\n", script.c_str());
    Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", Tcl_GetStringResult(interp));
  }
  set_variables(interp, dialog);
  while (dialog->answer == 0) Tcl_DoOneEvent(TCL_ALL_EVENTS);
  // After a cancel the entries keep what single-entry calls have stored.
  return dialog->answer == 1 ? dialog : nullptr;
}

int icdialog(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "icdialog", "Internal command.  This deprecated routine is used to create some dialog boxes\n");
    return TCL_ERROR;
  }
  if (argc < 3) return TCL_OK;
  ICgraphicsState *s = ICgraphicsState_get();
  // by_name compares names alone, so the key needs no other field.
  ICdialogRecord key{argv[1], nullptr, 0, nullptr};
  auto *dialog = static_cast<ICdialogRecord *>(Yrbtree_search(dialogs(s), &key));
  if (!dialog) {
    Tk_transcript("ERROR[dialog]:can not find dialog:%s in dialog tree", argv[1]);
    return TCL_ERROR;
  }
  if (strcmp(argv[2], "destroy") == 0) {
    bool accepted = argc > 3 && strcmp(argv[3], "ACCEPT") == 0;
    if (accepted) {
      // Every entry: one that started empty may have been filled in.
      for (ICdialogEntry *e = dialog->entries; e && e->name; e++) {
        const char *value = Tcl_GetVar(interp, e->name, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
        if (!value) {
          Ymessage_print2(YMSG_ERROR, "FHdialog", "%s\n for command:set %s\n", Tcl_GetStringResult(interp), e->name);
          continue;
        }
        std::string trimmed = value;
        Ystrtrim(trimmed.data());
        // Ystrtrim works on the raw buffer and cannot change the string's own length, which the
        // comparison below uses.
        trimmed.resize(strlen(trimmed.c_str()));
        if (trimmed != e->value) store(e, trimmed.c_str());
      }
    }
    if (ICeval_words(interp, {"destroy", dialog->name}) != TCL_OK) {
      Ymessage_print(YMSG_ERROR, "FHdialog", "Problem destroying dialog.\n");
      Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", Tcl_GetStringResult(interp));
    }
    Yrbtree_deleteItem(dialogs(s), dialog, nullptr);
    Tcl_ResetResult(interp);
    // Answered last: the waiting FHdialog may return at once.
    dialog->answer = accepted ? 1 : -1;
    return TCL_OK;
  }
  int number = 1;
  for (ICdialogEntry *e = dialog->entries; argc > 3 && e && e->name; e++, number++) {
    if (strcmp(e->name, argv[2]) != 0) continue;
    store(e, argv[3]);
    // The change function gets the entry's position counted from 1; a nonzero answer has the
    // variables written again from the entries.
    if (dialog->change && dialog->change(dialog, number)) set_variables(interp, dialog);
    return TCL_OK;
  }
  // Reached for an unknown entry name or a missing value; the script still gets TCL_OK and goes
  // on.
  std::string words = "ERROR[dialog]:could not execute command:\n";
  for (int i = 0; i < argc; i++) words += std::string(" ") + argv[i];
  Tk_transcript("%s\n", words.c_str());
  return TCL_OK;
}
