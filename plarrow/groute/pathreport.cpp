// The timing constraint report of the best iteration: the parasitic model
// behind the wire delays, every path constraint with its length or delay
// and how far it lies outside its bounds, the skew-constrained nets, every
// net's spans, and the statistics.  A plain text for the designer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "ictable.h"
#include "model.h"
#include "satime.h"
#include "satime_graph.h"
#include "yfile.h"
#include "ymessage.h"
#include "yrules.h"
#include "yscale.h"
#include "ysystem.h"

namespace {

constexpr const char *kVersion = "d2.0.0edu40d";
constexpr const char *kHashes = "##########################################################\n";
// Indexed by a path's kind, so the order must follow the kind numbers; kind_name guards the range
// 0 to 9.
constexpr const char *kKindNames[] = {"Net Length Constraint",     "Rise Time Constraint",
                                      "Fall Time Constraint",      "Rise/Fall Time Constraint",
                                      "Matched Length Constraint", "Matched Time Constraint",
                                      "Pinpair Member Constraint", "Crosstalk Constraint",
                                      "Pinpair Constraint",        "Matched Pinpair Constraint"};

// How many timed paths get the long listing in one report; print_path compares its running count
// with it, so 0 turns the long listing off.
int detail_limitG = 10;

const char *kind_name(int kind) { return kind >= 0 && kind <= 9 ? kKindNames[kind] : "Unknown Constraint"; }
// Decides the numbering, the units and the statistics a path falls under: a kind that is not a
// length here is treated as a time by print_path and verdict.
bool length_kind(int kind) { return kind == SAPATH_LENGTH || kind == SAPATH_KEPT4; }
bool detailed_kind(int kind) {
  return kind == SAPATH_RISE || kind == SAPATH_FALL || kind == SAPATH_WORST || kind == SAPATH_CRITICAL;
}

// Texts of one line: each call has its own buffer.
struct Text {
  char b[128];
};
// Returned by value so that one fprintf can take several. The buffer lives only to the end of the
// calling statement, so a pointer to its b must not be kept.
Text user(double v) {
  Text t;
  Yscale_out_string(t.b, v, 0);
  return t;
}
// A time or a capacitance in internal units, in the timing code's units.
Text tunits(double v) {
  Text t;
  SAtime_tunits(t.b, v * Yscale_precisionG);
  return t;
}
Text cunits(double v) {
  Text t;
  SAtime_cunits(t.b, v * Yscale_norm_capG);
  return t;
}

double xspan(int n) { return pnet(n)->width[0]; }
double yspan(int n) { return pnet(n)->height[0]; }
// A net without a timing record counts with factor 1, which leaves its wire capacitance in
// rc_delays unchanged.
float xfactor(int n) {
  const SANETTIME *t = SAtime_net_time(n);
  return t ? t->xfactor : 1.0f;
}
float yfactor(int n) {
  const SANETTIME *t = SAtime_net_time(n);
  return t ? t->yfactor : 1.0f;
}
// The net's load: its pins' capacitance and its wire at the path weights.
double net_load(int n) {
  return SAtime_gate_cap(n) + SAhorizontal_path_weightG * xspan(n) + SAvertical_path_weightG * yspan(n);
}
// Multiplies the weights by the scale, as print_parameters does for the weights it shows. If those
// come to 1.0 and 1.5, spans of 200 and 100 give 200 + 150 = 350.
double scaled_length(int n) {
  return (SAhorizontal_path_weightG * xspan(n) + SAvertical_path_weightG * yspan(n)) * Yscale_get();
}

// These three accept a null pin, which print_path relies on for a pinpair path without elements; a
// pin without an instance prints as a Steiner point.
const char *inst_name(const YGPIN *p) { return p && p->inst ? p->inst->name : "stpt"; }
const char *pin_name(const YGPIN *p) { return p && p->mpin ? p->mpin->name : "?"; }
const char *model_name(const YGPIN *p) { return p && p->inst && p->inst->model ? p->inst->model->name : "?"; }

// The unit word of a scale factor: a prefix when the factor is a power of
// a thousand, else the factor itself.
std::string unit_word(double factor, const char *unit) {
  // Each prefix is a thousand times the one before, starting at 1e-15, so the empty one stands at
  // 1 and the order must not change.
  static const char *prefixes[] = {"femto", "pico", "nano", "micro", "milli", "", "kilo", "mega", "giga"};
  double p = 1e-15;
  for (const char *prefix : prefixes) {
    // The comparison is relative, to absorb the rounding from repeated multiplication. 1e-12
    // answers "pico" plus the unit, while 1e-10 matches no prefix and is written out as 1.00e-10.
    if (std::fabs(factor / p - 1) < 1e-5) return std::string(prefix) + unit;
    p *= 1000;
  }
  char b[64];
  snprintf(b, sizeof b, "%4.2e", factor);
  return std::string(b) + unit;
}

// A capacitance per area or length in farads, with its value in pF (at
// least 1 pF) or fF.
void farads(FILE *fp, double v, const char *per) {
  if (v * 1e12 >= 1) fprintf(fp, " (%.3f pF/%s)", v * 1e12, per);
  else fprintf(fp, " (%.3f fF/%s)", v * 1e15, per);
}

// One routing layer's figures as the report uses them. An edge of -1 means there is no edge
// capacitance, and its lines and its share of the totals are then left out.
struct LAYER {
  int id;
  const char *name;
  double cap, edge, width;
  int direction;
};

std::vector<LAYER> routing_layers(int *name_width) {
  std::vector<LAYER> layers;
  *name_width = 0;
  // Layer ids start at 1. The name width is taken over all named layers, also those that are then
  // passed over because they do not carry routing.
  for (int id = 1; id <= Yreadpar_numlayers(); id++) {
    const char *name = Yreadpar_id2layer(id);
    if (!name) continue;
    *name_width = std::max(*name_width, static_cast<int>(strlen(name)));
    const int type = Yreadpar_id2type(id);
    if (type < 0 || !(type & YLAYER_ROUTING)) continue;
    layers.push_back({id, name, Yreadpar_idlayer_cap(id), _Yreadpar_edge_capacitance(name, 0),
                      _Yreadpar_width(name, 0), Yreadpar_idlayer_direction(id)});
  }
  return layers;
}

void print_layers(FILE *fp, const std::vector<LAYER> &layers, int w) {
  fprintf(fp, "\nParasitic Layer capacitance:\n");
  for (const LAYER &l : layers) {
    fprintf(fp, "layer:%*s area capacitance:%4.4e F/um2", w, l.name, l.cap);
    farads(fp, l.cap, "um2");
    if (l.edge != -1) {
      fprintf(fp, " edge capacitance:%4.4e F/um", l.edge);
      farads(fp, l.edge, "um");
    }
    fprintf(fp, " minimum width:%s", user(l.width).b);
    // The sign is tested before the bits, because a negative direction has high bits set and could
    // pass for either one; such a layer gets no letter.
    if (l.direction >= 0 && (l.direction & YDIR_HORIZONTAL)) fprintf(fp, " H\n");
    else if (l.direction >= 0 && (l.direction & YDIR_VERTICAL)) fprintf(fp, " V\n");
    else fprintf(fp, "\n");
  }
}

void print_contributors(FILE *fp, const std::vector<LAYER> &layers, int w, bool horizontal) {
  fprintf(fp, horizontal ? "\nCapacitance/length X Contributors:\n" : "\nCapacitance/length Y Contributors:\n");
  const int excluded = horizontal ? YDIR_VERTICAL : YDIR_HORIZONTAL;
  double total = 0;
  int k = 0;
  for (const LAYER &l : layers) {
    // Only a layer whose direction is exactly the other one is left out, so a layer without a
    // single clear direction counts in both the X and the Y table.
    if (l.direction == excluded) continue;
    // Area capacitance times the minimum width is the capacitance per um of wire; the division
    // brings the width to um. With a width of 200 at scale 100 and 3e-17 F/um2, the layer adds 2 *
    // 3e-17 = 6e-17 F/um.
    const double adjusted = l.width * l.cap / Yscale_get();
    fprintf(fp, "    %2d. %*s : width : %s cap : %4.4e adj_cap : %4.4e\n", ++k, w, l.name, user(l.width).b, l.cap,
            adjusted);
    total += adjusted;
    if (l.edge != -1) {
      // A wire has two edges along its length, so the edge figure counts twice.
      fprintf(fp, "                %*s : edge cap   : %4.4e adj_cap : %4.4e\n", w, "", l.edge, 2 * l.edge);
      total += 2 * l.edge;
    }
  }
  fprintf(fp, " +\n----------------------------------------------------------------------- \n");
  // The mean over the layers listed; without a layer the total is 0 and is used as it stands,
  // which avoids dividing by zero.
  const double average = k > 0 ? total / k : total;
  if (horizontal) {
    fprintf(fp, "Total horizontal weight :                                  %4.4e\n", total);
    fprintf(fp, "Averaged horizontal path weight :                          %4.4e\n", average);
  } else {
    fprintf(fp, "Total vertical weight :                                    %4.4e\n", total);
    fprintf(fp, "Averaged vertical path weight :                            %4.4e\n\n", average);
  }
}

// One of the three unit lines, padded to the note column.
void unit_line(FILE *fp, const char *format, const std::string &word, int note) {
  char b[256];
  // The format must take the design name first and the unit word second. An overlong line is cut
  // to the buffer.
  snprintf(b, sizeof b, format, cktNameG, word.c_str());
  fprintf(fp, "%-74s(Note %d)\n", b, note);
}

void print_parameters(FILE *fp, const std::vector<LAYER> &layers, int w) {
  const double scale = Yscale_get(), hw = SAhorizontal_path_weightG, vw = SAvertical_path_weightG;
  fprintf(fp, "\nThe values for timing parameters:\n----------------------------------\n");
  fprintf(fp, "Horizontal path weight: %4.4e\n", hw * scale);
  fprintf(fp, "Vertical   path weight: %4.4e\n", vw * scale);
  Text precision;
  SAtime_tunits(precision.b, Yscale_precisionG * scale);
  fprintf(fp, "Precision             : %4.4e sec  %s", Yscale_precisionG * scale, precision.b);
  fprintf(fp, "                    (Note 1)\n");
  // The weights are in normalised capacitance per internal length unit: norm_cap turns them into
  // farads and the scale into a figure per um.
  const double cx = Yscale_norm_capG * hw * scale, cy = Yscale_norm_capG * vw * scale;
  fprintf(fp, "Capacitance/length X  : %4.4e F/um", cx);
  farads(fp, cx, "um");
  fprintf(fp, "                   (Note 2)\n");
  fprintf(fp, "Capacitance/length Y  : %4.4e F/um", cy);
  farads(fp, cy, "um");
  fprintf(fp, "\n");
  print_contributors(fp, layers, w, true);
  print_contributors(fp, layers, w, false);
  fprintf(fp, "Resistance  Normalization : %4.4e (internally calculated)\n", Yscale_norm_resG);
  fprintf(fp, "Capacitance Normalization : %4.4e (internally calculated)\n", Yscale_norm_capG);
  // The note numbers 3 to 5 passed here must agree with the numbering in print_notes.
  unit_line(fp, "Resistances in the %s.lib file will be interpreted as %s", unit_word(Yscale_resG, "ohms"), 3);
  unit_line(fp, "Capacitance in the %s.lib file will be interpreted as %s", unit_word(Yscale_capG, "Farads"), 4);
  unit_line(fp, "Times found in the %s.con file will be interpreted in %s", unit_word(Yscale_delayG, "seconds"), 5);
  fprintf(fp, "\n");
}

void print_notes(FILE *fp) {
  const char *d = cktNameG;
  fprintf(fp, "Notes:\n------\n");
  fprintf(fp, "1. The timing precision can be modified by entering in the RULES section of the\n");
  fprintf(fp, "   %s.par file:\n               SCALE PRECISION <number>\n", d);
  fprintf(fp, "   The default is in tens of nanoseconds (1E-10 seconds).\n");
  fprintf(fp, "2. The capacitance per unit length is derived from the capacitance per unit\n");
  fprintf(fp, "   area and the edge capacitance of the routing layers, weighted by their\n");
  fprintf(fp, "   minimum widths and averaged over the layers that carry wires in each\n");
  fprintf(fp, "   direction.  The path weights scale these values separately in the\n");
  fprintf(fp, "   horizontal and vertical dimensions.  Capacitance per unit area is given in\n");
  fprintf(fp, "   Farads in the %s.par file.\n", d);
  // One row per scale note, since the three texts differ only in these words. The numbers are the
  // ones print_parameters refers to.
  const struct {
    int n;
    const char *what, *keyword, *unit;
  } scales[] = {{3, "resistance", "RESISTANCE", "ohms"},
                {4, "capacitance", "CAPACITANCE", "Farads"},
                {5, "delay", "DELAY", "seconds"}};
  for (const auto &s : scales) {
    fprintf(fp, "%d. The %s scale can be modified by entering in the RULES section of the\n", s.n, s.what);
    fprintf(fp, "   %s.par file:\n               SCALE %s <number>\n   The default is in %s.\n", d, s.keyword,
            s.unit);
  }
}

// Counters of the verdicts, overall and for paths without a pad.
struct TALLY {
  int within = 0, active = 0;
  // Index k stands for the 10, 20, 50 and 100% steps. The counts are cumulative: a path 60% above
  // its bound adds to the first three. The _np arrays leave out paths that touch a pad.
  int below[4] = {}, above[4] = {}, below_np[4] = {}, above_np[4] = {};
  double penalty = 0, worst_length = 0, worst_time = 0;
  // These hold the number printed beside the path, from the separate length and time numberings,
  // not its index in SApatharrayG.
  int worst_length_path = 0, worst_time_path = 0;
  bool length_outside = false, time_outside = false;
  std::vector<double> lengths, times;
  struct OVER {
    double error;
    // path is the index used to find the record again for the summary; number is what the designer
    // sees.
    int path, number;
    bool pad;
  };
  std::vector<OVER> over;  // net-length paths more than 100% above
};

bool path_has_pad(const SAPATH *p) {
  for (const SAPATHNODE *e = p->nodes; e; e = e->next) {
    // Elements with a net number outside 1 to numnetsG are skipped, as in the other walks over a
    // path. The search covers every pin of a net, not just the driver and load on the path.
    if (e->net < 1 || e->net > numnetsG) continue;
    for (YGPIN *g = netarrayG[e->net]->pins; g; g = g->netnext)
      if (g->inst && (base_type(g->inst->model) & YMODEL_PAD)) return true;
  }
  return false;
}

// The path's elements in reverse list order: from its start to its end.
std::vector<const SAPATHNODE *> elements(const SAPATH *p) {
  std::vector<const SAPATHNODE *> e;
  for (const SAPATHNODE *n = p->nodes; n; n = n->next) e.push_back(n);
  std::reverse(e.begin(), e.end());
  return e;
}

// Lists the nets of a net-length path; answers its length, the nets' whole
// spans added up.
double list_length_nets(FILE *fp, const std::vector<const SAPATHNODE *> &e) {
  double v = 0;
  for (const SAPATHNODE *el : e) {
    if (el->net < 1 || el->net > numnetsG) continue;
    fprintf(fp, "\t\t%s\n", netarrayG[el->net]->name);
    // Each span loses its fraction before the sum, so spans of 10.7 and 5.6 add 15, not 16.3. The
    // total can therefore differ slightly from the xspan and yspan line of print_path.
    v += static_cast<int>(xspan(el->net)) + static_cast<int>(yspan(el->net));
  }
  return v;
}

// The cell's timing arc from an input pin to an output pin of one instance.
const YDELAY *arc_between(const YGPIN *in, const YGPIN *out) {
  // Both pins must be on the same instance, because the arcs hang on the cell's pins, which other
  // instances of the cell may share. The first arc that fits is taken.
  if (!in || !out || !in->mpin || !out->mpin || in->inst != out->inst) return nullptr;
  for (const YDELAY *a = in->mpin->delays; a; a = a->next)
    if (a->to == out->mpin) return a;
  return nullptr;
}

const char *unateness(const YDELAY *a) {
  return a->unate == 1 ? "positive_unate" : a->unate == 2 ? "negative_unate" : "unknown_unate";
}

// Explains each stage but returns nothing: the path's time comes from rc_delays and the overhead,
// so a change here alters the listing and not the verdict.
void print_cell_breakdown(FILE *fp, const SAPATH *p, const std::vector<const SAPATHNODE *> &e) {
  const char *transition = p->kind == SAPATH_RISE ? "R" : p->kind == SAPATH_FALL ? "F" : "U";
  for (size_t i = 0; i < e.size(); i++) {
    const int n = e[i]->net;
    const double load = n >= 1 && n <= numnetsG ? net_load(n) : 0;
    // Without an arc between the two pins the driver's own resistance stands.
    double r = SAtime_drv_res(nullptr, e[i]->driver, 2), intrinsic = 0;
    const char *taken = nullptr;
    // A stage runs from the load pin of the previous element to the driver pin of this one, so the
    // first element has no arc and prints "*" as its input.
    const YDELAY *a = i > 0 ? arc_between(e[i - 1]->load, e[i]->driver) : nullptr;
    if (i == 0) {
      fprintf(fp, "\t\t * -> %s %s model:%s", inst_name(e[i]->driver), pin_name(e[i]->driver), model_name(e[i]->driver));
    } else {
      if (a) {
        const bool fall = p->kind == SAPATH_FALL ||
                          (p->kind != SAPATH_RISE && a->fallvar * load + a->fall < a->risevar * load + a->rise);
        intrinsic = fall ? a->fall : a->rise;
        r = fall ? a->fallvar : a->risevar;
        taken = fall ? "F" : "R";
      }
      fprintf(fp, "\t\t%s %s -> %s (%s) model:%s", inst_name(e[i]->driver), pin_name(e[i - 1]->load),
              pin_name(e[i]->driver), a ? unateness(a) : "unknown_unate", model_name(e[i]->driver));
    }
    fprintf(fp, " transition:%s\n", transition);
    // The intrinsic delay and the resistance term below are shown on separate lines and are not
    // added up here.
    fprintf(fp, "\t\t\tintrinsic gate delay      :%4.2e %s\n", intrinsic * Yscale_precisionG, tunits(intrinsic).b);
    fprintf(fp, "\t\t\tCg + Cout                 :%4.2e %s\n", load * Yscale_norm_capG, cunits(load).b);
    fprintf(fp, "\t\t\tdriver resistance         :%4.2e", r * Yscale_norm_resG);
    fprintf(fp, taken ? " %s\n" : "\n", taken);
    fprintf(fp, "\t\t\tdelay due to Ro(Cg + Cout):%4.2e %s\n", r * load * Yscale_precisionG, tunits(r * load).b);
  }
}

// Resistive-capacitive delays of a time path; answers their sum.
double rc_delays(FILE *fp, const std::vector<const SAPATHNODE *> &e, bool detailed) {
  const double hw = SAhorizontal_path_weightG, vw = SAvertical_path_weightG, scale = Yscale_get();
  double v = 0;
  for (const SAPATHNODE *el : e) {
    const int n = el->net;
    if (n < 1 || n > numnetsG) continue;
    // Wire capacitance in normalised units, each axis with its own weight and the net's own
    // factor; pin capacitance is not part of it, unlike in net_load.
    const double cx = xspan(n) * hw * xfactor(n), cy = yspan(n) * vw * yfactor(n);
    // The element's weight serves as the driver resistance, without its fraction: a weight of 3.8
    // with a capacitance of 10 gives 30. The resistance printed further down keeps the fraction.
    const double delay = (cx + cy) * static_cast<int>(el->weight);
    v += delay;
    fprintf(fp, "\t\t%4.2e", delay * Yscale_precisionG);
    fprintf(fp, " %s:%s => %s:%s", inst_name(el->driver), pin_name(el->driver), inst_name(el->load), pin_name(el->load));
    fprintf(fp, " (net:%s) ", netarrayG[n]->name);
    // W marks a net whose factor differs from 1 on at least one axis.
    fprintf(fp, xfactor(n) != 1 || yfactor(n) != 1 ? "W\n" : "\n");
    // The sum is already updated, so a path beyond the detail limit still gets its full delay.
    if (!detailed) continue;
    fprintf(fp, "\t\t\thalfPx:%4.2e         halfPy:%4.2e\n", xspan(n) / scale, yspan(n) / scale);
    fprintf(fp, "\t\t\tCx = halfPx * Hweight * C/l:%4.2e F %s\n", cx * Yscale_norm_capG, cunits(cx).b);
    fprintf(fp, "\t\t\tCy = halfPy * Vweight * C/l:%4.2e F %s\n", cy * Yscale_norm_capG, cunits(cy).b);
    fprintf(fp, "\t\t\tC = Cx + Cy                :%4.2e F %s\n", (cx + cy) * Yscale_norm_capG, cunits(cx + cy).b);
    fprintf(fp, "\t\t\tdriver resistance          :%4.2e", el->weight * Yscale_norm_resG);
    fprintf(fp, "   (%.2f kohms)\n", el->weight * Yscale_norm_resG / 1000);
    fprintf(fp, "\t\t\ttime = R * C               :%4.2e   %s\n", delay * Yscale_precisionG, tunits(delay).b);
  }
  return v;
}

// Table-driven delays of a time path: rise and fall summed separately, the
// slews carried from arc to arc.
double table_delays(const SAPATH *p, const std::vector<const SAPATHNODE *> &e) {
  // Rise and fall run as two separate sums, both starting from the default input slew. Element 0
  // has no arc leading into it, so the walk starts at 1.
  double rise = 0, fall = 0, rise_slew = Yscale_slewinG, fall_slew = Yscale_slewinG;
  for (size_t i = 1; i < e.size(); i++) {
    const YDELAY *a = arc_between(e[i - 1]->load, e[i]->driver);
    // A stage without an arc adds no delay and hands the slews on unchanged.
    if (!a) continue;
    const int n = e[i]->net;
    float rs, fs, rd, fd;
    ICtable_gate_delay(a, n >= 1 && n <= numnetsG ? net_load(n) : 0, rise_slew, fall_slew, &rs, &fs, &rd, &fd);
    // The output slews become the next stage's input slews, so the elements must be in order from
    // start to end, as elements() returns them.
    rise += rd, fall += fd, rise_slew = rs, fall_slew = fs;
  }
  // Paths that are neither rise nor fall take the slower sum: 3 for rise and 4 for fall answer 4.
  return p->kind == SAPATH_RISE ? rise : p->kind == SAPATH_FALL ? fall : std::max(rise, fall);
}

void verdict(FILE *fp, TALLY &t, const SAPATH *p, double v, int number, int path) {
  const double lo = p->lower, up = p->upper;
  const bool pad = path_has_pad(p);
  double excess = 0;
  // Factors on the bound for the four steps. With an upper bound of 100, a value of 160 passes
  // 110, 120 and 150 but not 200, so it counts in three steps and prints OOS twice, since the
  // first step prints nothing.
  const double below[4] = {0.9, 0.8, 0.5, 0.01}, above[4] = {1.1, 1.2, 1.5, 2};
  if (v < lo) {
    excess = lo - v;
    fprintf(fp, "*%s", pad ? " pad" : "");
    for (int k = 0; k < 4; k++)
      if (v < below[k] * lo) {
        t.below[k]++, t.below_np[k] += !pad;
        if (k) fprintf(fp, " OOS");
      }
  } else if (v > up) {
    excess = v - up;
    fprintf(fp, "*%s", pad ? " pad" : "");
    for (int k = 0; k < 4; k++)
      if (v > above[k] * up) {
        t.above[k]++, t.above_np[k] += !pad;
        if (k) fprintf(fp, " OOS");
      }
    // The error is the excess as a fraction of the bound: 250 against 100 stores 1.5, shown later
    // as 150%. A bound of 0 stores 0 to avoid the division.
    if (v > 2 * up && p->kind == SAPATH_LENGTH) t.over.push_back({up > 0 ? (v - up) / up : 0, path, number, pad});
  } else {
    t.within++;
  }
  if (v < lo || v > up) {
    t.penalty += excess;
    if (length_kind(p->kind)) {
      t.length_outside = true;
      // Only a strictly larger excess replaces the worst one, so the first of equal paths is the
      // one reported.
      if (excess > t.worst_length) t.worst_length = excess, t.worst_length_path = number;
    } else {
      t.time_outside = true;
      if (excess > t.worst_time) t.worst_time = excess, t.worst_time_path = number;
    }
  }
  fprintf(fp, "\n");
}

void print_path(FILE *fp, TALLY &t, int path, int *length_number, int *time_number, int *detailed) {
  const SAPATH *p = SApatharrayG[path];
  const std::vector<const SAPATHNODE *> e = elements(p);
  const bool pinpair = p->kind == SAPATH_PINPAIR || p->kind == SAPATH_PINPAIR9;
  int number = 0;
  if (pinpair) {
    const SAPATHNODE *first = e.empty() ? nullptr : e.front();
    fprintf(fp, "\nThe following paths are generated from pinpair:\n");
    fprintf(fp, "\t\t%s:%s => %s:%s\n", inst_name(first ? first->driver : nullptr), pin_name(first ? first->driver : nullptr),
            inst_name(first ? first->load : nullptr), pin_name(first ? first->load : nullptr));
  } else {
    // Length and time paths are numbered separately, each from 1, so the same number can appear
    // once in either group; pinpair paths take no number.
    number = length_kind(p->kind) ? ++*length_number : ++*time_number;
    fprintf(fp, "\npath %3d: (%s)\n", number, kind_name(p->kind));
  }
  if (p->attach) t.active++;
  double v = 0, xs = 0, ys = 0;
  for (const SAPATHNODE *el : e)
    if (el->net >= 1 && el->net <= numnetsG) xs += xspan(el->net), ys += yspan(el->net);
  if (p->kind == SAPATH_LENGTH) {
    v = list_length_nets(fp, e);
  } else if (detailed_kind(p->kind)) {
    // The count goes up for every path of these kinds, also past the limit and for table-driven
    // ones, so the limit covers the first such paths in list order.
    const bool detail = ++*detailed <= detail_limitG;
    // Flags below 0x40 select the resistance and capacitance model, where the path's overhead is
    // added; from 0x40 on the delay tables give the whole time.
    if (p->flags < 0x40) {
      v = rc_delays(fp, e, detail);
      fprintf(fp, "\tpath overhead:%4.2e %s\n", p->overhead * Yscale_precisionG, tunits(p->overhead).b);
      v += p->overhead;
      if (detail) print_cell_breakdown(fp, p, e);
    } else {
      v = table_delays(p, e);
    }
  }
  // This kind only heads the paths generated from it, so it gets no bounds, no verdict and no
  // place in the statistics, though it was counted as active above if it has a priority.
  if (p->kind == SAPATH_PINPAIR) return;
  if (length_kind(p->kind)) {
    fprintf(fp, "\tpriority:%d lower_bound:%s upper_bound:%s\n", p->attach, user(p->lower).b, user(p->upper).b);
    fprintf(fp, "\tlength:%s\n", user(v).b);
    t.lengths.push_back(v);
  } else {
    fprintf(fp, "\tpriority:%d lower_bound:%4.2e %s ", p->attach, p->lower * Yscale_precisionG, tunits(p->lower).b);
    fprintf(fp, "upper_bound:%4.2e %s\n", p->upper * Yscale_precisionG, tunits(p->upper).b);
    fprintf(fp, "\ttime:%4.2e %s\n", v * Yscale_precisionG, tunits(v).b);
    // The other pinpair kind does get bounds and a verdict but stays out of the delay statistics.
    if (!pinpair) t.times.push_back(v);
  }
  fprintf(fp, "\txspan:%s yspan:%s length:%s ", user(xs).b, user(ys).b, user(xs + ys).b);
  verdict(fp, t, p, v, number, path);
}

// A net without a flag word has no skew constraint. monitored() reads the same bit field and asks
// for the value 1 in it.
bool skew_net(int n) {
  const unsigned short *w = SAtime_net_flag_word(n);
  return w && (*w & SANET2_SKEW_MASK);
}
bool monitored(int n) {
  const unsigned short *w = SAtime_net_flag_word(n);
  return w && ((*w & SANET2_SKEW_MASK) >> SANET2_SKEW_SHIFT) == 1;
}

void print_skews(FILE *fp) {
  fprintf(fp, "\nSkew Constraints:\n%s", kHashes);
  for (int n = 1; n <= numnetsG; n++) {
    if (!skew_net(n)) continue;
    PGPIN *driver = nullptr;
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext)
      if (p->mpin && (p->mpin->type & 0xf) == YPIN_OUTPUT) driver = pgpin(p);
    if (!driver) continue;
    const PGPIN *lo = nullptr, *hi = nullptr;
    double dmin = 0, dmax = 0;
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      if (p == driver) continue;
      // Manhattan distance from the driver, not routed wire. Loads at 30 and 110 give a skew of
      // 80.
      const double d = std::abs(pgpin(p)->x - driver->x) + std::abs(pgpin(p)->y - driver->y);
      // The first load sets both extremes, and later ones must be strictly nearer or further, so
      // ties keep the earlier pin.
      if (!lo || d < dmin) lo = pgpin(p), dmin = d;
      if (!hi || d > dmax) hi = pgpin(p), dmax = d;
    }
    fprintf(fp, "net %3d:%s skew:%s length:%s scaled_length:%s numpins:%d", n, netarrayG[n]->name,
            user(dmax - dmin).b, user(xspan(n) + yspan(n)).b, user(scaled_length(n)).b, pnet(n)->numpins);
    fprintf(fp, monitored(n) ? " MONITOR\n" : "\n");
    // A net whose only pin is the driver has no extremes to show, and its skew prints as 0.
    if (lo) {
      fprintf(fp, "  min dist:%s inst:%s pin:%s\n", user(dmin).b, inst_name(lo), pin_name(lo));
      fprintf(fp, "  max dist:%s inst:%s pin:%s\n", user(dmax).b, inst_name(hi), pin_name(hi));
    }
  }
}

void print_nets(FILE *fp) {
  fprintf(fp, "\nThe nets: (Steiner tree wire lengths in parentheses)\n%s", kHashes);
  for (int n = 1; n <= numnetsG; n++) {
    double wx = 0, wy = 0;
    // The figures in parentheses come from the Steiner tree, those before them from the net's
    // spans, so the two can differ for the same net.
    steiner_wire_length(n, &wx, &wy);
    fprintf(fp, "net %3d:%s xspan:%s (%s)", n, netarrayG[n]->name, user(xspan(n)).b, user(wx).b);
    fprintf(fp, " yspan:%s (%s)", user(yspan(n)).b, user(wy).b);
    fprintf(fp, " length:%s scaled_length:%s (%s) numpins:%d", user(xspan(n) + yspan(n)).b, user(scaled_length(n)).b,
            user(wx + wy).b, pnet(n)->numpins);
    fprintf(fp, netarrayG[n]->flags & NET_NO_ROUTE ? " ignored\n" : "\n");
  }
}

void statistics(const std::vector<double> &v, double *lo, double *hi, double *mean, double *deviation) {
  *lo = *hi = *mean = *deviation = 0;
  // An empty list answers zeros and avoids the division by its size.
  if (v.empty()) return;
  *lo = *std::min_element(v.begin(), v.end());
  *hi = *std::max_element(v.begin(), v.end());
  for (double x : v) *mean += x;
  *mean /= static_cast<double>(v.size());
  // Divides by the full count, not by one less: for 2, 4 and 6 the mean is 4 and the deviation is
  // the root of 8 / 3, about 1.63.
  for (double x : v) *deviation += (x - *mean) * (x - *mean);
  *deviation = std::sqrt(*deviation / static_cast<double>(v.size()));
}

void print_summary(FILE *fp, TALLY &t, double wire) {
  const int paths = SAnumpathsG;
  // Percentages are taken over SAnumpathsG, so that must not be 0; FHpaths_print calls this only
  // when it is positive.
  auto pct = [&](int c) { return 100.0 * c / paths; };
  fprintf(fp, "\nSummary:\n-------------------------------------------------------\n");
  fprintf(fp, "Total Wire Length                   :%8s\n", user(wire).b);
  fprintf(fp, "Total Time Penalty                  :%8s\n", user(t.penalty).b);
  fprintf(fp, "Number of paths                     :%8d\n", paths);
  fprintf(fp, "Number of active paths              :%8d\n", t.active);
  // These lines count paths against their timing and length bounds; designers' scripts read them as
  // they stand, so their wording stays.
  fprintf(fp, "Number of paths within  spec        :%8d - %4.2f%%\n", t.within, pct(t.within));
  const char *steps[] = {"10", "20", "50", "100"};
  for (int k = 0; k < 4; k++) {
    const int w = k == 3 ? 0 : 1;  // "100" is one character wider
    fprintf(fp, "\nNumber of paths %s%% below spec     %*s:%8d - %4.2f%%\n", steps[k], w, "", t.below[k],
            pct(t.below[k]));
    fprintf(fp, "Number of paths %s%% above spec     %*s:%8d - %4.2f%%\n", steps[k], w, "", t.above[k],
            pct(t.above[k]));
    // No path is counted twice, since verdict puts a path either below or above its bounds.
    const int np = t.below_np[k] + t.above_np[k];
    fprintf(fp, "# of non-pad paths out of %s%% spec %*s:%8d - %4.2f%%\n%s", steps[k], w, "", np, pct(np),
            k == 3 ? "\n" : "");
  }
  double lo, hi, mean, deviation;
  // Each statistics block appears only if some path gave a value of its sort.
  if (!t.times.empty()) {
    statistics(t.times, &lo, &hi, &mean, &deviation);
    const double pr = Yscale_precisionG;
    fprintf(fp, "\nTime Constraint statistics:\n---------------------------\n");
    fprintf(fp, "Minimum Delay                  :%4.2e %s\n", lo * pr, tunits(lo).b);
    fprintf(fp, "Maximum Delay                  :%4.2e %s\n", hi * pr, tunits(hi).b);
    fprintf(fp, "Mean Delay                     :%4.2e %s\n", mean * pr, tunits(mean).b);
    fprintf(fp, "Standard Deviation Delay       :%4.2e %s\n", deviation * pr, tunits(deviation).b);
    if (t.time_outside) fprintf(fp, "Worst Time Constraint          :%4d\n", t.worst_time_path);
  }
  if (!t.lengths.empty()) {
    fprintf(fp, "\nPaths which are 100%% above the specification:");
    if (t.over.empty()) {
      fprintf(fp, "none\n");
    } else {
      fprintf(fp, " largest to smallest percentage\n%s\n", std::string(76, '-').c_str());
      // Equal errors keep the order of their paths.
      std::stable_sort(t.over.begin(), t.over.end(), [](const auto &a, const auto &b) { return a.error > b.error + 1e-5; });
      for (const auto &o : t.over) {
        const SAPATH *p = SApatharrayG[o.path];
        fprintf(fp, "path %3d: (%s)\n", o.number, kind_name(p->kind));
        // Prints the nets again as it adds them up, so this call both fills the listing and gives
        // the length for the line below.
        const double v = list_length_nets(fp, elements(p));
        fprintf(fp, "\tpriority:%d lower_bound:%s upper_bound:%s\n", p->attach, user(p->lower).b, user(p->upper).b);
        fprintf(fp, "\tlength:%s%s error: %4.2f%%\n", user(v).b, o.pad ? " pad" : "", 100 * o.error);
      }
    }
    statistics(t.lengths, &lo, &hi, &mean, &deviation);
    const double scale = Yscale_get();
    fprintf(fp, "\nLength Constraint statistics:\n-----------------------------\n");
    // Lengths are divided by the scale here, while the path listings pass internal values to
    // user().
    fprintf(fp, "Minimum Length                 :%4.2e\n", lo / scale);
    fprintf(fp, "Maximum Length                 :%4.2e\n", hi / scale);
    fprintf(fp, "Mean Length                    :%4.2e\n", mean / scale);
    fprintf(fp, "Standard Deviation Length      :%4.2e\n", deviation / scale);
    if (t.length_outside) fprintf(fp, "Worst Length Constraint        :%4d\n", t.worst_length_path);
  }
}

}  // namespace

int FHpaths_detail_limit(int n) {
  // A negative argument leaves the limit alone, so it can be used to read the current value.
  if (n >= 0) detail_limitG = n;
  return detail_limitG;
}

int FHpaths_print(const char *file) {
  // The wire cost and the timing are recomputed before the file is opened, so this happens even if
  // the report cannot be written. The returned wire cost is kept for the summary.
  SAtime_prune(-1);
  SAtime_updateG = 1;
  const double wire = recompute_wirecost();
  SAtime_compute();
  SAtime_prune(0);
  // A folder that cannot take the report costs the report (one error that
  // names it), not the run's other outputs.
  FILE *fp = Yfile_open(file, compactG ? "Zw" : "w", YFILE_REPORT);
  // The caller gets EOF if the file cannot be opened, otherwise the result of closing it.
  if (!fp) return EOF;
  fprintf(fp, "%sTiming constraint information:%s\n", kHashes, file);
  fprintf(fp, "Generated by Zorvex %s on %s\n%s", kVersion, YcurTime(nullptr), kHashes);
  int w;
  const std::vector<LAYER> layers = routing_layers(&w);
  print_layers(fp, layers, w);
  print_parameters(fp, layers, w);
  print_notes(fp);
  fprintf(fp, "\nThe paths:\n##############################################\n");
  // The tally and the three counters live for one report, so each call numbers its paths from 1
  // and starts the detail count afresh.
  TALLY t;
  int length_number = 0, time_number = 0, detailed = 0;
  // Path indices start at 1, and the loop ends at the first empty entry even if SAnumpathsG is
  // higher.
  for (int path = 1; path <= SAnumpathsG && SApatharrayG && SApatharrayG[path]; path++)
    print_path(fp, t, path, &length_number, &time_number, &detailed);
  print_skews(fp);
  print_nets(fp);
  // The summary comes last because print_path fills the tally as it goes; without paths its
  // percentages would divide by zero.
  if (SAnumpathsG > 0) print_summary(fp, t, wire);
  return Yfile_close(fp);
}
