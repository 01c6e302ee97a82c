// The walk: the current object, the arc chosen to leave it, the object
// entered, run when it must be; decision objects choose the next object
// by their program's output or by their modes.
#include <cstdio>

#include "run.h"
#include "pictrel.h"
#include "walk.h"
#include "window.h"
#include "yfile.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

namespace {

int currentS;                      // the object the walk stands on
const FlowEdge *last_decisionS;    // the arc last handed to a decision run

// The user's choice among the arcs.  Without a window there is nobody to
// ask, and the first arc is accepted as an empty answer would accept it.
FlowEdge *get_edge_from_user(std::vector<FlowEdge> &list) { return list.empty() ? nullptr : &list.front(); }

// The words of a force text: the text (its quotes only held it together
// in the flow file) with its "$" references put in, split at blanks.
std::vector<std::string> force_words(const std::string &text) {
  std::string copy = text;
  std::string line = resolve_name(Ystr_remove_dquotes(copy.data()));
  int count = 0;
  char **words = Ystrparser2(line.data(), " \t\n", nullptr, &count);
  return std::vector<std::string>(words, words + count);
}

// The arc leaving a program object: its only one, or the choice among them.
FlowEdge *leaving_arc(int object) {
  FlowObject &o = proGraphG[object];
  if (o.succ.empty()) return nullptr;
  if (o.succ.size() == 1) return &o.succ.front();
  return make_decision(object, 1);
}

// The window shows the object the walk stands on.
void show_current() {
  if (!graphicsG) return;
  graphics_set_object(currentS);
  draw_the_data(nullptr);
}

// Step into the object an arc leads to; false ends the walk.
bool enter(int object) {
  currentS = object;
  show_current();
  return object <= numobjectsG;
}

// A program object entered through the arc: run when it must; false when
// the walk must end.
void run_program(const FlowEdge &arc) {
  if (!check_dependencies(arc)) return;
  int status = executePgm(arc);
  if (!status) return;
  if (status == YEXIT_INTERRUPTED) Yprogram_exit(0);
  report_problem(arc);
  if (exit_on_errorG) {
    Ymessage_print2(YMSG_ERROR, nullptr, "Problems executing program:%s\n", proGraphG[arc.other].name.c_str());
    Yprogram_exit(status);
  }
}

// A decision object entered through the arc, and what its choice leads to,
// up to the next program object run; false when the walk ends.
bool run_decision(const FlowEdge *arc) {
  for (;;) {
    FlowObject &t = proGraphG[arc->other];
    if (t.kind != FLOW_DECISION) {
      run_program(*arc);
      return true;
    }
    int mode;
    if (check_dependencies(*arc)) {
      last_decisionS = arc;
      int unmatched;
      if (FlowEdge *chosen = executeDecision(*arc, &unmatched)) {
        if (!enter(chosen->other)) return false;
        arc = chosen;
        continue;
      }
      mode = t.on_failure;
    } else {
      mode = t.on_uptodate;
    }
    if (mode == FLOW_MODE_EXIT || mode == 0) return false;
    if (mode == FLOW_MODE_RESTART) {
      if (!last_decisionS) return false;
      arc = last_decisionS;
      currentS = arc->other;
      continue;
    }
    const FlowEdge *next = findEdge(t.number, mode, 1);
    if (!next) {
      Ymessage_print2(YMSG_ERROR, "auto_flow", "Object %d is not a successor of %s\n", mode, t.name.c_str());
      return false;
    }
    if (!enter(mode)) return false;
    arc = next;
  }
}

}  // namespace

void autoflow_set_object(int number) { currentS = number; }

FlowEdge *make_decision(int object, int direction) {
  auto &list = direction == 1 ? proGraphG[object].succ : proGraphG[object].pred;
  for (FlowEdge &e : list)
    if (!e.mark) {
      e.mark = 1;
      return &e;
    }
  return get_edge_from_user(list);
}

void report_problem(const FlowEdge &arc) {
  printf("Trouble executing %s", proGraphG[arc.other].name.c_str());
  fflush(stdout);
  problemsG = 1;
}

void exec_single_prog() {
  if (currentS < 0 || currentS > numobjectsG || currentS >= static_cast<int>(proGraphG.size())) return;
  FlowObject &o = proGraphG[currentS];
  if (o.kind == FLOW_DECISION || o.pred.empty()) return;
  show_current();
  const FlowEdge *in = o.pred.size() == 1 ? &o.pred.front() : get_edge_from_user(o.pred);
  const FlowEdge *arc = findEdge(in->other, currentS, 1);
  if (!arc) return;
  for (const FlowFile &f : arc->inputs) {
    std::string path = resolve_name(f.name);
    if (f.optional || YfileExists(path.c_str())) continue;
    Ymessage_print2(YMSG_ERROR, nullptr, "ERROR:input file %s does not exist", path.c_str());
    Ymessage_print(YMSG_PLAIN, nullptr, "\n");
    return;
  }
  // The force text is a command of the flow file: its words are run as a
  // program of their own, never handed to a shell.
  if (!arc->force.empty()) {
    std::vector<std::string> words = force_words(arc->force);
    if (!words.empty()) flow_system("FORCE", 0, words);
  }
  int status = executePgm(*arc);
  if (graphicsG) draw_the_data(nullptr);
  if (!status) return;
  report_problem(*arc);
  if (status == YEXIT_INTERRUPTED) Yprogram_exit(0);
}

void auto_flow() {
  currentS = 0;
  problemsG = 0;
  last_decisionS = nullptr;
  if (proGraphG.empty()) return;
  if (startG) {
    bool found = false;
    for (int i = 1; i <= numobjectsG && !found; i++)
      for (const FlowEdge &e : proGraphG[i].succ)
        if (e.other > 0 && e.other <= numobjectsG && proGraphG[e.other].name == startG) {
          currentS = i;
          found = true;
          break;
        }
    if (!found) Ymessage_print2(YMSG_ERROR, "auto_flow", "Could not find starting program %s\n", startG);
  }
  unmark_edges();
  while (autoflowG) {
    FlowObject &o = proGraphG[currentS];
    if (!last_programsG.empty() && last_programsG.count(o.name)) {
      Ymessage_print2(YMSG_PLAIN, "auto_flow", "Stop program criteria met after execution of %s\n", o.name.c_str());
      return;
    }
    FlowEdge *arc = leaving_arc(currentS);
    if (!arc || !enter(arc->other)) return;
    if (!run_decision(arc)) break;
    // The user asked for a pause.
    if (graphicsG && ICinterupt()) process_graphics();
  }
  if (graphicsG) draw_the_data(nullptr);
}
