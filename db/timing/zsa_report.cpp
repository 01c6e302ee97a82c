// Timing reports of the zero-slack engine: the report files (final form
// <design>.zsa, initial form <design>.zs0), path traces and the queries the
// translator's timing command turns into script results.
#include <algorithm>
#include <cmath>
#include <string>

#include "ictable.h"
#include "rules.h"
#include "structure.h"
#include "ydeck.h"
#include "yfile.h"
#include "ygraph.h"
#include "ymessage.h"
#include "yprinttable.h"
#include "zsa.h"

namespace {

// A pin without an instance is shown as unknown here and in pin_of, so the tables never receive a
// null name.
const char *inst_of(const YGPIN *p) { return p->inst ? p->inst->name : "unknown"; }
const char *pin_of(const YGPIN *p) { return p->inst && p->mpin ? p->mpin->name : "unknown"; }
// The range test keeps a net number such as 0 from indexing the net array and gives an empty name
// instead.
const char *net_of(const YGPIN *p) { return p->net >= 1 && p->net <= numnetsG ? netarrayG[p->net]->name : ""; }

// Seconds per engine time unit; an unset precision (negative) counts as 1,
// else every time would print with its sign turned.
double time_unit() { return Yscale_precisionG > 0 ? Yscale_precisionG : 1.0; }

std::string tunits(double t) {
  char buf[64];
  return SAtime_tunits(buf, t * time_unit());
}

std::string cunits(double c) {
  char buf[64];
  return SAtime_cunits(buf, c);
}

// A slew in resistance-time units, chosen like the time units.
std::string slew_units(double slew) {
  // Slews are stored normalised; the two factors bring them back to physical units before a unit
  // is chosen.
  const double t = slew * Yscale_norm_resG * Yscale_capG;
  if (t > 1e80) return "(inf)";
  if (t < -1e80) return "(ninf)";
  // The output precision decides the unit if it is set, else the general one. For a precision of
  // 1e-10 the second test holds, so 2.5e-9 prints as 2.5 ns/pF. If both are unset and negative,
  // the first test holds and picks ps/pF.
  const double p = Yscale_precision_outputG > 0 ? Yscale_precision_outputG : Yscale_precisionG;
  char buf[64];
  if (p <= 1e-12) return SAtime_units_text(buf, t / 1e-12, " ps/pF");
  if (p <= 1e-9) return SAtime_units_text(buf, t / 1e-9, " ns/pF");
  if (p <= 1e-6) return SAtime_units_text(buf, t / 1e-6, " us/pF");
  if (p <= 1e-3) return SAtime_units_text(buf, t / 1e-3, " ms/pF");
  return SAtime_units_text(buf, t, " sec/pF");
}

std::string length(double x) {
  char buf[64];
  return Yscale_out_string(buf, x, 0);
}

// Builds the letters explained at the top of the report. An input with negative slack reads *IN,
// and a node without any remark gets a single blank.
std::string notes(YGRAPHNODE *v) {
  ZSASTATE *s = zsa_stateG;
  ZSANODE *n = zsa_node(v);
  std::string out;
  if (s->user_arrival.count(n->pin)) out += 'A';
  if (s->user_required.count(n->pin)) out += 'R';
  if (v->nback == 0) out += 'I';
  if (v->nadj == 0) out += 'O';
  double slack = std::min(n->rise_slack, n->fall_slack);
  // This tolerance is ten times wider than that of zsa_node_slack. With times above 1, a slack of
  // -0.005 makes the graph infeasible but puts no N on the node.
  if (std::fabs(slack) < zsa_node_tolerance(n, 0.01)) slack = 0;
  const int net = n->pin->net;
  // A negative budget on the net marks the pin as well, even if its own slack is fine.
  const bool negative_budget = net >= 1 && net <= s->nets && s->budget[static_cast<size_t>(net)] < 0;
  if (negative_budget || slack < 0) out += 'N';
  return out.empty() ? " " : "*" + out;
}

void node_table(FILE *fp) {
  ZSASTATE *s = zsa_stateG;
  YPRINTTABLE *t = Yprint_table_init();
  Yprint_table_column_space(t, 2);
  const char *titles[] = {"Node", "Instance", "Pin", "Net", "Arrival", "Required", "Slack", "Notes"};
  for (int k = 0; k < 8; ++k) Yprint_table_add_field(t, titles[k], k == 0 ? YPRINT_RIGHT : YPRINT_LEFT, k);
  // The rows follow the topological order, so a node appears after those that feed it.
  for (YGRAPHNODE **pv = s->order; pv && *pv; ++pv) {
    ZSANODE *n = zsa_node(*pv);
    const ZSATIMES &x = *n->times;
    Yprint_new_record(t);
    Yprint_table_data(t, 0, std::to_string((*pv)->number).c_str());
    Yprint_table_data(t, 1, inst_of(n->pin));
    Yprint_table_data(t, 2, pin_of(n->pin));
    Yprint_table_data(t, 3, net_of(n->pin));
    // Arrival, required time and slack each show their worse edge, so the columns need not add up.
    // Rise 3 of 8 and fall 5 of 9 print arrival 5, required 8 and slack 4, not 3.
    Yprint_table_data(t, 4, tunits(std::max(x.arr_rise, x.arr_fall)).c_str());
    Yprint_table_data(t, 5, tunits(std::min(x.req_rise, x.req_fall)).c_str());
    Yprint_table_data(t, 6, tunits(std::min(n->rise_slack, n->fall_slack)).c_str());
    Yprint_table_data(t, 7, notes(*pv).c_str());
  }
  Yprint_table(t, fp);
  Yprint_table_free(t);
}

// Prints two rows, one for each output edge, for each timed input of a real driver. The slews and
// delays are those left by the last forward pass.
void gate_table(FILE *fp) {
  ZSASTATE *s = zsa_stateG;
  YPRINTTABLE *t = Yprint_table_init();
  Yprint_table_column_space(t, 2);
  const char *titles[] = {"Inst", "Model", "PinIn", "PinOut", "Net", "Edge", "SlewIn",
                          "SlewOut", "Delay", "Arrival", "Required", "Slack", "Cap"};
  for (int k = 0; k < 13; ++k) Yprint_table_add_field(t, titles[k], YPRINT_LEFT, k);
  for (int i = 1; i <= s->graph->num_nodes; ++i) {
    YGRAPHNODE *v = s->graph->nodes[i];
    ZSANODE *out = zsa_node(v);
    if (!zsa_real_driver(out->pin)) continue;
    for (int j = 1; j <= v->nback; ++j) {
      YGRAPHEDGE *e = v->back[j];
      ZSANODE *in = zsa_node(e->node1);
      // An edge from another instance is a net edge and has no gate delay to show.
      if (in->pin->inst != out->pin->inst || !in->pin->mpin) continue;
      const YDELAY *arc = in->pin->mpin->delays;
      while (arc && arc->to != out->pin->mpin) arc = arc->next;
      // The first arc to the output pin decides the edge labels; a pair without an arc gets no
      // rows.
      if (!arc) continue;
      const auto *ed = static_cast<const ZSAEDGE *>(e->data);
      const bool crossing = arc->unate == 2 || arc->unate == 3;
      const ZSATIMES &a = *in->times, &b = *out->times;
      const double cap = zsa_net_cap(out->pin->net) * Yscale_norm_capG;
      for (int fall = 0; fall < 2; ++fall) {
        // On a crossing arc the rising output belongs to a falling input, so that row is labelled
        // f->r and shows the fall slew of the input. Arcs of unknown direction print u.
        const char *edge = arc->unate == 1 ? (fall ? "f->f" : "r->r") : crossing ? (fall ? "r->f" : "f->r") : "u";
        // The input edge that makes this output edge.
        const bool in_fall = crossing ? !fall : fall;
        Yprint_new_record(t);
        Yprint_table_data(t, 0, out->pin->inst->name);
        Yprint_table_data(t, 1, out->pin->inst->model ? out->pin->inst->model->name : "");
        Yprint_table_data(t, 2, in->pin->mpin->name);
        Yprint_table_data(t, 3, out->pin->mpin->name);
        Yprint_table_data(t, 4, net_of(out->pin));
        Yprint_table_data(t, 5, edge);
        Yprint_table_data(t, 6, slew_units(in_fall ? a.fall_slew : a.rise_slew).c_str());
        Yprint_table_data(t, 7, slew_units(fall ? b.fall_slew : b.rise_slew).c_str());
        Yprint_table_data(t, 8, tunits(fall ? ed->fall : ed->rise).c_str());
        const double arr = fall ? b.arr_fall : b.arr_rise, req = fall ? b.req_fall : b.req_rise;
        Yprint_table_data(t, 9, tunits(arr).c_str());
        Yprint_table_data(t, 10, tunits(req).c_str());
        // The slack is the plain difference for this edge, without the rounding to zero that
        // zsa_node_slack applies.
        Yprint_table_data(t, 11, tunits(req - arr).c_str());
        Yprint_table_data(t, 12, cunits(cap).c_str());
      }
    }
  }
  Yprint_table(t, fp);
  Yprint_table_free(t);
}

// The largest res_lh on the net, or the design's maximum if the net has none. This is the rule
// zsa_net_load uses, so the printed R * C matches its delays.
double driver_resistance(int net) {
  double r = 0;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
    if (p->mpin)
      for (YPORT *port = p->mpin->ports; port; port = port->next) r = std::max<double>(r, port->res_lh);
  return r > 0 ? r : zsa_stateG->max_res;
}

void net_information(FILE *fp, bool initial) {
  ZSASTATE *s = zsa_stateG;
  fputs("\nNet information:\n", fp);
  fputs("                 Time                                                   Length\n", fp);
  fputs("-----------------------------------------------------------------------------------\n", fp);
  for (int n = 1; n <= s->nets; ++n) {
    const size_t k = static_cast<size_t>(n);
    const SANETTIME *nt = SAtime_net_time(n);
    // The time labels stand for wire delay, budget and their sum, in this order; the sum is what
    // zsa_net_delay adds to an arrival.
    fprintf(fp, "net:%5d wiring:%s slack:%s adjust:%s    feasible:%s upper bound:%s name:%s\n", n,
            tunits(s->wire_delay[k]).c_str(), tunits(s->budget[k]).c_str(),
            tunits(s->wire_delay[k] + s->budget[k]).c_str(), length(s->feasible[k]).c_str(),
            length(s->length_budget[k]).c_str(), netarrayG[n]->name);
    fprintf(fp, "  wiring budget: halfx:%s halfy:%s\n", length(nt ? nt->xlen : 0).c_str(),
            length(nt ? nt->ylen : 0).c_str());
    // The wire capacitance comes from the array last given to zsa_timing_analysis and counts as 0
    // without one.
    const double cx = s->extra ? s->extra[n] : 0, cg = SAtime_gate_cap(n);
    auto capacitance = [fp](const char *label, double c) {
      fprintf(fp, "\t\t\t%s:%4.2e F", label, c * Yscale_norm_capG);
      fprintf(fp, " %s\n", cunits(c * Yscale_norm_capG).c_str());
    };
    // The initial report is about zero wire length, so it leaves out the wire capacitance and the
    // total, which would only repeat the gate part.
    if (!initial) capacitance("Cparasitic = Cx + Cy       ", cx);
    capacitance("Cg                         ", cg);
    if (!initial) capacitance("C = Cx + Cy + Cg           ", cx + cg);
    const double r = driver_resistance(n);
    fprintf(fp, "\t\t\tdriver resistance          :%4.2e", r * Yscale_norm_resG);
    fprintf(fp, "   (%.2f kohms)\n", r * Yscale_norm_resG / 1000);
    // With r 2, cg 3 and cx 1 the initial form shows 2 * 3 = 6 and the final form 2 * 4 = 8, both
    // then scaled to seconds.
    const double time = r * (initial ? cg : cg + cx) * time_unit();
    char buf[64];
    fprintf(fp, "\t\t\ttime = R * C               :%4.2e   %s\n\n", time, SAtime_tunits(buf, time));
  }
}

// Arrival and required time are those of the rising edge, but the slack is the worse of both
// edges, so it can be smaller than their difference.
void trace_line(FILE *fp, YGRAPHNODE *v) {
  ZSANODE *n = zsa_node(v);
  fprintf(fp, "node:%5d net:%5d arrival:%s required:%s slack:%s pin:%s model:%s %s\n", v->number, n->pin->net,
          tunits(n->times->arr_rise).c_str(), tunits(n->times->req_rise).c_str(),
          tunits(std::min(n->rise_slack, n->fall_slack)).c_str(), inst_of(n->pin), pin_of(n->pin),
          notes(v).c_str());
}

// A path, then the arrival trace back from its first node.
void print_path(FILE *fp, const std::vector<YGRAPHNODE *> &path, int infeasible) {
  fputs(infeasible ? "\nAn offending path with negative slack:\n" : "\nThe minimum slack path:\n", fp);
  fputs("----------------------------------------\n", fp);
  for (YGRAPHNODE *v : path) trace_line(fp, v);
  fputs("Trace of arrival time:\n", fp);
  std::vector<YGRAPHNODE *> trace;
  for (YGRAPHNODE *v = path.empty() ? nullptr : path.front(); v;) {
    trace.push_back(v);
    YGRAPHNODE *best = nullptr;
    for (int j = 1; j <= v->nback; ++j) {
      YGRAPHNODE *u = v->back[j]->node1;
      if (zsa_node(u)->excluded) continue;
      // Among the predecessors the one with the least slack is followed, and the first of equals
      // is kept.
      if (!best || zsa_node_slack(zsa_node(u)) < zsa_node_slack(zsa_node(best))) best = u;
    }
    v = best;
  }
  // The trace was collected from the path back to a source, so it is printed in reverse to read in
  // signal direction.
  for (auto it = trace.rbegin(); it != trace.rend(); ++it) trace_line(fp, *it);
}

// The next node of a path of slack s, whose start node gives the size of
// the tolerances.
bool follow(YGRAPHNODE *from, bool forward, int flagged, double s, const ZSANODE *start, YGRAPHNODE *&next) {
  YGRAPHNODE *best = nullptr;
  double best_d = 0;
  const int count = forward ? from->nadj : from->nback;
  for (int j = 1; j <= count; ++j) {
    YGRAPHNODE *w = forward ? from->adj[j]->node2 : from->back[j]->node1;
    ZSANODE *n = zsa_node(w);
    if (n->excluded || (flagged && !n->heapflag)) continue;
    const double d = zsa_node_slack(n) - s;
    // A neighbour of practically the same slack is taken at once, without looking at the rest.
    if (std::fabs(d) <= zsa_node_tolerance(start, 0.00001)) {
      next = w;
      return true;
    }
    if (!best || d < best_d) {
      best = w;
      best_d = d;
    }
  }
  // Otherwise the least slack is accepted if it is at most slightly larger. With s = -1 and times
  // above 1, a neighbour at -0.9995 is taken and one at -0.9 ends the path; a lower slack such as
  // -3 is also followed.
  if (best && best_d <= zsa_node_tolerance(start, 0.001)) {
    next = best;
    return true;
  }
  return false;
}

// Opens <design>.<extension>; a design without a name has no report file
// (it would be the hidden file .<extension>).
FILE *open_report(const char *extension, const char *mode) {
  if (!*zsa_design()) {
    Ymessage_print2(YMSG_ERROR, "zsa_report", "The design has no name: timing report .%s not written.\n", extension);
    return nullptr;
  }
  return Yfile_open((std::string(zsa_design()) + "." + extension).c_str(), mode, YFILE_REPORT);
}

// Uses the slacks as they stand and computes nothing, unlike zsa_slack_heap, so it leaves the heap
// and its flags untouched.
YGRAPHNODE *least_node() {
  ZSASTATE *s = zsa_stateG;
  YGRAPHNODE *least = nullptr;
  for (int i = 1; i <= s->graph->num_nodes; ++i) {
    YGRAPHNODE *v = s->graph->nodes[i];
    if (zsa_node(v)->excluded) continue;
    if (!least || zsa_node_slack(zsa_node(v)) < zsa_node_slack(zsa_node(least))) least = v;
  }
  return least;
}

// Re-times corner 1; answers the node of least slack.
YGRAPHNODE *retime(int extras) {
  zsa_time_init(1, 0, 1);
  zsa_loads(1, extras);
  zsa_forward();
  zsa_backward();
  return zsa_slack_heap(1);
}

}  // namespace

// Extends the node to a whole path of about equal slack, first towards the outputs and then
// towards the inputs. The slacks must have been computed before.
std::vector<YGRAPHNODE *> zsa_slack_path(YGRAPHNODE *node, int flagged) {
  std::vector<YGRAPHNODE *> path{node};
  const ZSANODE *start = zsa_node(node);
  const double s = zsa_node_slack(start);
  // The node count bounds the length, so the walk ends whatever the slacks are.
  for (YGRAPHNODE *v = node, *next; follow(v, true, flagged, s, start, next) && path.size() <= static_cast<size_t>(zsa_stateG->graph->num_nodes); v = next)
    path.push_back(next);
  std::vector<YGRAPHNODE *> before;
  for (YGRAPHNODE *v = node, *next; follow(v, false, flagged, s, start, next) && before.size() <= static_cast<size_t>(zsa_stateG->graph->num_nodes); v = next)
    before.push_back(next);
  // The second walk collected its nodes going away from the start, so they are put in front in
  // reverse.
  path.insert(path.begin(), before.rbegin(), before.rend());
  return path;
}

void zsa_write_report(int initial, int infeasible) {
  ZSASTATE *s = zsa_stateG;
  if (!s) return;
  // The file is written anew each time. A path trace must therefore come after the report, or it
  // would be lost.
  FILE *fp = open_report(initial ? "zs0" : "zsa", "w");
  if (!fp) return;
  fprintf(fp, "\nThis is the derived timing graph for circuit:%s.\n", zsa_design());
  if (initial) {
    fputs("This is the initial unsolved timing graph and does not \n", fp);
    fputs("include wiring delays.  It is meant as a debug tool.  See\n", fp);
    fprintf(fp, "the '%s.zsa' file for the optimized results.\n\n", zsa_design());
  }
  fputs("Notes: Pins where the user specified the arrival time\n", fp);
  fputs("       are denoted by *A.\n", fp);
  fputs("       Pins where the user specified the required time\n", fp);
  fputs("       are denoted by *R.\n", fp);
  fputs("       Input pins of the graph are denoted by *I.\n", fp);
  fputs("       Output pins of the graph are denoted by *O.\n", fp);
  fputs("       Pins which have negative slacks are denoted by *N.\n\n", fp);
  // The closing hint in this block relies on the caller appending a path with zsa_path_trace.
  if (infeasible) {
    fputs("\nERROR:This timing graph is infeasible.\n", fp);
    fputs(initial ? "The timing graph has negative slack even with all wire lengths = 0.\n"
                  : "The timing graph has negative slack or timing paths which are not satisfied.\n",
          fp);
    fputs("Please see the end of this file for an example path.\n\n", fp);
  }
  fputs(" TIMING GRAPH\n", fp);
  fputs("--------------\n", fp);
  node_table(fp);
  fputs("\nGate Delay information:\n", fp);
  gate_table(fp);
  net_information(fp, initial != 0);
  Yfile_close(fp);
}

// A given stream is used as it is and left open for its owner; without one, the report file is
// opened for appending and closed again.
void zsa_path_trace(YGRAPHNODE *start, int infeasible, const char *extension, FILE *stream) {
  if (!zsa_stateG || !start) return;
  FILE *fp = stream;
  if (!fp && !(fp = open_report(extension, "a"))) return;
  print_path(fp, zsa_slack_path(start, 0), infeasible);
  if (!stream) Yfile_close(fp);
}

// Times the design with its wires and reports it. If that fails, a second run without wire
// capacitance shows whether the wires are to blame, and its result goes to the .zs0 file.
void zsa_report() {
  if (!zsa_stateG) return;
  YGRAPHNODE *least = retime(1);
  const bool infeasible = least && zsa_node_slack(zsa_node(least)) < 0;
  if (infeasible) {
    Ymessage_print2(YMSG_WARNING, "zsa_report", "Overconstrainted timing.  Checking feasiblity with 0 length wires.\n");
    Ymessage_print2(YMSG_WARNING, nullptr, "Additional ZSA timimg graph will be dumped:%s.%s\n\n", zsa_design(), "zs0");
  }
  zsa_write_report(0, infeasible);
  // The path is also written when the timing is met; it then shows the minimum slack.
  zsa_path_trace(least, infeasible, "zsa", nullptr);
  if (!infeasible) return;
  // This overwrites the times and loads of the first run, so after an infeasible report the state
  // holds the values for zero wire length.
  least = retime(0);
  const bool still = least && zsa_node_slack(zsa_node(least)) < 0;
  if (still) {
    Ymessage_print2(YMSG_WARNING, "zsa_report", "Overconstrainted timing.  The timing is not feasible even\n");
    Ymessage_print2(YMSG_WARNING, nullptr, "with 0 length wires.\n");
  }
  zsa_write_report(1, still);
  zsa_path_trace(least, still, "zs0", nullptr);
}

// Writes the present state without timing it again; flag chooses the initial form.
void zsa_timing_dump(int flag) {
  if (!zsa_stateG) return;
  YGRAPHNODE *least = least_node();
  zsa_write_report(flag != 0, least && zsa_node_slack(zsa_node(least)) < 0);
}

// ---------------------------------------------------------------- queries

YGRAPH_MLONGEST *zsa_trace_timing_path(YGRAPH *graph, YGPIN *from, YGPIN *to, int k) {
  YGRAPHNODE *a = SAtime_pin_node(graph, from), *b = SAtime_pin_node(graph, to);
  if (!a || !b) return nullptr;
  // The search from a is run first because its colours tell whether b can be reached. A colour
  // other than 2 answers null before any path is enumerated.
  Ygraph_dijkstra(graph, a);
  if (b->color != 2) return nullptr;
  int count = 0;
  // The result belongs to the caller, who releases it with Ygraph_MLongestFree as zsa_timing_trace
  // does.
  return Ygraph_MLongestPath(graph, &count, a, b, k, 0);
}

void zsa_timing_trace(YGPIN *from, YGPIN *to, FILE *stream) {
  if (!zsa_stateG) return;
  YGRAPH_MLONGEST *result = zsa_trace_timing_path(zsa_stateG->graph, from, to, 1);
  if (!result) return;
  std::vector<YGRAPHNODE *> path;
  // The paths are counted from 1, and the cards of the deck run from the start pin's end at the
  // top downwards.
  if (result->count >= 1)
    for (YCARD *c = result->paths[1]->top; c != Ydeck_sentinel(); c = c->down)
      path.push_back(static_cast<YGRAPHNODE *>(c->data));
  // The path was picked by length and not by slack, yet it is printed under the heading for the
  // minimum slack path.
  print_path(stream ? stream : stdout, path, 0);
  Ygraph_MLongestFree(result, 1);
}

namespace {
// A pin missing from the graph is reported in the name of the calling routine; a null pin gives
// null without a message.
YGRAPHNODE *query_node(YGRAPH *graph, YGPIN *pin, const char *routine) {
  YGRAPHNODE *v = SAtime_pin_node(graph, pin);
  if (!v && pin)
    Ymessage_print2(YMSG_ERROR, routine, "Couldn't find pin:(%s %s) in timing graph.\n", pin->inst ? pin->inst->name : "",
                    pin->mpin ? pin->mpin->name : "");
  return v;
}
}  // namespace

// Answers 1 and leaves the outputs unwritten if the pin has no node. The values belong to the
// corner of the last zsa_time_init.
int zsa_node_info(YGRAPH *graph, YGPIN *pin, double *arr_rise, double *rise_slew, double *arr_fall,
                  double *fall_slew) {
  YGRAPHNODE *v = query_node(graph, pin, "zsa_node_info");
  if (!v) return 1;
  const ZSATIMES &t = *zsa_node(v)->times;
  *arr_rise = t.arr_rise;
  *rise_slew = t.rise_slew;
  *arr_fall = t.arr_fall;
  *fall_slew = t.fall_slew;
  return 0;
}

// The four slews stay at 1.0 if the pin is unknown or no edge comes from the given pin, so the
// caller cannot tell these cases from real values of 1.
void zsa_node_slew(YGRAPH *graph, YGPIN *from, YGPIN *pin, double *in_rise, double *in_fall, double *out_rise,
                   double *out_fall) {
  *in_rise = *in_fall = *out_rise = *out_fall = 1.0;
  YGRAPHNODE *v = query_node(graph, pin, "zsa_node_slew");
  if (!v) return;
  for (int j = 1; j <= v->nback; ++j) {
    ZSANODE *u = zsa_node(v->back[j]->node1);
    if (u->pin != from) continue;
    *in_rise = u->times->rise_slew;
    *in_fall = u->times->fall_slew;
    *out_rise = zsa_node(v)->times->rise_slew;
    *out_fall = zsa_node(v)->times->fall_slew;
    return;
  }
}

YGPIN *zsa_node_pin(YGRAPHNODE *node) { return node ? zsa_node(node)->pin : nullptr; }

double zsa_edge_time(YGPIN *pin) {
  YGRAPHNODE *v = zsa_pin_node(pin);
  // Without a node, or without incoming edges, the answer is 0.
  if (!v) return 0;
  double value = 0;
  const ZSATIMES &t = *zsa_node(v)->times;
  for (int j = 1; j <= v->nback; ++j) {
    const ZSATIMES &u = *zsa_node(v->back[j]->node1)->times;
    // The larger of the rise and fall differences counts: arrivals 5 and 6 behind arrivals 3 and 5
    // differ by 2 and 1, which gives 2.
    value = std::max(t.arr_rise - u.arr_rise, t.arr_fall - u.arr_fall);
  }
  return value;
}

// Times the path alone, starting from the values its first node has. The results are written into
// the nodes themselves, so the arrivals and slews of the last analysis are lost along the path
// until the next one.
void zsa_calc_path_time(const std::vector<YGRAPHNODE *> &path, ZSATIMES *out) {
  if (!zsa_stateG || path.empty()) return;
  for (size_t i = 1; i < path.size(); ++i) {
    ZSANODE *u = zsa_node(path[i - 1]), *v = zsa_node(path[i]);
    ZSATIMES &a = *u->times, &b = *v->times;
    if (u->pin->inst && u->pin->inst == v->pin->inst) {
      for (YDELAY *arc = u->pin->mpin->delays; arc; arc = arc->next) {
        if (arc->to != v->pin->mpin || !zsa_delay_arc(arc)) continue;
        float rs, fs, rd, fd;
        ICtable_gate_delay(arc, zsa_net_cap(v->pin->net), a.rise_slew, a.fall_slew, &rs, &fs, &rd, &fd);
        const bool crossing = arc->unate == 2 || arc->unate == 3;
        // This is a plain assignment and not a maximum as in receive, since side inputs must not
        // influence the time of the path.
        b.arr_rise = (crossing ? a.arr_fall : a.arr_rise) + rd;
        b.arr_fall = (crossing ? a.arr_rise : a.arr_fall) + fd;
        b.rise_slew = rs;
        b.fall_slew = fs;
      }
    } else {
      // Between instances the delay of the net is added if a real driver feeds it, as in
      // zsa_forward, and the slews pass unchanged.
      const double d = zsa_real_driver(u->pin) ? zsa_net_delay(u->pin->net) : 0;
      b.arr_rise = a.arr_rise + d;
      b.arr_fall = a.arr_fall + d;
      b.rise_slew = a.rise_slew;
      b.fall_slew = a.fall_slew;
    }
  }
  *out = *zsa_node(path.back())->times;
}
