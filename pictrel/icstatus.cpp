// The status and pause buttons, the menu actions, the memory-usage display
// and the answer to an abort request.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "icinternal.h"
#include "ictk.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

namespace {

// Shows the program's state on buttons and turns menu words back into that state. icmenu stores
// the interrupt flag and then calls ICset_pause and ICset_status, which pick a row from a table of
// looks and configure the widget with it. The memory display is driven from the allocator's hook
// instead. An interrupt takes a third path: the signal handler only marks a Tcl handler, the event
// loop later polls for it, and ICabort_graphics is registered to answer whether the window closes.
int statusG = 0;  // the current status: 0 idle, 1 busy, 2 running
int memory_busyG = 0;  // the memory display is being redrawn
// The text last shown; a change in use that leaves it the same causes no redraw.
std::string memory_textG;

struct ButtonLook {
  const char *text, *background, *foreground, *active, *command;
};
// Indexed by the two low bits of a status, so all four rows must exist. The null fields are not
// read for this button.
const ButtonLook status_looksG[] = {
    {"Idle", "#00ff00", "#000000", nullptr, nullptr},
    {"Busy", "#ff0000", "#ffffff", nullptr, nullptr},
    {"Running", "#ff0000", "#ffffff", nullptr, nullptr},
    {"Running", "#ff0000", "#ffffff", nullptr, nullptr},
};
// Each row names what a press will do next and carries the command for it, so a paused program
// shows "Continue".
const ButtonLook pause_looksG[] = {
    {"Pause", "#ffa600", "#ffffff", "#ffa600", "icmenu pause"},
    {"Continue", "#00ff00", "#000000", "#00ff00", "icmenu continue-program"},
    {"Ignored", "#ff0000", "#ffffff", "#ff0000", ""},
    {"Finishing", "#ffa600", "#ffffff", "#ffa600", "icmenu pause"},
};

// Shows "LCmd:<text>" on the last-command label.
int show_label(ICgraphicsState *s, Tcl_Interp *interp, const char *text) {
  // Having no label counts as success, so scripts run the same without one.
  if (!s->buttonr_widget) return TCL_OK;
  std::string label = std::string("LCmd:") + text;
  if (ICeval_words(interp, {s->buttonr_widget, "configure", "-text", label.c_str()}) == TCL_OK) return TCL_OK;
  Ymessage_print2(YMSG_ERROR, "icmenu_func", "%s\n", Tcl_GetStringResult(interp));
  return TCL_ERROR;
}

void usage_changed(long, long in_use) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->display_open) return;
  char units[32];
  ICmemory_text(in_use, units);
  std::string text = std::string("Memory usage:") + units;
  auto *button = static_cast<const char *>(s->memory_button);
  // Drawing the button can itself allocate memory and come back here; the flag stops that second
  // round.
  if (button && !memory_busyG && memory_textG != text) {
    memory_busyG = 1;
    memory_textG = text;
    char field[40];
    snprintf(field, sizeof field, "%19s", text.c_str());
    Tk_DisplayButtonText(s->interp, button, field);
    Tk_DisplayButton(s->interp, button);
    memory_busyG = 0;
  }
  // Memory can change far from any event loop, so the requests are sent off at once.
  XFlush(s->display);
}

// The exit question: the installation's exit script answers "Continue",
// "ExitAll" or anything else.
std::string ask_exit(ICgraphicsState *s) {
  std::string script = std::string(s->install_dir ? s->install_dir : "") + "/tcl/common/exit.tcl";
  // A script that is missing or fails gives an empty answer, which the callers treat as leave to
  // close.
  if (!s->interp || Tcl_EvalFile(s->interp, script.c_str()) != TCL_OK) return "";
  return Tcl_GetStringResult(s->interp);
}

// The graphics message hook goes first, so that no message is sent to a window that is closing.
void close_window() {
  Ymessage_func_delete_type(YMSGHOOK_GRAPHICS);
  ICcloseGraphics();
}

void ask_exit_when_idle(ClientData) {
  ICgraphicsState *s = ICgraphicsState_get();
  bool go_on = ask_exit(s) == "Continue";
  ICserviceEvents(TCL_DONT_WAIT);
  // Several abort requests may have queued this question while Tk was busy; one answer settles
  // them all.
  Tcl_CancelIdleCall(ask_exit_when_idle, nullptr);
  if (go_on) return;
  close_window();
  // ICabort_graphics answered 76 long before this runs, so the exit has to happen here.
  Yprogram_exit(0);
}

}  // namespace

// The buffer needs 32 bytes. Megabytes start at 10 of them: 10485759 bytes read "10239KB" and one
// more gives "  10MB". Fractions are cut off.
void ICmemory_text(long bytes, char *text) {
  bool mega = bytes >= 10L * (1L << 20);
  snprintf(text, 32, "%4ld%cB", mega ? bytes >> 20 : bytes >> 10, mega ? 'M' : 'K');
}

// With a status widget, -1 only asks for the stored status. Adding 4 shows a status without
// storing it: 6 displays "Running" while statusG keeps its value. Events are served after a
// successful change, so other callbacks may run inside this call.
int ICset_status(int value) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->status_widget) return value;
  if (value == -1) return statusG;
  int status = value & 3;
  if (!(value & 4)) statusG = s->saved_status = status;
  const ButtonLook &look = status_looksG[status];
  if (ICeval_words(s->interp, {s->status_widget, "configure", "-text", look.text, "-background", look.background,
                               "-foreground", look.foreground}) != TCL_OK)
    Ymessage_print2(YMSG_ERROR, "ICset_status", "%s\n", Tcl_GetStringResult(s->interp));
  else
    ICserviceEvents(TCL_DONT_WAIT);
  return status;
}

// A kind outside 1 to 3 gets the "Pause" look. Without a widget the kind itself comes back,
// otherwise 0.
int ICset_pause(int kind) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (!s->pause_widget) return kind;
  const ButtonLook &look = pause_looksG[kind >= 1 && kind <= 3 ? kind : 0];
  if (ICeval_words(s->interp, {s->pause_widget, "configure", "-text", look.text, "-background", look.background,
                               "-foreground", look.foreground, "-activeforeground", look.active, "-command",
                               look.command}) != TCL_OK)
    Ymessage_print2(YMSG_ERROR, "ICset_pause", "%s\n", Tcl_GetStringResult(s->interp));
  return 0;
}

// The client data points to an int that is cleared by any word starting with "continue"; it must
// stay valid as long as the command can be called.
int ICmenu_continue_cmd(ClientData wait_loop, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc >= 2 && strncmp(argv[1], "continue", 8) == 0) {
    *static_cast<int *>(wait_loop) = 0;
    Tk_transcript("%s", "\n# continue\n");
    ICset_pause(1);
    ICset_status(0);
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

void ICmenuEnable() { menu_input(1); }

void ICmenuDisable() { menu_input(0); }

int icmenu(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (ICis_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "icmenu", "Internal command to manipulate menus.\n");
    return TCL_ERROR;
  }
  if (argc < 2) return TCL_OK;
  ICgraphicsState *s = ICgraphicsState_get();
  std::string_view word = argv[1];
  // The prefix also takes "continue-program", the word the "Continue" look sends.
  if (word.substr(0, 8) == "continue") {
    Tcl_CmdInfo info;
    // Without an iccontinue command there is nothing to resume, and the press is ignored.
    if (!Tcl_GetCommandInfo(interp, "iccontinue", &info)) return TCL_OK;
    int code;
    ICexec_tcl("iccontinue graphics", &code);
    return code;
  }
  struct Action {
    const char *word;
    int interrupt, status, pause;
  };
  for (const Action &a : {Action{"pause", 1, 1, 1}, Action{"idle", 1, 0, 1}, Action{"running", 0, 2, 0}}) {
    if (word != a.word) continue;
    // Stored before the buttons change, because ICset_status serves events and their callbacks
    // should see the new value.
    s->interrupt = a.interrupt;
    Tk_transcript("\n# %s\n", a.word);
    ICset_pause(a.pause);
    ICset_status(a.status);
    return TCL_OK;
  }
  if (word == "iclastcmd" && argc > 2) return show_label(s, interp, argv[2]);
  if (word == "state" && argc > 2) {
    int on;
    if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
    menu_input(on);
  }
  // A word that is no action is shown on the label, so "icmenu abc" gives "LCmd:abc".
  return show_label(s, interp, argv[1]);
}

void initialize_mem_use() {
  ICgraphicsState *s = ICgraphicsState_get();
  if (Tcl_EvalEx(s->interp, "set icsymbolicNameG(icmemory)\n", -1, TCL_EVAL_GLOBAL) != TCL_OK) {
    Ymessage_print2(YMSG_ERROR, "initialize_mem_use", "%s\n", Tcl_GetStringResult(s->interp));
    Tcl_ResetResult(s->interp);
    return;
  }
  std::string name = Tcl_GetStringResult(s->interp);
  Tcl_ResetResult(s->interp);
  Tcl_CmdInfo info;
  // Tk makes a command for each widget, so a missing command means there is no such button and the
  // display stays off.
  if (ICsymbolic_none(name.c_str()) || !Tcl_GetCommandInfo(s->interp, name.c_str(), &info)) return;
  ICrelease(reinterpret_cast<char *&>(s->memory_button));
  s->memory_button = Ystrnclone(name.c_str(), static_cast<long>(name.size()));
  Ymalloc_info_func(usage_changed);
  char units[32], field[40];
  ICmemory_text(Ymalloc_use(), units);
  // Remembered here too, so the first hook call with the same amount draws nothing.
  memory_textG = std::string("Memory usage:") + units;
  snprintf(field, sizeof field, "%19s", memory_textG.c_str());
  if (ICeval_words(s->interp, {name.c_str(), "configure", "-text", field}) != TCL_OK)
    Ymessage_print2(YMSG_ERROR, "initialize_mem_use", "%s\n", Tcl_GetStringResult(s->interp));
  Tk_DisplayButton(s->interp, name.c_str());
}

// Code 75 may ask first; any other closes the window at once and answers 0. The answer 76 means
// the window stays for now, and 77 that "ExitAll" was chosen.
int ICabort_graphics(int code) {
  ICgraphicsState *s = ICgraphicsState_get();
  int result = 0;
  if (code == 75) {
    if (s->state_saved) return 76;
    if (Tk_XBusy(-1)) {
      // The question cannot be put while Tk is busy, so it waits for the idle loop.
      Tcl_DoWhenIdle(ask_exit_when_idle, nullptr);
      return 76;
    }
    std::string answer = ask_exit(s);
    if (answer == "Continue") {
      ICserviceEvents(TCL_DONT_WAIT);
      return 76;
    }
    if (answer == "ExitAll") result = 77;
  }
  close_window();
  return result;
}

namespace {

Tcl_AsyncHandler interrupt_asyncG = nullptr;

// The interrupt question is asked here, between Tcl's events, never inside
// the signal handler.
int ask_interrupt(ClientData, Tcl_Interp *, int code) {
  Ycleanup_poll();
  // Passing the code on keeps the outcome of the Tcl command that was interrupted.
  return code;
}

// Runs in the signal handler: only marks the asynchronous handler.
void wake_event_loop() {
  // Marking is one of the few Tcl calls allowed in a signal handler. The test covers a signal that
  // comes before the handler exists.
  if (interrupt_asyncG) Tcl_AsyncMark(interrupt_asyncG);
}

}  // namespace

// The Tcl handler is made before the notification is set, so a wake-up finds it. Calling this
// again makes no second one.
void ICinterrupt_watch() {
  if (!interrupt_asyncG) interrupt_asyncG = Tcl_AsyncCreate(ask_interrupt, nullptr);
  Ycleanup_graphics(ICabort_graphics);
  Ycleanup_interrupt_notify(wake_event_loop);
}
