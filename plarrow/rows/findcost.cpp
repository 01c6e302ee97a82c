// The global router's set-up of a placement: pins of deleted cells left
// out, the placement read and checked, rows legalised and checked, the
// layers of layer-less ports, the route cost of the placement as read, the
// net statistics, spacers of gate-array rows, the pads, the timing graph
// and the super rows.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "fhfixcons.h"
#include "fhunlap.h"
#include "groute.h"
#include "sapad.h"
#include "structure.h"
#include "satime_graph.h"
#include "yfile.h"
#include "ymessage.h"
#include "yposition.h"
#include "yprogram.h"
#include "yrbtree.h"
#include "yrow.h"
#include "yscale.h"
#include "ytechno.h"
#include "ytrans.h"

// Prepares a placement for global routing, with findcost as the driver that runs the steps in a
// fixed order. Pins of deleted cells leave the nets first, then the placement file is read, its
// row numbers are checked, and the rows are legalised and checked against their bounds. Next come
// net marks, port layers, the cost and net reports, spacers and pads, and last the timing data and
// row totals. The steps share the global instance, net and row arrays, indexed from 1, and bad
// input ends the program through fatal_exit.
double total_row_heightG;
// net_statistics lists the pins of nets with exactly this many pins. At its initial 0 it matches
// nets without pins.
int print_pinG;
double mean_widthG;
int average_pin_sepG, average_feed_sepG;
int orig_rowsG;

namespace {

constexpr int kEcoDeleted = 2;
// Pin counts 0 to 99 have their own slot in the table; 100 and more are counted together.
constexpr int kNetTable = 100;

// The two low bits are compared as one value, so 3 does not count as deleted. mark_reroutes looks
// for the value 1 in the same bits.
bool eco_deleted(const YINST *inst) { return (inst->flags & 0x3) == kEcoDeleted; }
bool row_cell(const YINST *inst) { return base_type(inst->model) <= 64; }

[[noreturn]] void fatal_exit(const char *text) {
  Ymessage_print(YMSG_ERROR, "findcost", text);
  Yprogram_exit(1);
}

// Step 1 and 2: pins of deleted instances, and with remove_ports those of
// port instances, leave their nets.
void unlink_pins(bool (*leaves)(const YINST *)) {
  // Walks the address of the link, so the head of a list is removed like any other pin. After a
  // removal the link stays put, as it already leads to the next pin. Pins without an instance are
  // kept.
  for (int n = 1; n <= numnetsG; n++)
    for (YGPIN **link = &netarrayG[n]->pins; *link;) {
      if ((*link)->inst && leaves((*link)->inst)) *link = (*link)->netnext;
      else link = &(*link)->netnext;
    }
}

void cell_statistics() {
  double width = 0;
  long cells = 0, pins = 0;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!row_cell(inst) || eco_deleted(inst)) continue;
    width += pmodel(inst->model).width;
    pins += pmodel(inst->model).pins;
    cells++;
  }
  // Without row cells the averages keep their earlier values, which also avoids a division by
  // zero.
  if (!cells) return;
  mean_widthG = width / cells;
  average_pin_sepG = pins ? static_cast<int>(width / pins) : 0;
  // The feed spacing is capped at four pin spacings. A total width of 1200 with 60 pins gives a
  // pin spacing of 20; 30 feeds then give 40, while 10 feeds would give 120 and are cut to 80.
  // With no feeds the cap itself is used.
  average_feed_sepG = implicit_feed_countG ? static_cast<int>(width / implicit_feed_countG) : 4 * average_pin_sepG;
  average_feed_sepG = std::min(average_feed_sepG, 4 * average_pin_sepG);
}

// The area and pin hooks as the pad placement calls them: the core for
// kind 0, the pad ring (the core widened by the core-to-pad spaces) for 1.
int core_hook(int kind, double *left, double *bottom, double *right, double *top, int) {
  // On an unknown kind or when no core is found, 0 is returned and the outputs are left untouched.
  if (kind != SAPAD_CORE && kind != SAPAD_RING) return 0;
  int l, b, r, t;
  if (!find_core(&l, &b, &r, &t, kind == SAPAD_RING ? 1 : 0)) return 0;
  *left = l, *bottom = b, *right = r, *top = t;
  return 1;
}

void pin_hook(YGPIN *pin, double *x, double *y, int move, int) {
  int side = 0;
  if (pin->inst)
    if (const YPAD *pad = _Ystructure_io(pin->inst->name)) side = pad->side;
  // global_pin_pos works on integers, so fractions are cut off on the way in: 12.7 is passed as
  // 12.
  int ix = static_cast<int>(*x), iy = static_cast<int>(*y);
  global_pin_pos(pin, 0, &ix, &iy, move, side, 0);
  *x = ix, *y = iy;
}

void read_placement() {
  std::string name = placement_file_name();
  if (incrementalG) Ymessage_print2(YMSG_PLAIN, "findcost", "Reading placement file %s.\n", name.c_str());
  int cells = 0;
  for (int i = 1; i <= numinstsG; i++) cells += row_cell(instarrayG[i]);
  // A file that cannot be opened is fatal only if the design has row cells. Otherwise reading ends
  // quietly, after the far ends of the rows are set up.
  FILE *in = Yfile_open(name.c_str(), "Zr", cells ? YFILE_FATAL | YFILE_REPORT : 0);
  init_row_far_ends();
  if (!in) return;
  PLACEREAD state{};
  state.file = name.c_str();
  read_placement_lines(in, &state);
  Yfile_close(in);
  if (state.fatal) fatal_exit("FATAL ERRORS - MUST EXIT\n");
  // More rows in the file than in the design is fatal; fewer pass this test.
  if (state.max_row > numRowsG) {
    Ymessage_print2(YMSG_ERROR, "findcost", "# rows in placement file:%d != # rows in .con file:%d\n", state.max_row,
                    numRowsG);
    Ymessage_print2(YMSG_ERROR, nullptr, "\tin file %s line %d\n", name.c_str(), state.max_row_line);
    fatal_exit("Bogus data - cannot continue. All rows must have cells.\n");
  }
  // Instances created while reading must be closed off and renumbered before the later steps loop
  // over instarrayG.
  if (state.created) {
    Ystructure_instance_end();
    instnum_update();
  }
}

// Reports the bad rows of the whole design before exiting. It must run before steps that use a
// cell's row as an index into barrayG. Class -8 is exempt.
void check_rows_assigned() {
  bool fatal = false;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!row_cell(inst) || eco_deleted(inst) || inst->cls == -8) continue;
    if (inst->row >= 1 && inst->row <= numRowsG) continue;
    Ymessage_print2(YMSG_ERROR, "findcost", "instance:%s has improper row assignment:%d since numrows = %d\n",
                    inst->name, inst->row, numRowsG);
    fatal = true;
  }
  if (fatal) fatal_exit("FATAL ERRORS - MUST EXIT.\n");
}

// Step 15: every row cell inside its row across the row's direction.
void check_boundaries() {
  bool fatal = false, allow = vmodeG & VMODE_ALLOW_ROW_OVERLAP;
  double tolerance = Yposition_tolerance(-1);
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!row_cell(inst) || eco_deleted(inst) || (inst->fixcons && inst->fixcons->type == 8)) continue;
    if (inst->row < 1 || inst->row > numRowsG) continue;
    const YBLOCK *b = barrayG[inst->row];
    bool vertical = b->orient & YBLK_VERTICAL;
    double x1, y1, x2, y2;
    Yposition_get(inst, &x1, &y1, &x2, &y2);
    double lo = vertical ? x1 : y1, hi = vertical ? x2 : y2;
    // The limits are widened to whole units. A row from 100 to 140 with a tolerance of 0.5 gives
    // 99 and 141, so a lower edge that rounds to 99 passes and one at 98 is reported.
    double low_limit = std::floor((vertical ? b->left : b->bottom) - tolerance);
    double high_limit = std::ceil((vertical ? b->right : b->top) + tolerance);
    // With row overlap allowed, the same findings become warnings and do not stop the run.
    int level = allow ? YMSG_WARNING : YMSG_ERROR;
    char a[64], c[64];
    if (zorvex_rint(lo) < low_limit) {
      Ymessage_print2(level, "findcost", "Instance:%s boundary extends past lower block boundary for row:%d\n",
                      inst->name, inst->row);
      Ymessage_print2(level, nullptr, "  (inst:%s ", Yscale_out_string(a, lo, 0));
      Ymessage_print2(level, nullptr, "block:%s)\n", Yscale_out_string(c, low_limit, 0));
      fatal |= !allow;
    }
    // Flag 0x80 exempts a cell from the upper limit, not from the lower one.
    if (!(inst->flags & 0x80) && zorvex_rint(hi) > high_limit) {
      Ymessage_print2(level, "findcost", "Instance:%s boundary extends past upper block boundary for row:%d\n",
                      inst->name, inst->row);
      Ymessage_print2(level, nullptr, "  (inst:%s ", Yscale_out_string(a, hi, 0));
      Ymessage_print2(level, nullptr, "block:%s)\n", Yscale_out_string(c, high_limit, 0));
      fatal |= !allow;
    }
    // Re-centres the cell across the row from its box, dropping fractions; its position along the
    // row is untouched.
    if (vertical) inst->x = static_cast<int>((x1 + x2) / 2);
    else inst->y = static_cast<int>((y1 + y2) / 2);
  }
  if (fatal) fatal_exit("FATAL ERRORS - MUST EXIT.\n");
}

void mark_reroutes() {
  if (modify_preroutingG)
    for (int n = 1; n <= numnetsG; n++)
      if (!(netarrayG[n]->flags & NET_NO_ROUTE)) netarrayG[n]->flags |= NET_REROUTE;
  // In a full run no net is frozen here. An incremental run first marks the nets of instances
  // whose low flag bits are 1.
  if (!incrementalG) return;
  for (int i = 1; i <= numinstsG; i++) {
    if ((instarrayG[i]->flags & 0x3) != 1) continue;
    for (YGPIN *p = instarrayG[i]->pins; p; p = p->next)
      if (p->net >= 1 && !(netarrayG[p->net]->flags & NET_NO_ROUTE)) netarrayG[p->net]->flags |= NET_REROUTE;
  }
  // Must follow the marking above, because a net with neither NET_REROUTE nor flag 0x08 is now
  // shut out of routing.
  for (int n = 1; n <= numnetsG; n++) {
    YNET *net = netarrayG[n];
    if (net->flags & (NET_REROUTE | 0x08)) net->flags |= NET_REROUTE;
    else net->flags |= NET_NO_ROUTE;
  }
}

// Step 19: a port without a layer takes the first horizontal or vertical
// routing layer by the side of the boundary it is nearest.
int nearest_edge_answer(const YMODEL *m, const YPORT *port) {
  // Answers 2 if the nearest boundary edge has an odd number and 1 if it is even, or if there is
  // no boundary. For corners (0,0), (0,10), (20,10), (20,0), a port at (1,5) is 1 away from edge
  // 1, the left side, and gets 2. The answer rests on the edge's number, so it relies on edges
  // that alternate in direction.
  const YBOUN *b = m->boundary;
  int best = 0;
  double best_d = 0;
  for (int e = 1; b && e <= b->count; e++) {
    // The modulo joins the last corner back to the first one.
    double ax = b->x[e], ay = b->y[e], bx = b->x[e % b->count + 1], by = b->y[e % b->count + 1];
    bool vertical = std::fabs(ax - bx) < 0.00001;
    for (int k = 1; k <= port->numpts; k++) {
      double px = port->x[k], py = port->y[k];
      double across = vertical ? std::fabs(px - ax) : std::fabs(py - ay);
      double lo = vertical ? std::min(ay, by) : std::min(ax, bx), hi = vertical ? std::max(ay, by) : std::max(ax, bx);
      double along = vertical ? py : px;
      // Distance straight to the edge's line, plus how far the point lies beyond the edge's end.
      // At equal distance the lower edge number wins.
      double d = across + (along < lo ? lo - along : along > hi ? along - hi : 0);
      if (!best || d < best_d) best = e, best_d = d;
    }
  }
  return best % 2 ? 2 : 1;
}

void assign_port_layers() {
  if (!techG || techG->num_routing < 1) return;
  std::vector<int> count, turned;
  std::unordered_map<const YMODEL *, std::pair<int, int>> uses;
  // Ports belong to the model and are shared by its instances, so one layer must serve them all.
  // The uses are counted to let the more common orientation decide.
  for (int i = 1; i <= numinstsG; i++) {
    auto &u = uses[instarrayG[i]->model];
    u.first++;
    u.second += instarrayG[i]->orient >= 4 && instarrayG[i]->orient <= 7;
  }
  // If the technology lists no layer for a direction the value is 0, and the ports that pick it
  // stay without a layer.
  int h = techG->num_horizontal ? techG->layer_of_index[techG->hori_list[1]] : 0;
  int v = techG->num_vertical ? techG->layer_of_index[techG->vert_list[1]] : 0;
  for (const auto &[m, use] : uses)
    for (YMPIN *pin = m->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next) {
        if (port->layer || port->pgeom) continue;
        int answer = nearest_edge_answer(m, port);
        // More than half must be turned: 2 of 3 counts, 2 of 4 does not. Turning swaps the two
        // directions.
        bool turned_most = 2 * use.second > use.first;
        port->layer = turned_most ? (answer == 1 ? h : v) : (answer == 1 ? v : h);
      }
}

void route_cost() {
  sortpin();
  char b[64];
  Ymessage_print(YMSG_PLAIN, nullptr, "\n\n\nTHIS IS THE ROUTE COST OF THE ");
  Ymessage_print2(YMSG_PLAIN, nullptr, "ORIGINAL PLACEMENT: %s\n", Yscale_out_string(b, recompute_wirecost(), 0));
  Ymessage_print(YMSG_PLAIN, nullptr, "\n");
}

void net_statistics() {
  long table[kNetTable] = {}, many = 0;
  int largest = 0;
  for (int n = 1; n <= numnetsG; n++) {
    YNET *net = netarrayG[n];
    int count = 0;
    for (YGPIN *p = net->pins; p; p = p->netnext) count++;
    largest = std::max(largest, count);
    if (count < kNetTable) {
      table[count]++;
    } else {
      // These nets are named one by one, with a warning if they are barred from routing.
      many++;
      if (net->flags & NET_NO_ROUTE)
        Ymessage_print2(YMSG_WARNING, "findcost", "IGNORED Net '%s' has %d pins.\n\tIt will not be routed.\n",
                        net->name, count);
      else
        Ymessage_print2(YMSG_PLAIN, nullptr, "Net '%s' has %d pins and it will be routed...\n", net->name, count);
    }
    if (count == print_pinG) {
      Ymessage_print2(YMSG_PLAIN, nullptr, "A net with %d pin[s]:net%d - %s\n", count, n, net->name);
      for (YGPIN *p = net->pins; p; p = p->netnext)
        Ymessage_print2(YMSG_PLAIN, nullptr, "\tpinname:%s cellname:%s\n", p->mpin ? p->mpin->name : "",
                        p->inst ? p->inst->name : "");
    }
  }
  // The average covers nets with 1 to 99 pins. Ten nets of 2 pins and five of 4 give 40 / 15,
  // about 2.67, and a net of 300 pins would not change it.
  long total = 0, nets = 0;
  for (int k = 1; k < kNetTable; k++) {
    if (!table[k]) continue;
    Ymessage_print2(YMSG_PLAIN, nullptr, "The number of nets with %d pins is %ld\n", k, table[k]);
    total += k * table[k], nets += table[k];
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, "The number of nets with %d pins or more is %ld\n", kNetTable, many);
  if (nets) Ymessage_print2(YMSG_PLAIN, nullptr, "Average number of pins per net = %f\n", double(total) / nets);
  Ymessage_print2(YMSG_PLAIN, nullptr, "The maximum number of pins on a single net is:%d\n", largest);
}

void wired_or_nets() {
  bool any = false, cycles = umodeG & UMODE_WIRED_OR_CYCLES;
  for (int n = 1; n <= numnetsG; n++) {
    YNET *net = netarrayG[n];
    // Relies on mark_reroutes having run, since that sets NET_NO_ROUTE on untouched nets in an
    // incremental run.
    if (net->flags & NET_NO_ROUTE) continue;
    int outputs = 0, pins = 0;
    for (YGPIN *p = net->pins; p; p = p->netnext, pins++) outputs += p->mpin && (p->mpin->type & 0xf) == YPIN_OUTPUT;
    if (outputs < 2) continue;
    // Without this mode the nets are still listed, but are left to be connected as trees.
    if (cycles) net->flags |= NET_GRAPH;
    if (!any)
      Ymessage_print(1, nullptr,
                     cycles ? "\nThe following nets have wired-or connections. These nets will not be connected as "
                              "trees but their graphs may contain cycles:"
                            : "\nThe following nets have wired-or connections. The user has requested that these nets "
                              "be connected as trees:");
    any = true;
    Ymessage_print2(1, nullptr, "Net '%s' has %d pins and is wired-or connected...\n", net->name, pins);
  }
  if (!any) Ymessage_print(65, nullptr, "No wired-or connected nets detected...\n");
}

// Step 23: gaps of gate-array rows filled with spacer cells.
void fill_spacers() {
  init_otc();
  if (!(rmodeG & RMODE_GATE_ARRAY)) return;
  // Static, so the spacer numbers go on rather than restart if the function is called again.
  static int counter = 0;
  bool made = false;
  YMODEL *named = spacer_nameG ? Ystructure_model_find(spacer_nameG) : nullptr;
  // The spacers made here count in numinstsG but are not in instarrayG
  // until the end; each lies in the row it fills.
  const int placed = numinstsG;
  for (int r = 1; r <= numRowsG; r++) {
    YBLOCK *b = barrayG[r];
    bool vertical = b->orient & YBLK_VERTICAL;
    double start = vertical ? b->bottom : b->left, end = vertical ? b->top : b->right;
    std::vector<std::pair<double, double>> used;
    for (int i = 1; i <= placed; i++) {
      YINST *inst = instarrayG[i];
      if (inst->row != r || !row_cell(inst)) continue;
      double x1, y1, x2, y2;
      Yposition_get(inst, &x1, &y1, &x2, &y2);
      used.push_back(vertical ? std::make_pair(y1, y2) : std::make_pair(x1, x2));
    }
    std::sort(used.begin(), used.end());
    YMODEL *feed = find_feed(r);
    // Equalizing takes its own model; otherwise the spacer named by the user comes before the
    // row's feed cell.
    YMODEL *spacer = (umodeG & UMODE_EQUALIZE) ? find_equalizer_model(r, -1) : named ? named : feed;
    if (!spacer) continue;
    auto fill = [&](double gap_left, double gap_right) {
      auto place = [&](YMODEL *m) {
        char name[32];
        std::snprintf(name, sizeof name, "ICSPACER.%d", ++counter);
        YINST *inst = Ystructure_inst_new(name, m, 1);
        // The width is an integer, so half of 5 is 2 here.
        int w = pmodel(m).width;
        double along = gap_left + w / 2;
        inst->x = vertical ? b->cx : along;
        inst->y = vertical ? along : b->cy;
        inst->orient = static_cast<unsigned char>(b->orient & 5);
        inst->row = r;
        init_instance(inst);
        gap_left += w;
        made = true;
      };
      // Feed cells go in first and the spacer fills what is left. In a gap of 25, feeds of width
      // 10 take 0 to 20, a spacer of 4 reaches 24, and the last unit stays empty.
      if (feed && feed != spacer) {
        while (pmodel(feed).width > 0 && gap_left + pmodel(feed).width <= gap_right) place(feed);
        // A spacer as wide as the feed or wider cannot fit in the rest, which is narrower than one
        // feed.
        if (pmodel(feed).width > pmodel(spacer).width)
          while (pmodel(spacer).width > 0 && gap_left + pmodel(spacer).width <= gap_right) place(spacer);
      } else {
        while (pmodel(spacer).width > 0 && gap_left + pmodel(spacer).width <= gap_right) place(spacer);
      }
    };
    // Sweeps the sorted cells, with at as the farthest end so far. For a row from 0 to 100 and
    // cells at 10-30, 20-25 and 40-60, the gaps are 0-10, 30-40 and 60-100. Taking the maximum
    // keeps the short cell inside another from opening a false gap.
    double at = start;
    for (const auto &[lo, hi] : used) {
      if (lo > at) fill(at, std::min(lo, end));
      at = std::max(at, hi);
    }
    if (at < end) fill(at, end);
  }
  if (made) {
    Ystructure_instance_end();
    instnum_update();
  }
}

void place_pads(bool placement_read) {
  if ((umodeG & UMODE_PADS_FROM_PLACEMENT) && SApadspacingG) SApadspacingG = 5;
  // Areas and pad sides are worked out only if no placement file was there to be read.
  if (!placement_read) {
    SApad_determine_areas(0);
    SApad_determine_padside(1);
  }
  SApad_retain_side(1);
  SApad_place(0);
  if (!optimize_side_padsG || nummacrosG == 0) return;
  // Keep the pads of the left and right sides clear of the rows' and the
  // macros' vertical extents.
  std::vector<std::pair<double, double>> sides[2];
  for (int r = 1; r <= numRowsG; r++) {
    // The row bounds are widened by one unit each way and entered for both sides.
    sides[0].push_back({barrayG[r]->bottom - 1, barrayG[r]->top + 1});
    sides[1].push_back({barrayG[r]->bottom - 1, barrayG[r]->top + 1});
  }
  double middle = (SAcoreG[0] + SAcoreG[1]) / 2;
  // Instances up to numstdG are passed over; of the rest, hard cells alone add their keepouts.
  for (int i = numstdG + 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (base_type(inst->model) != YMODEL_HARDCELL) continue;
    for (const YKEEPOUT *k = inst->model->keepouts; k; k = k->next) {
      if (k->flags & YKEEPOUT_POLYGON) continue;
      double x1 = k->rect->x1, y1 = k->rect->y1, x2 = k->rect->x2, y2 = k->rect->y2;
      // The keepout is turned with the instance before its position is added. Its left edge
      // against the middle of the core then decides the side.
      Ytranslatef2(&x1, &y1, &x2, &y2, inst->orient);
      sides[x1 + inst->x < middle ? 0 : 1].push_back({y1 + inst->y, y2 + inst->y});
    }
  }
  for (int s = 0; s < 2; s++) {
    std::sort(sides[s].begin(), sides[s].end());
    std::vector<std::pair<double, double>> merged;
    // After sorting, overlapping or touching intervals are joined: 0-10, 10-20 and 25-30 become
    // 0-20 and 25-30.
    for (const auto &iv : sides[s])
      if (!merged.empty() && iv.first <= merged.back().second) merged.back().second = std::max(merged.back().second, iv.second);
      else merged.push_back(iv);
    for (const auto &iv : merged) SApad_keepout_region(s == 0 ? SAPAD_LEFT : SAPAD_RIGHT, iv.first, iv.second);
  }
  // The spacing mode is a global, changed for the placements below and put back afterwards.
  int spacing = SApadspacingG;
  SApadspacingG = 6;
  SApad_place(0);
  bool side_pads = false;
  for (int i = 1; i <= SAtotalpadsG; i++) {
    YPAD *pad = SApadarrayG[i];
    if (pad->kind != YPAD_PAD || (pad->side != SAPAD_LEFT && pad->side != SAPAD_RIGHT)) continue;
    pad->low = 0, pad->high = 1;
    side_pads = true;
  }
  if (side_pads) SApad_place(0);
  SApadspacingG = spacing;
  for (int i = 1; i <= SAtotalpadsG; i++)
    if (SApadarrayG[i]->kind == YPAD_PAD) SApadarrayG[i]->flags |= 0x01;
  // The pads may have moved since route_cost ran, so the wire cost is computed again.
  recompute_wirecost();
}

void row_totals() {
  // A row length that is already positive is kept, while the height is summed afresh.
  bool length_given = total_row_lengthG > 0;
  total_row_heightG = 0;
  if (!length_given) total_row_lengthG = 0;
  for (int i = 1; i <= numRowsG; i++) {
    if (!length_given) total_row_lengthG += barrayG[i]->length;
    total_row_heightG += barrayG[i]->height;
  }
}

}  // namespace

void set_print_pin(int n) { print_pinG = n; }

// With count_ports, the port count of a single pin also competes for the maximum, even on nets
// that are not routed. Those nets otherwise leave the result and their own numpins alone.
int get_max_pin(int count_ports) {
  int largest = 0;
  for (int n = 1; n <= numnetsG; n++) {
    PNET *net = pnet(n);
    int count = 0;
    for (YGPIN *p = net->pins; p; p = p->netnext) {
      count++;
      if (count_ports && p->mpin) largest = std::max(largest, mpin_num_ports(p->mpin));
    }
    if (net->flags & NET_NO_ROUTE) continue;
    // Capped to fit an unsigned short: 70000 pins are stored as 65535, while the returned maximum
    // still sees 70000.
    net->numpins = static_cast<unsigned short>(std::min(count, 65535));
    largest = std::max(largest, count);
  }
  return largest;
}

void findcost() {
  if (input_formatG != 1 && input_formatG != 2) {
    Ymessage_print2(YMSG_ERROR, "findcost", "Unknown input format:%d\n", input_formatG);
    Yprogram_exit(1);
  }
  // Comes before the statistics and cost steps so that pins of deleted cells do not count in them.
  unlink_pins(eco_deleted);
  if (umodeG & UMODE_REMOVE_PORTS)
    unlink_pins([](const YINST *inst) { return base_type(inst->model) == YMODEL_PORT; });
  cell_statistics();
  SApad_init(core_hook, pin_hook);
  std::string name = placement_file_name();
  // Noted before reading, because place_pads must later know whether there was a placement file.
  bool placement_read = Yfile_Z_exists(name.c_str());
  read_placement();
  check_rows_assigned();
  if ((vmodeG & VMODE_ECO_PLACEMENT) || (umodeG & UMODE_PRE_EQUALIZE)) {
    // The equalizing pass needs its own unlap first; the general one follows in either case.
    FHunlap(0x400);
    re_equalize_rows(nullptr);
  }
  FHunlap(12);
  calc_block_lengths(0);
  Yposition_reference();
  // Runs after the rows are legalised, so it judges the final positions and not those read from
  // the file.
  check_boundaries();
  compact(0);
  // Must precede the net reports below, which test NET_NO_ROUTE.
  mark_reroutes();
  assign_port_layers();
  route_cost();
  net_statistics();
  wired_or_nets();
  fill_spacers();
  place_pads(placement_read);
  SAtime_initialize();
  SAtime_compute();
  update_for_super_rows();
  assign_row_to_pin();
  row_totals();
}
