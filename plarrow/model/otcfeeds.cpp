// Over-the-cell feed positions: the columns of a feed layer that a row's
// cells (each cell's ports and keepouts taken where the cell is placed and
// as it is oriented) or a cell model's own shapes leave free from bottom to
// top.  A cell model gets a feed pin at each such column.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "model.h"
#include "groute.h"
#include "regions.h"
#include "rules.h"
#include "yfile.h"
#include "yposition.h"
#include "yrect_extract.h"
#include "yrow.h"
#include "yscale.h"
#include "ytechno.h"
#include "ytrans.h"

namespace {

constexpr int kGridMode = 0x2000;        // umodeG: positions on the feed layer's grid
constexpr int kSecondPlane = 0x2000000;  // umodeG: shapes two levels away reject positions
constexpr int kReport = 0x20;            // umodeG: the .dfeeds report
constexpr int kNearLayers = 0x400;       // rmodeG: shapes one level away block too


struct FeedLayer {
  int layer, index;
  double pitch, width, spacing, offset;
  double port_clear, inner_clear, keepout_clear, shared_clear;  // what blocks it is grown by
};

// The first filter: shapes on the feed layer, and with kNearLayers those
// one routing level away that are not wide horizontal ones.
int feed_filter(ICRECTS_SHAPE *shape, int layer, void *user) {
  const FeedLayer &f = *static_cast<FeedLayer *>(user);
  if (layer == f.layer) return 0;
  int index = routing_index(layer);
  if (!(rmodeG & kNearLayers) || index <= 0 || f.index <= 0 || std::abs(index - f.index) > 1) return 1;
  if (techG->direction[index] != 1) return 0;
  double lo, hi;
  if (shape->is_rect) {
    lo = shape->rect->x1, hi = shape->rect->x2;
  } else {
    lo = *std::min_element(shape->x + 1, shape->x + shape->count + 1);
    hi = *std::max_element(shape->x + 1, shape->x + shape->count + 1);
  }
  return std::fabs(hi - lo) > techG->pitch[index] ? 1 : 0;
}

// The second filter: shapes exactly two routing levels away.
int far_filter(ICRECTS_SHAPE *, int layer, void *user) {
  const FeedLayer &f = *static_cast<FeedLayer *>(user);
  int index = routing_index(layer);
  return index > 0 && f.index > 0 && std::abs(index - f.index) == 2 ? 0 : 1;
}

template <typename... Texts>
void report(FILE *out, const char *format, const Texts &...texts) {
  if (out) fprintf(out, format, texts.c_str()...);
}

// The search over one extent, a row or a cell model: the blocked boxes
// and, with kSecondPlane, the shapes two levels away.
struct FeedSearch {
  FeedLayer f;
  double left, bottom, right, top, centre;
  std::vector<YRECT> blocked, far;
  FILE *out = nullptr;
};

FeedLayer feed_layer(int layer) {
  FeedLayer f{layer, routing_index(layer), 0, 0, 0, 0, 0, 0, 0, 0};
  otc_layer(layer, &f.pitch, &f.width, &f.spacing, &f.offset);
  if (umodeG & kGridMode) return f;
  double v = f.index > 0 ? ICtechno_max_via_w2(f.index, 0) : 0, h = f.width / 2, sp = f.spacing;
  double u = techG && techG->probe_step > 0 ? techG->probe_step : 1.0;
  f.port_clear = (2 * sp + v + h) / 2 - u;
  f.inner_clear = h + sp + 2 * v - u;
  f.keepout_clear = (v + h) / 2 - u;
  f.shared_clear = h + sp + v - u;
  return f;
}

// Sets the x grid of the feed layer and starts the report of the search
// (its first line given).
void start_search(FeedSearch &s, const std::string &first) {
  const FeedLayer &f = s.f;
  if (f.pitch >= 1)
    _Ygrid_setx(&Ygrid0G, f.pitch, std::rint(s.left + f.offset));
  else
    _Ygrid_setx(&Ygrid0G, 1.0, 0.0);
  if (!(umodeG & kReport)) return;
  s.out = Yfile_open((std::string(cktNameG) + ".dfeeds").c_str(), "a", YFILE_REPORT);
  if (!s.out) return;
  fputs(first.c_str(), s.out);
  report(s.out, "  (%s %s) (%s %s)\n", user_units(0), user_units(0), user_units(s.right - s.left),
         user_units(s.top - s.bottom));
  report(s.out, "LAYER: %s\n", std::string(Yreadpar_id2layer(f.layer)));
  if (umodeG & kGridMode) {
    report(s.out, "Possible grid positions:\n");
    for (double x = _Ygridx_down(&Ygrid0G, s.left); x <= s.right; x += std::max(f.pitch, 1.0))
      if (x >= s.left) report(s.out, "   %s  (%s)\n", user_units(x), user_units(x - s.left));
  }
  report(s.out, "Open areas           Adjusted for spacing:\n");
}

// Blocks every port rectangle of a version placed at (x, y) in the
// orientation, grown by its clearance (and narrowed at both ends by the
// inner clearance), and every keepout grown by its own.
void block_version(FeedSearch &s, YMODEL *version, double x, double y, int orient) {
  FeedLayer &f = s.f;
  ICRECTS *rects = ICrects_init(16, &f);
  auto take = [&](std::vector<YRECT> &into, double grow, double narrow, int only_index) {
    for (int i = 1; i <= rects->count; i++) {
      const ICRECT &r = *rects->rects[i];
      if (only_index && r.layer != only_index) continue;
      into.push_back({r.x1 - grow, r.y1 - grow, r.x2 + grow, r.y2 + grow});
      if (narrow > 0 && r.x2 - r.x1 > 2 * narrow) into.push_back({r.x1 + narrow, r.y1, r.x2 - narrow, r.y2});
    }
    ICrects_empty(rects);
  };
  const auto o = static_cast<YORIENT>(orient);
  for (YMPIN *pin = version->pins; pin; pin = pin->next)
    for (YPORT *port = pin->ports; port; port = port->next) {
      ICrects_filter_func(rects, feed_filter);
      ICrects_port(rects, port, x, y, o, 1);
      take(s.blocked, f.port_clear, f.inner_clear, 0);
      if (umodeG & kSecondPlane) {
        ICrects_filter_func(rects, far_filter);
        ICrects_port(rects, port, x, y, o, 1);
        take(s.far, 0, 0, 0);
      }
    }
  ICrects_filter_func(rects, nullptr);
  for (YKEEPOUT *k = version->keepouts; k; k = k->next) {
    ICrects_keepout(rects, k, x, y, o, 1);
    take(s.blocked, f.keepout_clear, 0, f.index);  // keepout rectangles carry the routing index
  }
  ICrects_free(rects);
}

// The free positions: the open areas (the stretches of [left, right] whose
// whole column from bottom to top holds nothing blocked; with a threshold
// only what lies near the centre line counts), narrowed for spacing, then
// stepped through by the pitch; accept(x) is called for every position no
// shape two levels away rejects.  Closes the report.
template <class Accept>
void find_positions(FeedSearch &s, Accept accept) {
  const FeedLayer &f = s.f;
  const bool grid = umodeG & kGridMode;
  if (otc_thresholdG > 0) {
    double reach = otc_thresholdG * f.pitch;
    for (YRECT &r : s.blocked) r.y1 = std::max(r.y1, s.centre - reach), r.y2 = std::min(r.y2, s.centre + reach);
    std::erase_if(s.blocked, [](const YRECT &r) { return r.y1 >= r.y2; });
  }
  std::vector<std::pair<double, double>> spans;
  for (const YRECT &r : s.blocked)
    if (r.y2 > s.bottom && r.y1 < s.top && r.x2 > s.left && r.x1 < s.right) spans.push_back({r.x1, r.x2});
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<double, double>> open;
  double from = s.left;
  for (const auto &[a, b] : spans) {
    if (a > from) open.push_back({from, a});
    from = std::max(from, b);
  }
  if (from < s.right) open.push_back({from, s.right});

  const double q = 2 * std::max(std::trunc(f.width / 4), 1.0), wide = 2 * std::max(f.spacing, f.width);
  double reached = -std::pow(2.0, 51);
  for (auto [x1, x2] : open) {
    report(s.out, " %8s %8s   (%8s %8s) ->%s ", user_units(x1), user_units(x2), user_units(x1 - s.left),
           user_units(x2 - s.left), user_units(x2 - x1));
    if (grid) {
      x1 = std::fabs(x1 - s.left) < 1e-5 && f.offset != 0 ? x1 + f.offset : x1 + f.spacing + std::trunc(f.width / 2);
      x2 = std::fabs(x2 - s.right) < 1e-5 && f.offset != 0 ? x2 - f.offset : x2 - f.spacing - std::trunc(f.width / 2);
      report(s.out, "           %8s %8s     (%-8s %8s) -> %s\n", user_units(x1), user_units(x2),
             user_units(x1 - s.left), user_units(x2 - s.left), user_units(x2 - x1));
      x2 = _Ygridx_down(&Ygrid0G, x2);
    } else {
      report(s.out, "\n");
      x1 = std::max(x1, reached + f.pitch);
      if (x1 > x2) continue;
    }
    double first = grid ? _Ygridx_up(&Ygrid0G, std::trunc(x1)) : std::trunc(Yscale_remove_epsilon(x1));
    double step = std::max(f.pitch, 1.0), x = first;
    for (; x <= x2; x += step) {
      bool rejected = std::any_of(s.far.begin(), s.far.end(), [&](const YRECT &r) {
        return r.x1 < x + q && r.x2 > x - q && r.y1 < s.centre + wide && r.y2 > s.centre - wide;
      });
      if (!rejected) accept(x);
    }
    reached = x;  // the first position past the area, or its first when none was tried
  }
  if (s.out) fclose(s.out);
  s.out = nullptr;
}

}  // namespace

// Asked of every pin end a length is measured at: most names fail at
// their first letter.
bool otc_model_pin(const YMPIN *pin) { return pin->name && pin->name[0] == 'I' && !std::strncmp(pin->name, "IC_OTC.F", 8); }

void add_rect_port(const std::string &name, int layer, double x1, double y1, double x2, double y2) {
  Ystructure_port_name(name.c_str());
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_layer(layer);
  for (auto [x, y] : {std::pair{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}}) Ystructure_port_add(x, y);
  Ystructure_port_end();
}

void otc_layer(int layer, double *pitch, double *width, double *spacing, double *offset) {
  const char *name = Yreadpar_id2layer(layer);
  *pitch = std::trunc(Yreadpar_pitch(name) + 0.99);
  *width = std::trunc(Yreadpar_width(name) + 0.99);
  *spacing = std::trunc(Yreadpar_spacing(name, name) + 0.99);
  double given = _Yreadpar_offset(name, 0);  // quietly: an offset not given is -1.0
  *offset = given == -1.0 ? std::trunc(*pitch / 2) : std::trunc(given + 0.99);
}

OTCROWCELLS otc_row_cells() {
  OTCROWCELLS cells(numRowsG + 1);
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (inst->row >= 1 && inst->row <= numRowsG && inst->cls != -8) cells[inst->row].push_back(inst);
  }
  return cells;
}

void add_otc_feeds(int region, int layer, const OTCROWCELLS &row_cells, void *data, OTCFEED_FUNC callback) {
  if (region < 1 || region > num_regsG || regionsG[region]->type != REGION_ROW) return;
  const int row = static_cast<int>(regionsG[region]->row);
  const YBLOCK *block = barrayG[row];
  FeedSearch s{feed_layer(layer), block->left, block->bottom, 0, block->top, 0, {}, {}};
  const std::vector<YINST *> &cells = row_cells[row];
  s.right = cells.empty() ? block->right : -1e300;
  for (YINST *inst : cells) {
    double x1, y1, x2, y2;
    Yposition_get(inst, &x1, &y1, &x2, &y2);
    s.right = std::max(s.right, x2);
  }
  s.centre = std::trunc((s.bottom + s.top) / 2);
  char first[256];
  snprintf(first, sizeof first, "ROW:%d BOUNDARY: %s,%s %s,%s", row, user_units(s.left).c_str(),
           user_units(s.bottom).c_str(), user_units(s.right).c_str(), user_units(s.top).c_str());
  start_search(s, first);
  for (YINST *inst : cells) block_version(s, inst->model, inst->x, inst->y, inst->orient);
  find_positions(s, [&](double x) {
    if (!check_feed_obstacle(x, s.centre, layer) && callback) callback(static_cast<int>(x), layer, row, data);
  });
}

int add_model_otcs(YMODEL *version, int layer, double pitch, double width, double spacing, double offset, int count) {
  if (version->type != YMODEL_STANDARD) return count;
  FeedSearch s{feed_layer(layer), 0, 0, 0, 0, 0, {}, {}};
  s.f.pitch = pitch, s.f.width = width, s.f.spacing = spacing, s.f.offset = offset;
  Ystructure_model_bound(version, &s.left, &s.bottom, &s.right, &s.top);
  s.centre = std::trunc(Yscale_remove_epsilon((s.bottom + s.top) / 2));
  char first[512];
  snprintf(first, sizeof first, "MODEL:%s BOUNDARY: %s,%s %s,%s", version->name, user_units(s.left).c_str(),
           user_units(s.bottom).c_str(), user_units(s.right).c_str(), user_units(s.top).c_str());
  start_search(s, first);
  if (!(umodeG & kGridMode)) {
    // Nothing crosses where the cell's edge is shared with its neighbour's.
    double l, b, r, t;
    Ystructure_model_shared(version, &l, &b, &r, &t);
    s.blocked.push_back({s.left, b, l + s.f.shared_clear, t});
    s.blocked.push_back({r - s.f.shared_clear, b, s.right, t});
  }
  block_version(s, version, 0, 0, 0);
  // Each position becomes a feed pin: a square port on the bottom edge and
  // one on the top edge, and the same two as ignored bars across the centre.
  // Its ports are optional, as a feed cell's are: the detail router draws no
  // metal for a feed pin no net uses, so the column stays free to cross and
  // to drop vias onto the cell's pins beside it.
  const double q = 2 * std::max(std::trunc(width / 4), 1.0), w = 2 * std::max(spacing, width);
  auto feed_port = [&](const std::string &name, double y1, double y2, double x) {
    add_rect_port(name, layer, x - q, y1, x + q, y2);
    Ystructure_port_optional(1);
  };
  bool started = false;
  find_positions(s, [&](double x) {
    if (!started) {
      YMPIN *last = version->pins;
      while (last && last->next) last = last->next;
      Ystructure_model_setup(version, version, last, nullptr);
      started = true;
    }
    const std::string n = std::to_string(++count), name = "IC_OTC.F." + n;
    Ystructure_pin_name(name.c_str(), 0);
    Ystructure_pin_type("F");
    feed_port("FB" + n, s.bottom - q, s.bottom + q, x);
    feed_port("FT" + n, s.top - q, s.top + q, x);
    for (const char *side : {"FB", "FT"}) {
      feed_port(side + n, s.centre - w, s.centre + w, x);
      ignored_portsG.insert(Ystructure_current_port());
    }
    Ystructure_pin_end();
    report(s.out, "  ->%s (%s %s)\n", name, user_units(x), user_units(s.bottom));
  });
  if (started) Ystructure_model_setup(nullptr, nullptr, nullptr, nullptr);
  return count;
}
