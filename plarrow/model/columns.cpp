// Column selection of a cell's ports: where several ports of the signal
// pins share an x column, one port per pin is kept, the others are no
// longer offered for routing; and the distance below which neighbouring
// columns must be staggered.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "model.h"
#include "rules.h"
#include "ymessage.h"
#include "ytechno.h"

long multi_pin_combinationsG;

namespace {

constexpr int kPoly = 0x4;  // layer type bit of poly layers

// The x extent of a port (or of a piece of it) from the cell's left edge.
struct Extent {
  double lo, hi;
  YPORT *port;
  YMPIN *pin;
};

struct Column {
  double lo, hi;
  std::vector<Extent> members;
};

bool vertical(int layer) { return routing_index(layer) > 0 && (techG->direction[routing_index(layer)] & 2); }
bool poly(int layer) { return (Yreadpar_id2type(layer) & kPoly) != 0; }
double half_width(int layer) { return routing_index(layer) > 0 ? techG->width[routing_index(layer)] / 2 : 0.0; }
void ignore(YPORT *port) { ignored_portsG.insert(port); }

// The port's x extents from the left edge, merged where they overlap: a
// single point its layer's width around it, a rectangle its span, a
// polygon its horizontal edges running with increasing x and the span from
// its first to its last point.
std::vector<Extent> port_extents(YMPIN *pin, YPORT *port, double left) {
  std::vector<Extent> raw;
  auto add = [&](double a, double b) { raw.push_back({std::min(a, b) - left, std::max(a, b) - left, port, pin}); };
  const double *x = port->x, *y = port->y;
  int n = port->numpts;
  if (n == 1) {
    add(x[1] - half_width(port->layer), x[1] + half_width(port->layer));
  } else if (n == 2) {
    add(x[1], x[2]);
  } else if (n > 2) {
    for (int i = 1; i < n; i++)
      if (std::fabs(y[i] - y[i + 1]) < 1e-5 && x[i + 1] > x[i]) add(x[i], x[i + 1]);
    add(x[1], x[n]);
  }
  std::sort(raw.begin(), raw.end(), [](const Extent &a, const Extent &b) { return a.lo < b.lo; });
  std::vector<Extent> merged;
  for (const Extent &e : raw) {
    if (!merged.empty() && e.lo <= merged.back().hi)
      merged.back().hi = std::max(merged.back().hi, e.hi);
    else
      merged.push_back(e);
  }
  return merged;
}

// Columns: in order of their left ends, an extent that overlaps or touches
// the current column joins it and widens it.
std::vector<Column> independent_sets(std::vector<Extent> extents) {
  std::stable_sort(extents.begin(), extents.end(), [](const Extent &a, const Extent &b) { return a.lo < b.lo; });
  std::vector<Column> columns;
  for (const Extent &e : extents) {
    if (columns.empty() || e.lo > columns.back().hi)
      columns.push_back({e.lo, e.hi, {}});
    else
      columns.back().hi = std::max(columns.back().hi, e.hi);
    columns.back().members.push_back(e);
  }
  return columns;
}

// The vertical distance of a port to the centre line: a single point's;
// the least over the end points of a shape's non-horizontal edges, 0 when
// one of them spans the line.
double centre_distance(const YPORT *port, double centre) {
  const double *y = port->y;
  int n = port->numpts;
  if (n == 1) return std::fabs(y[1] - centre);
  double best = INT_MAX;
  auto edge = [&](double a, double b) {
    if (std::fabs(a - b) < 1e-5) return;
    if (std::min(a, b) <= centre && centre <= std::max(a, b)) best = 0;
    best = std::min({best, std::fabs(a - centre), std::fabs(b - centre)});
  };
  if (n == 2) {
    edge(y[1], y[2]);
  } else {
    for (int i = 1; i <= n; i++) edge(y[i], y[i == n ? 1 : i + 1]);
  }
  return best;
}

// The least layer distance to an over-the-cell feed layer, in feed pitches.
double feed_distance(const YPORT *port) {
  double best = 2147483647.0;
  for (const OTCLAYER &e : otc_feed_layersG) {
    if (e.disabled || routing_index(e.layer) == 0) continue;
    best = std::min(best, std::abs(port->layer - e.layer) * techG->pitch[routing_index(e.layer)]);
  }
  return best;
}

// One port per pin of a column: every combination is scored (pins in name
// order, the last pin the most significant digit) and the first of the
// lowest score is kept; the column's other ports are no longer offered.
// Answers the number of combinations.
long multi_pin_assignment(const YMODEL *version, const Column &column, double centre) {
  std::map<std::string, std::vector<YPORT *>> by_pin;  // pins in name order, their ports in the column
  std::map<const YPORT *, std::vector<const Extent *>> extents;
  double pitch = 0, spacing = 0;
  for (const Extent &e : column.members) {
    std::vector<YPORT *> &ports = by_pin[e.pin->name];
    if (std::find(ports.begin(), ports.end(), e.port) == ports.end()) ports.push_back(e.port);
    extents[e.port].push_back(&e);
    int index = routing_index(e.port->layer);
    if (index > 0 && techG->pitch[index] > pitch) pitch = techG->pitch[index], spacing = techG->spacing[index];
  }
  std::vector<std::vector<YPORT *>> pins;
  for (auto &entry : by_pin) pins.push_back(entry.second);
  int count = static_cast<int>(pins.size());
  if (pitch > 0 && (column.hi - column.lo + spacing) / pitch < count) {
    Ymessage_print2(YMSG_ERROR, "process_model_pins", "Not enough space to assign pins for model:%s\n", version->name);
    Ymessage_print2(YMSG_ERROR, "process_model_pins",
                    "Make sure that there aren't multiple pins in the same column in model:%s\n", version->name);
  }
  if (count > 20) {
    Ymessage_print2(YMSG_WARNING, "process_model_pins", "Model %s has %d pins.\nAre you sure it is a standard cell?\n",
                    version->name, count);
    Ymessage_print(YMSG_WARNING, "process_model_pins", "This may take awhile...\n\n");
  }
  // Beyond the range of a long the count stays at its largest value: the
  // search still takes every combination in turn, as it would anyway.
  long total = 1;
  for (const auto &ports : pins)
    total = total > LONG_MAX / static_cast<long>(ports.size()) ? LONG_MAX : total * static_cast<long>(ports.size());
  std::vector<size_t> digit(count, 0), best;
  std::vector<const YPORT *> chosen(count);
  double best_score = 0;
  for (long c = 0; c < total; c++) {
    double score = 0;
    for (int i = 0; i < count; i++) {
      chosen[i] = pins[i][digit[i]];
      score += centre_distance(chosen[i], centre) + feed_distance(chosen[i]);
    }
    double overlap = 0;
    for (int i = 0; i < count; i++)
      for (int j = 0; j < count; j++) {
        if (i == j) continue;
        for (const Extent *a : extents[chosen[i]])
          for (const Extent *b : extents[chosen[j]]) {
            double near = half_width(a->port->layer);
            if (b->lo - a->hi >= near || a->lo - b->hi >= near) continue;
            overlap += std::max(0.0, std::min(a->hi, b->hi) - std::max(a->lo, b->lo));
          }
      }
    score += overlap / 2;
    if (best.empty() || score < best_score) best = digit, best_score = score;
    for (int i = 0; i < count && ++digit[i] == pins[i].size(); i++) digit[i] = 0;
  }
  for (int i = 0; i < count; i++)
    for (YPORT *port : pins[i])
      if (port != pins[i][best[i]]) ignore(port);
  return total;
}

// Columns whose ports all belong to one pin keep the pin's cheapest port
// there (a vertical layer that is no poly costs nothing, any other the cell
// height); the pin's other ports are no longer offered and leave the other
// columns.  Answers whether a column was resolved.
bool eliminate_single_pins(std::vector<Column> &columns, std::set<const YMPIN *> &resolved, double height) {
  for (size_t c = 0; c < columns.size(); c++) {
    Column &column = columns[c];
    if (column.members.empty()) {
      Ymessage_print(YMSG_ERROR, "process_model_pins", "Logic error.\n");
      columns.erase(columns.begin() + c);
      return true;
    }
    YMPIN *pin = column.members.front().pin;
    if (std::any_of(column.members.begin(), column.members.end(), [&](const Extent &e) { return e.pin != pin; }))
      continue;
    YPORT *kept = nullptr;
    double least = 0;
    for (const Extent &e : column.members) {
      double cost = vertical(e.port->layer) && !poly(e.port->layer) ? 0 : height;
      if (!kept || cost < least) kept = e.port, least = cost;
    }
    for (YPORT *port = pin->ports; port; port = port->next)
      if (port != kept) ignore(port);
    resolved.insert(pin);
    columns.erase(columns.begin() + c);
    for (Column &other : columns)
      std::erase_if(other.members, [&](const Extent &e) { return resolved.count(e.pin) && e.port != kept; });
    std::erase_if(columns, [](const Column &col) { return col.members.empty(); });
    return true;
  }
  return false;
}

}  // namespace

double find_critical_stagger_distance() {
  double best = 2147483647.0;
  int seen = 0;
  for (int i = 1; techG && i <= techG->num_routing; i++) {
    if (!(techG->direction[i] & 2)) continue;
    double h = techG->width[i] / 2, w = std::max(h, ICtechno_max_via_w2(i, 1));
    if (w > h)
      best = std::min(best, 2 * w + techG->spacing[i] - 2 * h);
    else if (seen < 2)
      best = 0;
    seen++;
  }
  return best;
}

void select_port_columns(YMODEL *version, int flags) {
  const PMODEL &m = pmodel(version);
  const double left = m.box[0], centre = std::trunc((m.box[2] + m.box[3]) / 2.0), height = m.box[3] - m.box[2];
  std::vector<Extent> extents;
  for (YMPIN *pin = version->pins; pin; pin = pin->next) {
    if ((flags & 1) && pin->type >= 5) continue;
    bool has_vertical = false, has_metal = false;
    for (YPORT *port = pin->ports; port; port = port->next) {
      if (!port_usable(port) || !is_routing_layer(port->layer)) continue;
      has_vertical |= vertical(port->layer) && !poly(port->layer);
      has_metal |= !port_kind6(port) && !poly(port->layer);
    }
    for (YPORT *port = pin->ports; port; port = port->next) {
      if (!is_routing_layer(port->layer) || (has_vertical && !vertical(port->layer)) ||
          (has_metal && poly(port->layer)))
        ignore(port);
      if (!port_usable(port) || port_kind6(port)) continue;
      for (const Extent &e : port_extents(pin, port, left)) extents.push_back(e);
    }
  }
  std::vector<Column> columns = independent_sets(extents);
  if (!(umodeG & UMODE_STAGGERED_PORTS)) {
    double d = find_critical_stagger_distance();
    for (size_t c = 1; c < columns.size(); c++)
      if (columns[c].lo - columns[c - 1].hi <= d) umodeG |= UMODE_STAGGERED_PORTS;
  }
  std::set<const YMPIN *> resolved;
  while (eliminate_single_pins(columns, resolved, height)) {
  }
  for (const Column &column : columns) multi_pin_combinationsG += multi_pin_assignment(version, column, centre);
}
