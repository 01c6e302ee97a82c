// The program's command set: the database commands it shares with the
// other programs and the driver's own commands.
#include <tcl.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "driver.h"
#include "groute.h"
#include "quaddle.h"
#include "sapad.h"
#include "ymessage.h"

namespace {

// The first argument must be exactly -help. argv[0] holds the command's own name, hence the count
// of at least 2.
bool is_help(int argc, const char *argv[]) { return argc >= 2 && !std::strcmp(argv[1], "-help"); }

int icglobal_route_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (is_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "icglobal_route", "Help!\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", "icglobal_route");
    return TCL_ERROR;
  }
  // The number of iterations comes from the parameters alone.
  for (int i = 1; i < argc; i++)
    if (std::strncmp(argv[i], "-ite", 4)) {
      // Every word has to begin with -ite and is then accepted without being read. So -iterations
      // passes and changes nothing, while a separate value word such as 5 ends here.
      Ymessage_print2(YMSG_ERROR, "icglobal_route", "Unknown option:%s\n", argv[i]);
      return TCL_ERROR;
    }
  if (global_route_loop()) {
    // Nothing of the routing was written: the run must not look a success.
    exit_statusG = 1;
    // TCL_STATIC makes Tcl keep the pointer itself, which suits only text that lives as long as
    // the program, as a literal does.
    Tcl_SetResult(interp, const_cast<char *>("No global routing iteration was kept."), TCL_STATIC);
    return TCL_ERROR;
  }
  return TCL_OK;
}

int icdetail_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (is_help(argc, argv)) {
    Ymessage_print(YMSG_ERROR, "icdetail_route", "Help!\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "%s [-noglobroute]\n", "icdetail_route");
    return TCL_ERROR;
  }
  // Both switches are recognised by their first five characters, so -noglobroute sets no_global.
  // Nothing runs until all words have been accepted.
  bool no_global = false, no_exec = false;
  for (int i = 1; i < argc; i++) {
    if (!std::strncmp(argv[i], "-nogl", 5)) {
      no_global = true;
    } else if (!std::strncmp(argv[i], "-noex", 5)) {
      no_exec = true;
    } else {
      Ymessage_print2(YMSG_ERROR, "icdetail_route", "Unknown option:%s\n", argv[i]);
      return TCL_ERROR;
    }
  }
  if (!no_global) {
    detail_route();
  } else {
    // The switchbox bit is off for this one call. The whole word is put back afterwards, so any
    // other bit of umodeG changed during the call is reset too.
    int saved = umodeG;
    umodeG &= ~UMODE_GENERATE_SWITCHBOXES;
    output_switchboxes();
    umodeG = saved;
  }
  // A non-zero result counts as failure. The && keeps exec_detail_route from running at all when
  // no_exec is set.
  if (!no_exec && exec_detail_route()) return TCL_ERROR;
  return TCL_OK;
}

int icwait_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (argc >= 2 && !std::strcmp(argv[1], "-help")) {
    Ymessage_print(YMSG_ERROR, "icwait", "icwait - enter a wait loop for processing commands\n");
    Ymessage_print(YMSG_ERROR, "icwait",
                   "icwait always - enter a wait loop for processing commands whether graphics is open or not\n");
    Ymessage_print(YMSG_ERROR, nullptr,
                   "Note without the always option, the icwait command will be ignored in nongraphics mode\n");
    return TCL_ERROR;
  }
  // With graphics on, process_graphics takes the place of the loop and the argument does not
  // matter. Without graphics, a plain icwait returns at once with success.
  if (dographicsG) {
    process_graphics();
  } else if (argc == 2 && !std::strcmp(argv[1], "always")) {
    // The flag must be set before the loop first tests it. Tcl_DoOneEvent(0) sleeps until there is
    // an event to handle, so the loop ends only after some handler, such as one running
    // iccontinue, has cleared the flag.
    wait_loopG = 1;
    while (wait_loopG) Tcl_DoOneEvent(0);
  }
  return TCL_OK;
}

int iccontinue_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (argc == 2 && !std::strcmp(argv[1], "-help")) {
    Ymessage_print(YMSG_ERROR, "iccontinue", "Help:\n");
    Ymessage_print(YMSG_ERROR, nullptr, "iccontinue : exit a Tcl wait loop and continue program execution.\n");
    return TCL_ERROR;
  }
  // Seen by the loop in icwait_func once the current event is finished. With no loop running it
  // has no lasting effect, because icwait sets the flag again.
  wait_loopG = 0;
  return TCL_OK;
}

int ichelp_func(ClientData, Tcl_Interp *, int, const char *[]) {
  static const char *const kLines[] = {
      "The following commands are available in addition to\n",
      "the basic Tcl commands:\n",
      "   icadd_instance - add a new instance to design.\n",
      "   icwait - after executing do file, wait for user.\n",
      "   icinstance_model - model name of an instance.\n",
      "   icmodel_width - width of a given model in orient 0.\n",
      "   icplace_instance - place an instance in the design.\n",
      "   icremove_overlap - remove any overlap and update cells.\n",
      "   icrow_info - find information on a row.\n",
      "   icalign_right_edge - pad right edge to align rows.\n",
      "   icwrite_placement - output the current placement to a file.\n",
  };
  // Only the first line is printed with a routine name; the others get null.
  const char *routine = "help";
  for (const char *line : kLines) {
    Ymessage_print(YMSG_PLAIN, routine, line);
    routine = nullptr;
  }
  return TCL_OK;
}

int icrouter_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (is_help(argc, argv)) {
    Ymessage_print2(YMSG_ERROR, "icrouter", "%s verbose [on|off]\n", "icrouter");
    return TCL_ERROR;
  }
  if (argc >= 2 && !std::strcmp(argv[1], "verbose")) {
    if (argc == 3) {
      int on = 0;
      // On a word that is not a Tcl boolean the message is left in the interpreter and the mode
      // stays as it was.
      if (Tcl_GetBoolean(interp, argv[2], &on) != TCL_OK) return TCL_ERROR;
      umodeG = on ? (umodeG | UMODE_GROUTE_VERBOSE) : (umodeG & ~UMODE_GROUTE_VERBOSE);
    }
    // Setting and asking share this answer: the state after any change, as 1 or 0.
    Tcl_SetResult(interp, const_cast<char *>(umodeG & UMODE_GROUTE_VERBOSE ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
  }
  Ymessage_print2(YMSG_ERROR, "icrouter", "Unknown option:%s\n", argc >= 2 ? argv[1] : "");
  return TCL_OK;
}

// The words icnet hands to the program first; 2 for a word it does not
// take.
constexpr int kNotHandled = 2;
constexpr int kDoNotRoute = 0x10;  // of a net's flag word: the global router leaves it

// The word is judged before the net array is, so a word not taken here gives kNotHandled even
// while no nets exist.
int icnet_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2) {
    static const char *const kUsage[] = {
        "\nAddition Commands:\n",
        "icnet bbox <netname> : returns the bounding box for net.\n",
        "icnet halfperimeter <netname> : returns the half perimeter wire length for a net.\n",
        "icnet state <netname> [1|0]: returns/sets whether a net gets globally routed.\n",
        "icnet strlen : returns the length in characters of the longest net name.\n",
        "icnet strlen -basename - returns the length in characters of the longest net name with groupno.\n"};
    const char *routine = "icnet";
    for (const char *line : kUsage) {
      Ymessage_print3(YMSG_ERROR, routine, line);
      routine = nullptr;
    }
    return TCL_ERROR;
  }
  const char *word = Tcl_GetString(objv[1]);
  enum { STATE, STRINGLEN, GROUPNAMES } sub;
  if (!std::strcmp(word, "state"))
    sub = STATE;
  else if (!std::strcmp(word, "stringlen"))
    sub = STRINGLEN;
  else if (!std::strcmp(word, "groupnames_defined"))
    sub = GROUPNAMES;
  else
    return kNotHandled;
  if (!netarrayG) {
    Ymessage_print(YMSG_ERROR, "icnet", "No netarray information available.\n");
    return TCL_ERROR;
  }
  if (sub == GROUPNAMES) {
    // The test above has already passed, so the answer 1 says no more than that a net array
    // exists.
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(1));
    return TCL_OK;
  }
  if (sub == STRINGLEN) {
    // With a third word the names are measured up to their last ':'.
    size_t longest = 0;
    // Nets are numbered from 1 to numnetsG; with none, the answer is 0.
    for (int i = 1; i <= numnetsG; i++) {
      std::string_view name = netarrayG[i]->name;
      // Any third word selects this, whatever it says. The name clk:a:7 is cut to clk:a and counts
      // 5; a name without a colon counts in full.
      if (objc == 3 && name.rfind(':') != std::string_view::npos) name = name.substr(0, name.rfind(':'));
      longest = std::max(longest, name.size());
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(static_cast<int>(longest)));
    return TCL_OK;
  }
  // Net numbers start at 1, so 0 can stand for no net, be it a missing name or a 0 from the
  // parser.
  int net = objc >= 3 ? ICnet_tcl_parse(interp, objv[2], 1) : 0;
  if (!net) return TCL_ERROR;
  YNET *n = netarrayG[net];
  if (objc >= 4) {
    int routed = 0;
    if (Tcl_GetBooleanFromObj(interp, objv[3], &routed) != TCL_OK) return TCL_ERROR;
    // The bit has the opposite sense of the argument. Flags of 0x13 become 0x03 with 1 and stay
    // 0x13 with 0; the other bits are kept.
    n->flags = routed ? (n->flags & ~kDoNotRoute) : (n->flags | kDoNotRoute);
  }
  Tcl_SetObjResult(interp, Tcl_NewBooleanObj(!(n->flags & kDoNotRoute)));
  return TCL_OK;
}

int icplacepads_func(ClientData, Tcl_Interp *, int, const char *[]) {
  SApad_place(0);
  return TCL_OK;
}

}  // namespace

void register_commands(Tcl_Interp *interp) {
  // Tcl calls one kind of procedure with C strings and the other with Tcl_Obj values. Each kind
  // has its own create call, hence the two tables; a procedure in the wrong one would not compile.
  struct StringCommand {
    const char *name;
    Tcl_CmdProc *proc;
  };
  struct ObjectCommand {
    const char *name;
    Tcl_ObjCmdProc *proc;
  };
  static const ObjectCommand kObjects[] = {
      {"icfix_instance", ICinstfix_objfunc}, {"icfix_inst", ICinstfix_objfunc}, {"icfixinst", ICinstfix_objfunc},
      {"icinstance", ICinstance_objfunc},    {"icmessage", ICmessage_objfunc},  {"icmodel", ICmodel_objfunc},
      {"icnet", ICnet_objfunc},
  };
  static const StringCommand kStrings[] = {
      {"iccontinue", iccontinue_func},         {"icdetail", icdetail_func},   {"icglobal_route", icglobal_route_func},
      {"icglobal_router", icglobal_route_func}, {"ichelp", ichelp_func},       {"icplacepads", icplacepads_func},
      {"icrouter", icrouter_func},             {"icwait", icwait_func},
  };
  for (const ObjectCommand &c : kObjects) Tcl_CreateObjCommand(interp, c.name, c.proc, nullptr, nullptr);
  for (const StringCommand &c : kStrings) Tcl_CreateCommand(interp, c.name, c.proc, nullptr, nullptr);
  // Attaches icnet_extension to the procedure behind icnet, which is how the words state,
  // stringlen and groupnames_defined become part of that command.
  ICregister_extensionObj(interp, ICnet_objfunc, icnet_extension);
  register_row_commands(interp);
}
