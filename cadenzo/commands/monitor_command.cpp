// icread_log and the icmonitor<N> commands it makes.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "monitor.h"
#include "ymessage.h"

namespace {

// Turns a flow file and a design into a Monitor object that a Tcl script questions through a
// command of its own. log_func reads the file into the global graph, moves that graph into a new
// Monitor, puts the earlier graph back and registers monitor_cmd with the Monitor as client data.
// Tcl hands the Monitor to monitor_delete when the command goes away. The counter grows just
// before a command is named, so failed calls use no number and the first two monitors are
// icmonitor1 and icmonitor2.
int monitor_countS;

int monitor_usage() {
  Ymessage_print(YMSG_ERROR, "icmonitor", "Wrong # of args!\n");
  for (const char *line : {"icmonitor# readlog\n", "icmonitor# design - returns design name\n",
                           "icmonitor# design_dir - returns design directory\n",
                           "icmonitor# filter [out_of_date] - filters programs\n",
                           "icmonitor# flow - returns flow file\n",
                           "icmonitor# numobjects - returns # of objects in flow\n",
                           "icmonitor# pscmd - returns process status command\n",
                           "icmonitor# pscmd {string} - sets process status command\n"})
    Ymessage_print(YMSG_ERROR, nullptr, line);
  return TCL_ERROR;
}

void set_text(Tcl_Interp *interp, const std::string &text) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
}

int monitor_cmd(ClientData data, Tcl_Interp *interp, int argc, const char **argv) {
  auto *m = static_cast<Monitor *>(data);
  if (argc < 2 || argc > 3 || !strcmp(argv[1], "-help")) return monitor_usage();
  std::string sub = argv[1];
  // Clears what an earlier command left, so a subcommand that sets no result answers with an empty
  // one.
  Tcl_ResetResult(interp);
  if (sub == "design") {
    set_text(interp, m->design);
  } else if (sub == "design_dir") {
    set_text(interp, m->design_dir);
  } else if (sub == "filter") {
    monitor_filter(*m, argc == 3);
  } else if (sub == "flowdata") {
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    // Objects 1 to count are the named ones; start at 0 and the exit object at count + 1 stay out.
    // An empty graph has count 0 and gives an empty list.
    for (int i = 1; i <= m->count; i++)
      Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(m->graph[i].name.c_str(), -1));
    Tcl_SetObjResult(interp, list);
  } else if (sub == "flowfile") {
    set_text(interp, m->flow_file);
  } else if (sub == "readlog") {
    set_text(interp, monitor_read_log(*m) ? "1" : "0");
  } else if (sub == "report") {
    // A monitor without runs answers the two characters {}, which Tcl reads as a list holding one
    // empty element, not as an empty list.
    if (m->runs.empty()) {
      set_text(interp, "{}");
      return TCL_OK;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (MonitorRun *run : monitor_report(*m)) {
      // Scripts see these fields by position, so a new one belongs at the end, and the 8 in both
      // places must grow with it.
      Tcl_Obj *words[8] = {Tcl_NewStringObj(run->name().data(), static_cast<int>(run->name().size())), Tcl_NewStringObj(run->host->data(), static_cast<int>(run->host->size())),
                           Tcl_NewLongObj(run->pid),   Tcl_NewLongObj(run->start),
                           Tcl_NewLongObj(run->end),   Tcl_NewIntObj(run->errors),
                           Tcl_NewIntObj(run->warnings), Tcl_NewStringObj(run_state_name(run->state), -1)};
      Tcl_ListObjAppendElement(nullptr, list, Tcl_NewListObj(8, words));
    }
    Tcl_SetObjResult(interp, list);
  } else if (sub != "pscmd") {
    set_text(interp, "ERROR:[icmonitor]:Unknown command:" + sub);
    return TCL_ERROR;
  }
  return TCL_OK;
}

void monitor_delete(ClientData data) { delete static_cast<Monitor *>(data); }

}  // namespace

int log_func(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 4 || !strcmp(argv[1], "-help")) {
    Ymessage_print(YMSG_ERROR, "icread_log", "Wrong # of args!\n");
    Ymessage_print(YMSG_ERROR, nullptr, "icread_log design_directory design_name flow_file\n");
    Ymessage_print(YMSG_ERROR, nullptr, " This function reads a log file and returns log info\n");
    return TCL_ERROR;
  }
  FILE *flow = fopen(argv[3], "r");
  if (!flow) {
    // A file that can't be opened is answered with TCL_OK and a fixed word, so a script has to
    // compare the result instead of catching an error. TCL_STATIC fits because the literal
    // outlives the call.
    Tcl_SetResult(interp, const_cast<char *>("flow_open_error"), TCL_STATIC);
    return TCL_OK;
  }
  // The monitor takes the graph the flow file describes; the flow the
  // process walks stays as it was.
  std::vector<FlowObject> own = std::move(proGraphG);
  int own_count = numobjectsG;
  FlowBox own_boundary = boundaryG;
  // A file that does not parse still gives a monitor; one whose objects or
  // arcs are wrong is refused (its errors are reported).
  if (readobjects(flow, argv[3]) == 2) {
    proGraphG = std::move(own);
    numobjectsG = own_count;
    boundaryG = own_boundary;
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("ERROR[icread_log]: the objects or arcs of flow file %s are wrong", argv[3]));
    return TCL_ERROR;
  }
  auto *m = new Monitor;
  m->number = ++monitor_countS;
  m->design_dir = argv[1];
  m->design = argv[2];
  m->flow_file = argv[3];
  m->graph = std::move(proGraphG);
  // After a syntax error the graph is empty, and count must be 0 so that flowdata indexes nothing.
  m->count = m->graph.empty() ? 0 : numobjectsG;
  proGraphG = std::move(own);
  numobjectsG = own_count;
  boundaryG = own_boundary;
  std::string name = "icmonitor" + std::to_string(m->number);
  Tcl_CreateCommand(interp, name.c_str(), monitor_cmd, m, monitor_delete);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(name.c_str(), -1));
  return TCL_OK;
}
