// Over-the-cell feed positions along a row: the columns of a feed layer
// that the row's cells leave free from the row's bottom to its top, each
// cell's ports and keepouts taken where the cell is placed and as it is
// oriented.
#include <algorithm>
#include <cmath>
#include <cstdio>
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

}  // namespace

void otc_layer(int layer, double *pitch, double *width, double *spacing, double *offset) {
  const char *name = Yreadpar_id2layer(layer);
  *pitch = std::trunc(Yreadpar_pitch(name) + 0.99);
  *width = std::trunc(Yreadpar_width(name) + 0.99);
  *spacing = std::trunc(Yreadpar_spacing(name, name) + 0.99);
  double given = _Yreadpar_offset(name, 0);  // quietly: an offset not given is -1.0
  *offset = given == -1.0 ? std::trunc(*pitch / 2) : std::trunc(given + 0.99);
}

void add_otc_feeds(int region, int layer, void *data, OTCFEED_FUNC callback) {
  if (region < 1 || region > num_regsG || regionsG[region]->type != REGION_ROW) return;
  const int row = static_cast<int>(regionsG[region]->row);
  const YBLOCK *block = barrayG[row];
  FeedLayer f{layer, routing_index(layer), 0, 0, 0, 0};
  otc_layer(layer, &f.pitch, &f.width, &f.spacing, &f.offset);
  const bool grid = umodeG & kGridMode;
  double v = f.index > 0 ? ICtechno_max_via_w2(f.index, 0) : 0, h = f.width / 2, s = f.spacing;
  double u = techG && techG->probe_step > 0 ? techG->probe_step : 1.0;
  double port_clear = grid ? 0 : (2 * s + v + h) / 2 - u, inner_clear = grid ? 0 : h + s + 2 * v - u;
  double keepout_clear = grid ? 0 : (v + h) / 2 - u;

  std::vector<YINST *> cells;
  for (int i = 1; i <= numinstsG; i++)
    if (instarrayG[i]->row == row && instarrayG[i]->cls != -8) cells.push_back(instarrayG[i]);
  const double left = block->left, bottom = block->bottom, top = block->top;
  double right = cells.empty() ? block->right : -1e300;
  for (YINST *inst : cells) {
    double x1, y1, x2, y2;
    Yposition_get(inst, &x1, &y1, &x2, &y2);
    right = std::max(right, x2);
  }
  const double centre = std::trunc((bottom + top) / 2);
  if (f.pitch >= 1)
    _Ygrid_setx(&Ygrid0G, f.pitch, std::rint(left + f.offset));
  else
    _Ygrid_setx(&Ygrid0G, 1.0, 0.0);

  FILE *out = nullptr;
  if (umodeG & kReport) {
    out = Yfile_open((std::string(cktNameG) + ".dfeeds").c_str(), "a", YFILE_REPORT);
    report(out, "ROW:%s BOUNDARY: %s,%s %s,%s", std::to_string(row), user_units(left), user_units(bottom), user_units(right),
           user_units(top));
    report(out, "  (%s %s) (%s %s)\n", user_units(0), user_units(0), user_units(right - left), user_units(top - bottom));
    report(out, "LAYER: %s\n", std::string(Yreadpar_id2layer(layer)));
    if (grid) {
      report(out, "Possible grid positions:\n");
      for (double x = _Ygridx_down(&Ygrid0G, left); x <= right; x += std::max(f.pitch, 1.0))
        if (x >= left) report(out, "   %s  (%s)\n", user_units(x), user_units(x - left));
    }
    report(out, "Open areas           Adjusted for spacing:\n");
  }

  // The blocked boxes: every port rectangle grown by its clearance (and
  // narrowed at both ends by the inner clearance), every keepout grown by
  // its own; with a threshold only what lies near the centre line counts.
  std::vector<YRECT> blocked, far;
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
  for (YINST *inst : cells) {
    for (YMPIN *pin = inst->model->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next) {
        ICrects_filter_func(rects, feed_filter);
        ICrects_port(rects, port, inst->x, inst->y, inst->orient, 1);
        take(blocked, port_clear, inner_clear, 0);
        if (umodeG & kSecondPlane) {
          ICrects_filter_func(rects, far_filter);
          ICrects_port(rects, port, inst->x, inst->y, inst->orient, 1);
          take(far, 0, 0, 0);
        }
      }
    ICrects_filter_func(rects, nullptr);
    for (YKEEPOUT *k = inst->model->keepouts; k; k = k->next) {
      ICrects_keepout(rects, k, inst->x, inst->y, inst->orient, 1);
      take(blocked, keepout_clear, 0, f.index);  // keepout rectangles carry the routing index
    }
  }
  ICrects_free(rects);
  if (otc_thresholdG > 0) {
    double reach = otc_thresholdG * f.pitch;
    for (YRECT &r : blocked) r.y1 = std::max(r.y1, centre - reach), r.y2 = std::min(r.y2, centre + reach);
    std::erase_if(blocked, [](const YRECT &r) { return r.y1 >= r.y2; });
  }

  // The open areas: the stretches of [left, right] whose whole column from
  // the bottom of the row to its top holds nothing blocked.
  std::vector<std::pair<double, double>> spans;
  for (const YRECT &r : blocked)
    if (r.y2 > bottom && r.y1 < top && r.x2 > left && r.x1 < right) spans.push_back({r.x1, r.x2});
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<double, double>> open;
  double from = left;
  for (const auto &[a, b] : spans) {
    if (a > from) open.push_back({from, a});
    from = std::max(from, b);
  }
  if (from < right) open.push_back({from, right});

  const double q = 2 * std::max(std::trunc(f.width / 4), 1.0), wide = 2 * std::max(f.spacing, f.width);
  double reached = -std::pow(2.0, 51);
  for (auto [x1, x2] : open) {
    report(out, " %8s %8s   (%8s %8s) ->%s ", user_units(x1), user_units(x2), user_units(x1 - left), user_units(x2 - left), user_units(x2 - x1));
    if (grid) {
      x1 = std::fabs(x1 - left) < 1e-5 && f.offset != 0 ? x1 + f.offset : x1 + f.spacing + std::trunc(f.width / 2);
      x2 = std::fabs(x2 - right) < 1e-5 && f.offset != 0 ? x2 - f.offset : x2 - f.spacing - std::trunc(f.width / 2);
      report(out, "           %8s %8s     (%-8s %8s) -> %s\n", user_units(x1), user_units(x2), user_units(x1 - left), user_units(x2 - left),
             user_units(x2 - x1));
      x2 = _Ygridx_down(&Ygrid0G, x2);
    } else {
      report(out, "\n");
      x1 = std::max(x1, reached + f.pitch);
      if (x1 > x2) continue;
    }
    double first = grid ? _Ygridx_up(&Ygrid0G, std::trunc(x1)) : std::trunc(Yscale_remove_epsilon(x1));
    double step = std::max(f.pitch, 1.0), x = first;
    for (; x <= x2; x += step) {
      bool rejected = std::any_of(far.begin(), far.end(), [&](const YRECT &r) {
        return r.x1 < x + q && r.x2 > x - q && r.y1 < centre + wide && r.y2 > centre - wide;
      });
      if (rejected || check_feed_obstacle(x, centre, layer)) continue;
      if (callback) callback(static_cast<int>(x), layer, row, data);
    }
    reached = x;  // the first position past the area, or its first when none was tried
  }
  if (out) fclose(out);
}
