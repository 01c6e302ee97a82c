// Spacing rules from the design rules: the rule walk that files same-net,
// stack, cut, edge, interlayer, wide-wire, zone and via rules into the
// technology record, the minimum-area same-net spacings, the spacing tables
// and the rule listings.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "planes.h"
#include "rules.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

bool wide_seenG = false;       // some wide-wire range rule was filed
bool threshold_seenG = false;  // some run-length threshold rule was seen

// The record is fetched through this accessor at each use, so every helper below fills and reads
// the one record that router_tech() hands out.
RouterTech *T() { return router_tech(); }
const char *name_of(int index) { return Yreadpar_id2layer(T()->layer_id[index]); }
// Layer indexes are 1-based, with the routing layers at 1 to nrouting. An index of 0, which the
// rule walk gives for an unknown layer id, fails both this test and the one for cuts.
bool routing(int index) { return index >= 1 && index <= T()->nrouting; }
bool cut(int index) { return index >= 1 && index <= T()->nlayers && (T()->layer_type[index] & YLAYER_CUT); }

std::string units(double v) {
  char b[64];
  return Yscale_out_string(b, v, 0);
}

// One value in a fixed-width field.
std::string field(const char *format, const std::string &value) {
  char b[96];
  std::snprintf(b, sizeof b, format, value.c_str());
  return b;
}

std::string width_text(double v) { return v >= YRULES_RANGE_UNBOUNDED ? "inf" : units(v); }

// Takes the pointer by reference so that the first use allocates the per-layer vector inside the
// technology record itself. Until a rule of a kind is filed its vector stays null, which is why
// the readers test it before indexing. Valid indexes run from 1 to nlayers.
template <class R>
R **&vector_of(R **&v) {
  if (!v) v = YVECTOR_CALLOC(1, std::max(T()->nlayers, 1), R *);
  return v;
}

// Sets every entry of values to the same distance; the remaining fields rely on zeroed memory. The
// null next matters, because a rule appended to the tail of a list becomes its end without further
// work.
SpacingRule *new_rule(int layer, int other, int kind, double value) {
  auto *r = YCALLOC(1, SpacingRule);
  r->layer = layer;
  r->other = other;
  r->kind = kind;
  for (double &v : r->values) v = value;
  return r;
}

// The newest rule comes first, so a walk meets the rules in the reverse of the order they were
// filed, and a search stopping at the first match finds the latest one.
void push_head(SpacingRule **&lists, SpacingRule *r) {
  SpacingRule *&head = vector_of(lists)[r->layer];
  r->next = head;
  head = r;
}

// Threads the same object onto a second list through next_cut. A rule can thus sit in its own
// kind's list and in cut_rules at once, and a change to its value shows in both.
void link_cut(SpacingRule *r) {
  SpacingRule *&head = vector_of(T()->cut_rules)[r->layer];
  r->next_cut = head;
  head = r;
}

// Stack rules go to the head and the others to the tail, so in each layer's list all stack rules
// precede the plain same-net ones. Code that takes the first match depends on that order.
void file_samenet_one(int a, int b, double value, int stack, int samenet, int top) {
  SpacingRule *r = new_rule(a, b, RULE_SAMENET, value);
  r->stack = static_cast<unsigned char>(stack);
  r->samenet = static_cast<unsigned char>(samenet);
  r->top_of_stack_only = static_cast<unsigned char>(top);
  if (stack == 1) {
    push_head(T()->samenet_rules, r);
  } else {
    SpacingRule **p = &vector_of(T()->samenet_rules)[a];
    while (*p) p = &(*p)->next;
    *p = r;
  }
  if ((routing(a) && cut(b)) || (cut(a) && routing(b))) link_cut(r);
}

// Files one rule under each layer so that either side can be searched. The two are separate
// objects: a later change of distance has to be made in both. A same-layer rule is filed once,
// since a second copy would only be a duplicate.
void file_samenet(int a, int b, double value, int stack, int samenet, int top) {
  file_samenet_one(a, b, value, stack, samenet, top);
  if (a != b) file_samenet_one(b, a, value, stack, samenet, top);
}

// A routing layer with a via of this cut in its up or down list.
bool joined_by_via(int metal, int cutlayer) {
  RouterTech *t = T();
  for (int i = 1; i <= t->up_via_count[metal]; i++)
    if (t->up_vias[metal][i]->cut == cutlayer) return true;
  for (int i = 1; i <= t->down_via_count[metal]; i++)
    if (t->down_vias[metal][i]->cut == cutlayer) return true;
  return false;
}

// Files one direction only; file_spacing calls it again with the layers swapped. The pins-only
// flag is set when one side is a cut and a via of that cut lands on the other side's metal. Only
// the copy filed under the routing layer is linked into cut_rules, unlike same-net rules, which
// are linked from both sides.
void file_interlayer(int a, int b, double value) {
  SpacingRule *r = new_rule(a, b, RULE_INTERLAYER, value);
  if ((cut(a) && routing(b) && joined_by_via(b, a)) || (cut(b) && routing(a) && joined_by_via(a, b)))
    r->flags |= SRULE_PINS_ONLY;
  push_head(T()->interlayer_rules, r);
  if (routing(a) && cut(b)) link_cut(r);
}

// Spacing within one layer is kept here for cuts only; for other layers it is passed over. Between
// two layers, the type of the other layer decides whether a layer gets the rule, so a pair with
// just one qualifying layer is filed once, under its partner.
void file_spacing(int a, int b, double value) {
  if (a == b) {
    if (cut(a)) push_head(T()->diffnet_rules, new_rule(a, a, RULE_CUT, value));
    return;
  }
  auto routing_or_cut = [](int l) { return T()->layer_type[l] > 0 && (T()->layer_type[l] & 0x60); };
  if (routing_or_cut(b)) file_interlayer(a, b, value);
  if (routing_or_cut(a)) file_interlayer(b, a, value);
}

// The set is filed under the higher layer, and every interval carries the lower layer's index as
// its payload, cast to a pointer. For layers 3 and 5 it goes into list 5 with payload 3. The field
// largest ends as the greatest upper bound, or 0 when there are no spans.
void file_zones(int a, int b, ZoneSpan *spans) {
  auto *z = YCALLOC(1, ZoneSet);
  z->higher = std::max(a, b);
  z->lower = std::min(a, b);
  z->zones = Yinterval_init(nullptr, nullptr);
  for (ZoneSpan *s = spans; s; s = s->next) {
    Yinterval_insert2(z->zones, s->lower, s->upper, reinterpret_cast<void *>(static_cast<intptr_t>(z->lower)));
    z->largest = std::max(z->largest, s->upper);
  }
  ZoneSet *&head = vector_of(T()->forbidden_zones)[z->higher];
  z->next = head;
  head = z;
}

// ---- spacing tables

struct Range {
  double spacing, low, high;
  bool threshold_base;  // the base entry of a run-length threshold rule
  std::vector<std::pair<double, double>> runs;  // {run length, spacing}: larger spacings along long runs
};

// Expects the ranges sorted by low, as each is compared only with the one before. A step of up to
// one grid unit is accepted: with unit 1 and a previous high of 10, a low of 11 passes, while a
// low of 15 is reported and pulled down to 10. Overlaps pass untouched.
void close_gaps(std::vector<Range> &ranges, int layer) {
  double unit = T()->mgrid > 0 ? T()->mgrid : T()->eps;
  for (size_t i = 1; i < ranges.size(); i++) {
    Range &e = ranges[i];
    double previous = ranges[i - 1].high;
    if (e.low <= previous + unit) continue;
    Ymessage_print2(YMSG_ERROR, "build_spacing_table", "inconsistent spacing table constraints for layer:%s.\n",
                    name_of(layer));
    Ymessage_print2(YMSG_ERROR, nullptr, "Please check wide wire spacing rules for layer:%s.\n", name_of(layer));
    // The old bounds are turned to text before low is overwritten, since the message shows both
    // states.
    std::string old_low = width_text(e.low), old_high = width_text(e.high);
    e.low = previous;
    Ymessage_print2(YMSG_PLAIN, nullptr, "Modifying spacing table: [%s %s] -> [%s %s]\n", old_low.c_str(),
                    old_high.c_str(), width_text(e.low).c_str(), width_text(e.high).c_str());
  }
}

// ---- listings

// Prints a header before the first line and a trailer after the last.
class Listing {
 public:
  Listing(const char *header, const char *trailer) : header_(header), trailer_(trailer) {}
  // The trailer is printed when the object goes out of scope, so the enclosing block decides where
  // it lands. A listing without lines prints neither header nor trailer.
  ~Listing() {
    if (lines_ && trailer_) Ymessage_print(YMSG_PLAIN, nullptr, trailer_);
  }
  void line(const std::string &text) {
    if (!lines_++) Ymessage_print(YMSG_PLAIN, nullptr, header_);
    Ymessage_print(YMSG_PLAIN, nullptr, text.c_str());
  }

 private:
  const char *header_, *trailer_;
  int lines_ = 0;
};

std::string spacing_line(const SpacingRule *r) {
  return "SPACING " + std::string(name_of(r->layer)) + " " + name_of(r->other) + " " + units(r->values[0]);
}

std::string pins_tail(const SpacingRule *r) {
  return r->flags & SRULE_PINS_ONLY ? " /* applies only to pins */\n" : "\n";
}

void list_wide() {
  Listing out("WIDE SPACING RULES:\n----------------------\n", "\n\n");
  for (int l = 1; l <= T()->nrouting; l++)
    for (WideRule *w = T()->wide_rules ? T()->wide_rules[l] : nullptr; w; w = w->next) {
      std::string high = w->high >= YRULES_RANGE_UNBOUNDED ? "infinite" : units(w->high);
      std::string run = w->run_length > 0 ? " PARALLELRUNLENGTH " + units(w->run_length) : "";
      out.line("SPACING " + std::string(name_of(l)) + " " + name_of(l) + " " + units(w->spacing) + " RANGE " +
               units(w->low) + " " + high + run + "\n");
    }
}

// A pair filed in both directions is listed once, from its lower layer. For layers 2 and 5, the
// copy under 5 finds its mirror under 2 and is skipped, while the copy under 2 finds none, because
// find_pair_rule matches only a higher partner. A pair filed in one direction is still printed.
void list_interlayer() {
  Listing out("INTERLAYER SPACING RULES:\n----------------------\n", "\n\n");
  for (int l = 1; T()->interlayer_rules && l <= T()->nlayers; l++)
    for (SpacingRule *r = T()->interlayer_rules[l]; r; r = r->next)
      if (!find_pair_rule(r->other, l, RULE_INTERLAYER)) out.line(spacing_line(r) + pins_tail(r));
}

void list_tables() {
  bool any = false;
  for (int l = 1; l <= T()->nrouting; l++) {
    LayerSpacing *s = T()->spacing_rec[l];
    if (!s || !s->table) continue;
    if (!any) Ymessage_print(YMSG_PLAIN, nullptr, "\nSPACING TABLES:\n----------------------\n");
    any = true;
    std::string text = "SPACINGTABLE " + std::string(name_of(l)) + " " + name_of(l) + "\n  PARALLELRUNLENGTH";
    // Without run lengths the table has a single column, shown as run length 0.
    if (s->run_lengths)
      for (int c = 1; c <= s->columns; c++) text += field(" %10s", units(s->run_lengths[c]));
    else
      text += field(" %10s", "0");
    text += "\n";
    int rows = std::max(s->rows, 1), columns = std::max(s->columns, 1);
    for (int row = 1; row <= rows; row++) {
      std::string width = s->row_width ? units(s->row_width[row]) : "0";
      text += field("     WIDTH %8s", width);
      for (int c = 1; c <= columns; c++) text += field(" %10s", units(s->table[row][c]));
      text += "\n";
      // Row widths exist only when some wide-wire range was filed; without them there is just the
      // default row.
      if (!s->row_width) break;
    }
    text += "\n";
    Ymessage_print(YMSG_PLAIN, nullptr, text.c_str());
  }
}

void list_samenet(const char *header) {
  Listing out(header, "\n\n");
  for (int l = 1; T()->samenet_rules && l <= T()->nlayers; l++)
    for (SpacingRule *r = T()->samenet_rules[l]; r; r = r->next) {
      if (find_pair_rule(r->other, l, RULE_SAMENET)) continue;
      std::string head = "SPACING " + std::string(name_of(r->layer)) + " " + name_of(r->other);
      std::string tail = " " + units(r->values[0]);
      const char *end = r->top_of_stack_only ? " TOPOFSTACKONLY\n" : "\n";
      // Rules of kind 'S' carry samenet, and also stack where the two layers may stack; those of
      // kind '^' carry stack alone. A rule with neither flag is warned about directly and does not
      // count as a line, so it brings out no header.
      if (r->stack && r->samenet)
        out.line(head + " SAMENET STACK" + tail + end);
      else if (r->samenet)
        out.line(head + " SAMENET" + tail + end);
      else if (r->stack)
        out.line(head + " STACK" + tail + end);
      else
        Ymessage_print2(YMSG_WARNING, "readpar", "%s SAMENET%s is not validly defined.%s", head.c_str(),
                        tail.c_str(), end);
    }
}

void list_diffnet() {
  {
    // The inner block ends the listing early, so that its trailer comes before the text on via
    // obstacles.
    Listing out("DIFFNET SPACING RULES:\n----------------------\n", "\n");
    for (int l = 1; T()->diffnet_rules && l <= T()->nlayers; l++)
      for (SpacingRule *r = T()->diffnet_rules[l]; r; r = r->next) out.line(spacing_line(r) + pins_tail(r));
  }
  if (vmodeG & VMODE_VIA_OBS_WIRES)
    Ymessage_print(YMSG_PLAIN, nullptr,
                   "VIA_OBS_ARE_WIRES has been enabled.\n"
                   "Obstacles on via cut layers will be interpreted as wires.\n\n");
  else
    Ymessage_print(YMSG_PLAIN, nullptr,
                   "VIA_OBS_ARE_WIRES has been disabled.\n"
                   "Obstacles on via cut layers will be interpreted as keepouts.\n\n");
}

double area(const ViaRectangle &r) { return (r.x2 - r.x1) * (r.y2 - r.y1); }

// The extra same-net distance one pair of vias needs for the minimum area.
double minarea_distance(const RouterVia *a, const RouterVia *b, double m) {
  const ViaRectangle &ga = a->lower_rect, &ea = a->lower_encl, &gb = b->upper_rect, &eb = b->upper_encl;
  // Via a reaches the layer from above and b from below, hence the lower shape of one and the
  // upper shape of the other. If either pad alone has the minimum area, no distance is needed and
  // -1 says so.
  if (!(m > area(ga) && m > area(gb))) return -1;
  double cw = a->cut_rect.x2 - a->cut_rect.x1, ch = a->cut_rect.y2 - a->cut_rect.y1;
  // r is the area still missing beside b's pad; divided by the width or height of a's pad it gives
  // the length to add, which the enclosures and cut size turn into a cut-to-cut distance. With m =
  // 10, pads of 2 by 2, cuts of 1 by 1 and enclosures of 0.5, r is 6 and the distance 6/2 - (1 +
  // 0.5) + 0.5 = 2. The pads then span 2 by 5, which is 10.
  double r = m - area(gb), w = ga.x2 - ga.x1, h = ga.y2 - ga.y1;
  // Each of the four directions gives its own distance; negative ones are ignored and the largest
  // is kept, so that it suffices whichever way the vias are offset.
  double best = -1;
  for (double d : {r / w - (ch + ea.y2) + eb.y2, r / h - (cw + ea.x2) + eb.x2,
                   r / h - (cw + std::fabs(ea.x1)) + std::fabs(eb.x1), r / w - (ch + std::fabs(ea.y1)) + std::fabs(eb.y1)})
    if (d >= 0) best = std::max(best, d);
  return best;
}

}  // namespace

// The entries must point to a SpacingRange, whose values are copied into the new rule. Filing one
// also sets wide_seenG, which makes build_spacing_rules build the width rows and the wide-wire
// vectors.
void add_wide_rule(int layer, int other, void *entries) {
  if (layer != other) {
    Ymessage_print2(YMSG_ERROR, "add_wide_rule", "wide spacing for different layers is not supported.\n");
    return;
  }
  auto *range = static_cast<SpacingRange *>(entries);
  auto *w = YCALLOC(1, WideRule);
  *w = {range->spacing, range->lower, range->upper, nullptr, range->run_length};
  WideRule *&head = vector_of(T()->wide_rules)[layer];
  w->next = head;
  head = w;
  wide_seenG = true;
}

void add_edge_rule(int cutlayer, int other, double value) {
  if (umodeG & UMODE_FAST) Ymessage_print2(YMSG_WARNING, "add_edge_rule", "Edge rules require fast == off for now.\n");
  // Fast mode goes off for the whole run, not just for this layer. With the bit cleared, further
  // edge rules do not repeat the warning unless the mode is turned on again.
  umodeG &= ~UMODE_FAST;
  SpacingRule *r = new_rule(cutlayer, other, RULE_EDGE, value);
  push_head(T()->edge_rules, r);
  if (routing(cutlayer) && cut(other)) link_cut(r);
}

// Matches only when other is above layer, so of a pair's two argument orders at most one succeeds;
// the listings use this to recognize mirrored rules. Any kind besides same-net and edge searches
// the interlayer lists.
SpacingRule *find_pair_rule(int layer, int other, int kind) {
  SpacingRule **lists = kind == RULE_SAMENET ? T()->samenet_rules
                        : kind == RULE_EDGE  ? T()->edge_rules
                                             : T()->interlayer_rules;
  if (!lists || layer < 1 || layer > T()->nlayers) return nullptr;
  SpacingRule *r = lists[layer];
  if (r && r->other == r->layer) return nullptr;
  for (; r; r = r->next)
    if (r->other == other && other > layer) return r;
  return nullptr;
}

// The table's rows are the layer's width ranges; its columns the run
// lengths of its threshold rule and of its wide rules that hold along long
// runs only.
void build_spacing_table(int layer) {
  RouterTech *t = T();
  LayerSpacing *s = t->spacing_rec[layer];
  double width = t->width[layer];
  std::vector<Range> ranges;
  // Run length 0 is always a column, holding the spacing of wires whose common run reaches none of
  // the longer lengths.
  std::vector<double> columns = {0};
  const char *name = name_of(layer);
  SpacingThreshold *threshold = _Yreadpar_spacing_threshold(name, name, 0);
  if (threshold) {
    columns.push_back(threshold->threshold);
    // The threshold's base row covers exactly the default width and is marked, since its short-run
    // columns take the threshold's spacing instead.
    ranges.push_back({s->spacing, width, width, true, {}});
  }
  std::vector<const WideRule *> long_runs;
  if (wide_seenG)
    for (WideRule *w = t->wide_rules ? t->wide_rules[layer] : nullptr; w; w = w->next) {
      t->spacing2[layer] = std::max(t->spacing2[layer], w->spacing);
      if (w->run_length > 0)
        long_runs.push_back(w);
      else
        ranges.push_back({w->spacing, w->low, w->high, false, {}});
    }
  // The default width needs a row of its own if no range holds it. With width 1 and the lowest
  // range starting at 3, the added row runs from 1 to just under 3 with the layer's normal
  // spacing.
  bool covered = std::any_of(ranges.begin(), ranges.end(), [width](const Range &r) { return r.low <= width && width <= r.high; });
  if (!covered) {
    if (ranges.empty()) {
      ranges.push_back({s->spacing, width, width, false, {}});
    } else {
      double low = std::min_element(ranges.begin(), ranges.end(), [](auto &a, auto &b) { return a.low < b.low; })->low;
      if (low >= width)
        ranges.push_back({s->spacing, width, low - t->eps, false, {}});
      else
        ranges.push_back({s->spacing, low, width, false, {}});
    }
  }
  // A rule of long runs raises every row of widths it reaches.
  for (const WideRule *w : long_runs) {
    bool reached = false;
    for (Range &r : ranges)
      if (r.low <= w->high && w->low <= r.high) {
        r.runs.push_back({w->run_length, w->spacing});
        reached = true;
      }
    // A long-run rule meeting no row gets one with the normal spacing, raised only from its run
    // length on. Rules later in the loop can reach this row too.
    if (!reached) ranges.push_back({s->spacing, w->low, w->high, false, {{w->run_length, w->spacing}}});
    columns.push_back(w->run_length);
  }
  auto same = [t](double a, double b) { return std::fabs(a - b) <= t->eps; };
  // Sorting comes first because unique drops only neighbours; run lengths within eps of each other
  // share one column.
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end(), same), columns.end());
  // close_gaps and the row numbering both need ascending widths. The stable sort keeps ranges with
  // equal lows in the order they were added.
  std::stable_sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.low < b.low; });
  close_gaps(ranges, layer);
  int rows = static_cast<int>(ranges.size());
  s->rows = rows;
  s->columns = static_cast<int>(columns.size());
  if (s->columns > 1) {
    s->run_lengths = YVECTOR_CALLOC(1, s->columns, double);
    for (int c = 1; c <= s->columns; c++) s->run_lengths[c] = columns[c - 1];
  }
  if (wide_seenG) {
    s->row_width = YVECTOR_CALLOC(1, rows, double);
    s->row_high = YVECTOR_CALLOC(1, rows, double);
    for (int i = 1; i <= rows; i++) s->row_width[i] = ranges[i - 1].low, s->row_high[i] = ranges[i - 1].high;
  }
  s->table = YVECTOR_CALLOC(1, rows, double *);
  for (int i = 1; i <= rows; i++) {
    const Range &r = ranges[i - 1];
    s->table[i] = YVECTOR_CALLOC(1, s->columns, double);
    for (int c = 1; c <= s->columns; c++) {
      const double run = columns[c - 1];
      // In the threshold's base row, columns below the threshold length take the threshold's
      // spacing and the others the normal one. With threshold 10, threshold spacing 3 and normal
      // spacing 4, column 0 gets 3 and column 10 gets 4. The marker is tested first, so threshold
      // is read only when it exists.
      double v = r.threshold_base && run < threshold->threshold - t->eps ? threshold->spacing : r.spacing;
      // Every long-run rule whose length the column reaches counts, and the largest spacing wins.
      // Rules of 2 from length 5 and 3 from length 10 leave column 0 alone, raise column 5 to at
      // least 2 and column 10 to at least 3.
      for (const auto &[length, spacing] : r.runs)
        if (length <= run + t->eps) v = std::max(v, spacing);
      s->table[i][c] = v;
      // spacing2 thus ends no smaller than any entry of the table.
      t->spacing2[layer] = std::max(t->spacing2[layer], v);
    }
  }
}

// Returns 1 if at least one rule was filed, which tells the caller to list the same-net rules
// again. A layer takes part only with a positive minimum area and vias both above and below.
int minarea_rules() {
  RouterTech *t = T();
  int made = 0;
  for (int l = 1; t->min_area && l <= t->nrouting; l++) {
    double m = t->min_area[l];
    if (!(m > 0) || t->up_via_count[l] < 1 || t->down_via_count[l] < 1) continue;
    double best = -1;
    for (int i = 1; i <= t->up_via_count[l]; i++) {
      RouterVia *a = t->up_vias[l][i];
      // Top-of-stack vias are left out of the pairing; the loop further down checks that they hold
      // the area by themselves, and only reports those that do not.
      if (via_not_default(a) || (a->flags & RVIA_TOP_OF_STACK)) continue;
      for (int j = 1; j <= t->down_via_count[l]; j++) {
        RouterVia *b = t->down_vias[l][j];
        if (via_not_default(b) || (b->flags & RVIA_TOP_OF_STACK)) continue;
        best = std::max(best, minarea_distance(a, b, m));
      }
    }
    for (int i = 1; i <= t->up_via_count[l]; i++) {
      RouterVia *a = t->up_vias[l][i];
      if (!(a->flags & RVIA_TOP_OF_STACK) || area(a->lower_rect) >= m) continue;
      char have[64], need[64];
      Ymessage_print2(YMSG_ERROR, "minarea_rules", "Via:%s defined as topofstackvia does\nnot contain enough area on layer:%s\n",
                      a->name, name_of(l));
      Ymessage_print2(YMSG_ERROR, nullptr, "  area:%s required:%s\n\n", Yscale_out_area(have, area(a->lower_rect), 0),
                      Yscale_out_area(need, m, 0));
    }
    if (best < 0) continue;
    // Rounds up to the manufacturing grid, as rounding down would lose area. On a grid of 5, 12
    // becomes 15; the small subtraction keeps a value already on the grid, such as 15, from being
    // pushed to 20 by floating-point noise.
    if (t->mgrid > 0) best = std::ceil(best / t->mgrid - 1e-9) * t->mgrid;
    // The distance is filed between the cuts of the layer's first up via and first down via, as a
    // same-net rule for the top of a stack only. Not being a stack rule, it goes to the tail of
    // both cut layers' lists.
    file_samenet(t->up_vias[l][1]->cut, t->down_vias[l][1]->cut, best, 0, 1, 1);
    made = 1;
  }
  return made;
}

void build_spacing_rules() {
  RouterTech *t = T();
  int id1, id2;
  char kind;
  // Ids outside 1 to nlayers become 0, so the checks below drop their rules instead of indexing
  // past the vector.
  auto index = [t](int id) { return id >= 1 && id <= t->nlayers ? t->layer_index[id] : 0; };
  // The last argument is 1 to start the walk and 0 to go on; a kind of 0 ends it.
  for (void *data = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind;
       data = Yreadpar_design_rules(&id1, &id2, &kind, 0)) {
    int a = index(id1), b = index(id2);
    // Handled ahead of the layer check because this switch is global and must take effect whatever
    // layer ids come with it.
    if (kind == 'q') {
      if (static_cast<RuleEntry *>(data)->integer)
        vmodeG |= VMODE_VIA_OBS_WIRES;
      else
        vmodeG &= ~VMODE_VIA_OBS_WIRES;
      continue;
    }
    if (a < 1 || b < 1) continue;
    // What data points to depends on the kind, so it is read as a RuleEntry only for the kinds
    // that carry a plain distance.
    double value = kind == 's' || kind == 'S' || kind == '^' || kind == 'E' ? static_cast<RuleEntry *>(data)->value : 0;
    switch (kind) {
      case 's': file_spacing(a, b, value); break;
      case 'S': file_samenet(a, b, value, Yreadpar_stack_samenet(name_of(a), name_of(b)) == 1, 1, 0); break;
      case '^':
        file_samenet(a, b, value, 1, 0, 0);
        t->has_stack_rules = 1;
        break;
      case 'E':
        // A rule between two different cut layers is filed from both sides; one within a single
        // cut layer is filed once.
        if (cut(a)) add_edge_rule(a, b, value);
        if (cut(b) && b != a) add_edge_rule(b, a, value);
        break;
      case 'R':
        if (routing(a) && routing(b)) add_wide_rule(a, b, data);
        break;
      // Only the presence of a threshold is noted; build_spacing_table looks up its values per
      // layer.
      case 'L': threshold_seenG = true; break;
      case 'z': file_zones(a, b, static_cast<ZoneSpan *>(data)); break;
      case 'G': {
        auto *rule = static_cast<ViaRuleRec *>(data);
        // The vector keeps the reader's pointer rather than a copy, and a later rule for the same
        // cut layer replaces the earlier one.
        if (int c = index(rule->cut_layer)) vector_of(t->via_rules)[c] = rule;
        break;
      }
      default: break;
    }
  }
  check_via_layers();
  if (wide_seenG) {
    list_wide();
    t->wide_samenet_spacing = YVECTOR_CALLOC(1, std::max(t->nrouting, 1), double);
    t->wide_width_gap = YVECTOR_CALLOC(1, std::max(t->nrouting, 1), double);
    for (int l = 1; l <= t->nrouting; l++) {
      if (!t->wide_rules || !t->wide_rules[l]) continue;
      // Starts from the layer's common spacing and raises it to the largest same-net rule within
      // the layer, so the result is never below either.
      double v = common_spacing(l, 0, 0);
      for (SpacingRule *r = t->samenet_rules ? t->samenet_rules[l] : nullptr; r; r = r->next)
        if (r->other == l) v = std::max(v, r->values[0]);
      t->wide_samenet_spacing[l] = v;
    }
  }
  list_interlayer();
  // Allocated even when there are no same-net rules, leaving null entries. Each layer takes the
  // first same-layer rule in its list, so a stack rule is preferred over a plain one.
  t->samenet_self = YVECTOR_CALLOC(1, std::max(t->nrouting, 1), SpacingRule *);
  for (int l = 1; t->samenet_rules && l <= t->nrouting; l++)
    for (SpacingRule *r = t->samenet_rules[l]; r && !t->samenet_self[l]; r = r->next)
      if (r->other == l) t->samenet_self[l] = r;
  if (wide_seenG || threshold_seenG)
    for (int l = 1; l <= t->nrouting; l++) build_spacing_table(l);
  // The gap between the first two width rows, once the tables exist.
  for (int l = 1; wide_seenG && l <= t->nrouting; l++) {
    if (!t->wide_rules || !t->wide_rules[l]) continue;
    // With raw widths of 10 and 30 and eps 1 the gap is 19. If either row has no positive width
    // the gap falls back to eps, which is also its lower limit.
    double h1 = spacing_table_raw_width_index(l, 1), h2 = spacing_table_raw_width_index(l, 2);
    double gap = h1 > 0 && h2 > 0 ? h2 - h1 - t->eps : t->eps;
    t->wide_width_gap[l] = std::max(gap, t->eps);
  }
  list_tables();
  list_samenet("\nSAMENET SPACING RULES:\n----------------------\n");
  // Runs after the first listing, so the second one shows the rules with the minimum-area
  // distances added.
  if (minarea_rules()) list_samenet("\nMODIFIED SAMENET SPACING RULES:\n-------------------------------\n");
  list_diffnet();
}
