// Routing store: the whole store as a routing file in the suite's DEF
// dialect (design, die area, rows, components and the routed nets).
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rows.h"
#include "rules.h"
#include "structure.h"
#include "yarray.h"
#include "ydef.h"
#include "yfile.h"
#include "ymessage.h"
#include "yrouting.h"
#include "ytrans.h"

namespace {

// A code outside 0 to 7 is reported and written as N, so the statement being printed still gets an
// orientation word and the file can be completed.
const char *fh2def_orient(int code) {
  if (code < 0 || code > 7) {
    Ymessage_print2(YMSG_ERROR, "fh2def_orient", "Unknown Fernhollow orient:%d\n", code);
    return "N";
  }
  return Ydef_orient(code);
}

// Carries the open file and the YROUTING_WR_ flags through the section writers. Its lengths come
// out in whatever scale is set at the time, so it gives DEF units only between the two Yscale_set
// calls of Yrouting_write.
struct Writer {
  FILE *file;
  int flags;

  double snap(double v) const { return flags & YROUTING_WR_SNAP ? Yscale_remove_epsilon(v) : v; }
  void length(double v) const { Yscale_out_fp(file, snap(v), YSCALE_BLANK_AFTER); }
  // Returns an owned string because write_rows needs four formatted lengths in one fprintf; a
  // shared buffer would be overwritten by the next call.
  std::string text(double v) const {
    char buffer[64];
    return Yscale_out_string(buffer, snap(v), 0);
  }
};

// The limits start inverted, so the first area's frame replaces all four and later areas only
// widen the box. With YROUTING_WR_FIRST the head area alone decides.
void write_diearea(const Writer &w) {
  double x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
  for (RoutingArea *area = YroutingG; area; area = area->next) {
    if (area->frame_x1 < x1) x1 = area->frame_x1;
    if (area->frame_y1 < y1) y1 = area->frame_y1;
    if (area->frame_x2 > x2) x2 = area->frame_x2;
    if (area->frame_y2 > y2) y2 = area->frame_y2;
    if (w.flags & YROUTING_WR_FIRST) break;
  }
  fputs("   DIEAREA ( ", w.file);
  w.length(x1);
  w.length(y1);
  fputs(") ( ", w.file);
  w.length(x2);
  w.length(y2);
  fputs(") ; \n", w.file);
}

// The row's box is taken relative to its centre, turned there and moved back, which gives the
// lower-left corner and the extents as placed. DO 1 BY 1 with the full extents as STEP suits
// on_row, which computes the right edge as x + dx * nx, and the number after ICR is the index that
// row_index parses.
void write_rows(const Writer &w) {
  for (int i = 1; i <= numRowsG; ++i) {
    const YBLOCK *row = barrayG[i];
    double x1 = row->left - row->cx, y1 = row->bottom - row->cy;
    double x2 = row->right - row->cx, y2 = row->top - row->cy;
    Ytranslatef2(&x1, &y1, &x2, &y2, row->orient);
    fprintf(w.file, "   ROW ICR%d ICR%d %s %s %s DO 1 BY 1 STEP %s %s ;\n", i, i,
            w.text(x1 + row->cx).c_str(), w.text(y1 + row->cy).c_str(), fh2def_orient(row->orient),
            w.text(x2 - x1).c_str(), w.text(y2 - y1).c_str());
  }
}

// The instance array is counted from 1, and without one an empty section is still written.
void write_components(const Writer &w) {
  long count = instarrayG ? numinstsG : 0;
  fprintf(w.file, "COMPONENTS %ld ;\n", count);
  for (long i = 1; i <= count; ++i) {
    const YINST *inst = instarrayG[i];
    double l = 0, b = 0, r = 0, t = 0;
    if (inst->model) Ystructure_model_bound(inst->model, &l, &b, &r, &t);
    // The bounds are turned before the centre is added, because DEF places the lower-left corner
    // of the oriented cell. A cell reaching from -10 to 10 by -3 to 3, centred at (100, 50) and
    // turned by 90 degrees, is written at (97, 40); on_component_place adds half the swapped size
    // and gets the centre back.
    Ytranslatef2(&l, &b, &r, &t, inst->orient);
    fprintf(w.file, "  - %s %s + %s ( ", inst->name, inst->model ? inst->model->name : "", "PLACED");
    w.length(l + inst->x);
    w.length(b + inst->y);
    fprintf(w.file, ") %s ;\n", fh2def_orient(inst->orient));
  }
  fputs("END COMPONENTS\n", w.file);
}

// The name a group is written under.  In no-groups mode the net's name
// already carries the group suffix and is written whole: reading it back
// splits it and finds the same net again.
std::string composed_name(int net, const RoutingGroup *group) {
  // Group 0 means no suffix: net "clk" gives "clk" for group 0 and "clk:2" for group 2.
  std::string name = netarrayG[net]->name ? netarrayG[net]->name : "";
  if (!Yrouting_storeG.nogroups && group->group) name += ":" + std::to_string(group->group);
  return name;
}

// The smaller count keeps an index inside both the area's net table and netarrayG, which may
// differ in length.
int covered_nets(const RoutingArea *area) { return area->num_nets < numnetsG ? area->num_nets : numnetsG; }

// "( inst pin ) " per connection, without duplicates and pseudo cells.
void write_connections(const Writer &w, const std::set<int> &nets) {
  // Keyed by instance and pin together, so that a connection shared by several nets filed under
  // one name is written once.
  std::set<std::pair<const YINST *, const YMPIN *>> seen;
  int column = 6;
  fputs("      ", w.file);
  for (int net : nets)
    for (const YGPIN *pin = netarrayG[net]->pins; pin; pin = pin->netnext) {
      if (!pin->inst || !pin->mpin || !pin->inst->name || !pin->mpin->name) continue;
      if (!strncmp(pin->inst->name, "PSEUDO_CELL", 11)) continue;
      if (!seen.insert({pin->inst, pin->mpin}).second) continue;
      // The column starts at the indent of 6 and grows by what fprintf reports. The test comes
      // before printing, so a line may pass 80 by one connection.
      if (column > 80) {
        fputs("\n      ", w.file);
        column = 6;
      }
      column += fprintf(w.file, "( %s %s ) ", pin->inst->name, pin->mpin->name);
    }
  fputc('\n', w.file);
}

// Works in two passes, because the NETS count precedes the entries and one name may gather wiring
// from several areas and net indices.
void write_nets(const Writer &w) {
  // Names in first-seen order; under each name its (net, area) pairs in
  // the order of net index and area.
  std::vector<const RoutingArea *> areas;
  std::vector<std::string> order;
  std::map<std::string, std::set<std::pair<int, int>>> filed;
  for (const RoutingArea *area = YroutingG; area; area = area->next) {
    int position = static_cast<int>(areas.size());
    areas.push_back(area);
    for (int net = 1; net <= covered_nets(area); ++net)
      for (const RoutingGroup *group : Ylist_oldest_first(area->nets[net])) {
        std::string name = composed_name(net, group);
        auto [entry, is_new] = filed.try_emplace(name);
        if (is_new) order.push_back(name);
        // Groups of one net in one area that share a name collapse into a single pair here; the
        // second pass visits them all under that pair, so none is written twice.
        entry->second.insert({net, position});
      }
  }

  fprintf(w.file, "NETS %d ;\n", static_cast<int>(order.size()));
  for (const std::string &name : order) {
    const auto &entries = filed[name];
    fprintf(w.file, " - %s\n", name.c_str());
    std::set<int> nets;
    for (auto [net, position] : entries) nets.insert(net);
    write_connections(w, nets);
    // The value of first asks Yrouting_output_objects for the keyword, and written_fixed holds the
    // kind last written, -1 before any. A routed group followed by a fixed one sets first back to
    // 1, so "+ FIXED" opens a new part.
    int first = 1, written_fixed = -1;
    for (auto [net, position] : entries) {
      const RoutingArea *area = areas[position];
      double ox = 0, oy = 0;
      // The two modes use the area's origin with opposite signs; RELATIVE wins when both flags are
      // set.
      if (w.flags & YROUTING_WR_RELATIVE) {
        ox = area->origin_x;
        oy = area->origin_y;
      } else if (w.flags & YROUTING_WR_GLOBAL) {
        ox = -area->origin_x;
        oy = -area->origin_y;
      }
      // FIXED wiring keeps its keyword, so that reading the file back marks
      // the group fixed again; a change of kind starts a new wiring part.
      for (RoutingGroup *group : Ylist_oldest_first(area->nets[net])) {
        // A pair does not say which group it came from, so the name is composed again: "clk" and
        // "clk:2" can share the same net and area.
        if (composed_name(net, group) != name) continue;
        const int fixed = group->fixed;
        if (written_fixed >= 0 && fixed != written_fixed) first = 1;
        const int before = first;
        first = Yrouting_output_objects(w.file, net, group, w.flags & YROUTING_WR_SNAP, ox, oy, first,
                                        fixed ? "  + FIXED\n" : "  + ROUTED\n");
        // Only a call that turns first from set to 0 counts as having written the keyword;
        // otherwise the request stays open for the next group.
        if (before && !first) written_fixed = fixed;
      }
    }
    fputs(" ;\n", w.file);
    if (w.flags & YROUTING_WR_FIRST) break;
  }
  fputs("END NETS\n", w.file);
}

}  // namespace

// Answers 1 after writing and 0 for bad units or a file that cannot be opened. Units are checked
// before the file is opened, so a bad value does not touch an existing file.
int Yrouting_write(const char *name, double units, int flags) {
  if (units <= 0) {
    Ymessage_print2(YMSG_ERROR, "Yrouting_write", "Invalid DEF units:%g\n", units);
    return 0;
  }
  FILE *file = Yfile_open(name, "w", YFILE_REPORT);
  if (!file) return 0;
  Yrouting_def_scale(units);
  // Lengths print in DEF units while the file is written.
  const double scale = Yscale_get(), modifier = Yscale_modifier(0);
  const int power = Yscale_power();
  // This mirrors the reader's factor, Yscale_get() / units. With a scale of 1000, 100 units and a
  // modifier of 1 the scale becomes 10, so a length of 250 is written as 25 and read back as 250.
  Yscale_set(scale / units / modifier, -1);

  Writer w{file, flags};
  const char *design = YroutingG ? YroutingG->name : "NONE";
  fprintf(file, "DESIGN %s ;\n", design);
  fprintf(file, "   TECHNOLOGY %s ;\n", design);
  fprintf(file, "   UNITS DISTANCE MICRONS %.0f ;\n", units);
  write_diearea(w);
  if (flags & YROUTING_WR_ROWS) write_rows(w);
  write_components(w);
  write_nets(w);
  fputs("END DESIGN\n", file);
  Yfile_close(file);

  // The scale is shared with all other printing, so every path after the first Yscale_set must
  // come through here. The modifier is divided out of the saved value as it was above.
  Yscale_set(scale / modifier, power);
  return 1;
}
