// Cell merging: every cluster of overlapping instances becomes one instance
// of a new model, the union of their outlines, whose pins and ports come
// from the members' ports (touching ports become one port, and touching
// ports of different pins one pin), fixed where the members were.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "assembly.h"
#include "rules.h"
#include "structure.h"
#include "ybuster.h"
#include "ygeometry.h"
#include "ymessage.h"
#include "yquad.h"
#include "yreadpar.h"
#include "ytrans.h"

namespace {

constexpr const char *kRoutine = "merge_netlist";

// A model placed at (X, Y) with an orientation: its points in chip
// coordinates.
struct Placement {
  double X = 0, Y = 0;
  int orient = 0;
  void apply(double px, double py, double *x, double *y) const {
    switch (orient) {
      case 1: *x = X + px, *y = Y - py; break;
      case 2: *x = X - px, *y = Y + py; break;
      case 3: *x = X - px, *y = Y - py; break;
      case 4: *x = X - py, *y = Y - px; break;
      case 5: *x = X + py, *y = Y + px; break;
      case 6: *x = X - py, *y = Y + px; break;
      case 7: *x = X + py, *y = Y - px; break;
      default: *x = X + px, *y = Y + py; break;
    }
    if (Ytrans_xflagG) *x += 1;
    if (Ytrans_yflagG) *y += 1;
  }
  YRECT rect(const YRECT &r) const {
    double x1, y1, x2, y2;
    apply(r.x1, r.y1, &x1, &y1);
    apply(r.x2, r.y2, &x2, &y2);
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  }
};

Placement placement_of(const YINST *inst) { return {inst->x, inst->y, inst->orient}; }

// A polygon (points 1..n) placed and cut into rectangles; false after the
// cutter reported a bad polygon.
bool cut(const double *x, const double *y, int n, const Placement &at, const std::string &context,
         std::vector<YRECT> *out) {
  Ybuster_init();
  for (int i = 1; i <= n; ++i) {
    double cx, cy;
    at.apply(x[i], y[i], &cx, &cy);
    Ybuster_addpt(cx, cy);
  }
  Ybuster_reorder();
  if (!Ybuster_verify(context.c_str())) return false;
  while (YBUSTBOX *b = Ybuster()) out->push_back({b->pt[1].x, b->pt[1].y, b->pt[3].x, b->pt[3].y});
  return true;
}

bool solid(const YRECT &r) { return r.x2 > r.x1 && r.y2 > r.y1; }

// Overlap with area: abutting cells are neighbours, not a cluster.
bool overlaps(const YRECT &a, const YRECT &b) {
  return std::min(a.x2, b.x2) > std::max(a.x1, b.x1) && std::min(a.y2, b.y2) > std::max(a.y1, b.y1);
}

// A port of a member as the merge sees it, with its shapes in chip
// coordinates.
struct PortRef {
  YINST *inst;
  YMPIN *mpin;
  YPORT *port;
  std::vector<std::pair<int, YRECT>> shapes;  // layer, rectangle
};

// Disjoint sets whose representative is the least member: references are
// numbered in reference order, so the least is the first by instance, pin
// and port name.
struct Sets {
  std::vector<int> parent;
  explicit Sets(int n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  int find(int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(int a, int b) {
    a = find(a), b = find(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

const char *version_name(const YMODEL *m) { return m->version_name ? m->version_name : ""; }

std::string text(const char *format, const char *a, const char *b, const char *c, const char *d = "") {
  char buffer[1024];
  snprintf(buffer, sizeof buffer, format, a, b, c, d);
  return buffer;
}

// The shapes of a port: its polygon and its secondary geometry; false when
// the polygon is bad (a bad secondary polygon only loses its rectangles).
bool port_shapes(PortRef *ref) {
  const YMODEL *model = ref->inst->model;
  const Placement at = placement_of(ref->inst);
  std::vector<YRECT> rects;
  if (!cut(ref->port->x, ref->port->y, ref->port->numpts, at,
           text(" (model:%s mpin:%s port:%s) ", model->name, ref->mpin->name, ref->port->name), &rects))
    return false;
  for (const YRECT &r : rects) ref->shapes.push_back({ref->port->layer, r});
  for (const YPGEOM *g = ref->port->pgeom; g; g = g->next) {
    if (g->layer < 1) continue;
    if (g->kind == 1) {
      for (int i = 1; i <= g->count; ++i) ref->shapes.push_back({g->layer, at.rect(g->rect[i])});
    } else {
      rects.clear();
      cut(g->x, g->y, g->count, at,
          text(" (model:%s version:%s pin:%s port:%s) ", model->name, version_name(model), ref->mpin->name,
               ref->port->name),
          &rects);
      for (const YRECT &r : rects) ref->shapes.push_back({g->layer, r});
    }
  }
  return true;
}

// The member's keepouts, copied onto the new version in chip coordinates.
void copy_keepouts(YMODEL *version, const YINST *member) {
  const Placement at = placement_of(member);
  for (YKEEPOUT *k = member->model->keepouts; k; k = k->next) {
    YKEEPOUT *copy = Ystructure_keepout_copy(version, k);
    if (!copy) continue;
    if (copy->flags & YKEEPOUT_POLYGON) {
      for (int i = 1; i <= copy->poly->count; ++i) at.apply(copy->poly->x[i], copy->poly->y[i], &copy->poly->x[i], &copy->poly->y[i]);
    } else {
      YRECT *r = copy->rect;
      Ytranslatef2(&r->x1, &r->y1, &r->x2, &r->y2, member->orient);
      r->x1 += member->x, r->x2 += member->x, r->y1 += member->y, r->y2 += member->y;
    }
  }
}

std::string merged_name(const std::vector<YINST *> &members) {
  std::string base;
  for (const YINST *m : members) base += std::string(m->name) + ".";
  std::string name = base;
  for (int n = 1; Ystructure_inst_find(name.c_str()); ++n) name = base + std::to_string(n);
  return name;
}

// The outline of the union as the new model's boundary; its bounding box.
YRECT build_outline(const std::string &name, const std::vector<YINST *> &members) {
  YUNBUST *unbust = Yunbust_init(0);
  for (const YINST *m : members) {
    std::vector<YRECT> rects;
    const YBOUN *b = m->model->boundary;
    if (b) cut(b->x, b->y, b->count, placement_of(m), text(" (inst:%s model:%s version:%s) ", m->name, m->model->name, version_name(m->model)), &rects);
    for (const YRECT &r : rects) Yunbust_add_rect(unbust, r.x1, r.y1, r.x2, r.y2);
  }
  YRECT box{0, 0, 0, 0};
  if (YGEOM_OBJ *outline = Yunbust_enum(unbust, 1)) {
    Ystructure_boundary_init();
    box = {outline->x[1], outline->y[1], outline->x[1], outline->y[1]};
    for (int i = 1; i <= outline->n; ++i) {
      Ystructure_boundary_add(outline->x[i], outline->y[i]);
      box = {std::min(box.x1, outline->x[i]), std::min(box.y1, outline->y[i]), std::max(box.x2, outline->x[i]),
             std::max(box.y2, outline->y[i])};
    }
    Ystructure_boundary_end();
    if (Yunbust_enum(unbust, 0)) Ymessage_print2(YMSG_ERROR, kRoutine, "Unexpected disjoint cell:%s\n", name.c_str());
  }
  Yunbust_free(unbust);
  return box;
}

// The shapes of a connected set merged, given to the port being built.
void give_shapes(const std::vector<const PortRef *> &refs, int layers) {
  YGEOMETRY *store = Ygeometry_start(nullptr, layers, 0);
  for (const PortRef *ref : refs)
    for (const auto &[layer, r] : ref->shapes)
      if (layer >= 1 && layer <= layers) {
        Ygeometry_layer(store, layer);
        Ygeometry_rect(store, r.x1, r.y1, r.x2, r.y2);
      }
  bool any = false;
  YRECT everywhere{-1e300, -1e300, 1e300, 1e300};
  for (int layer = 1; layer <= layers; ++layer) {
    Yunbust_init_store(store, layer);
    for (YGEOM_OBJ *shape = Ygeometry_enum_area(store, layer, &everywhere, 1); shape;
         shape = Ygeometry_enum_area(store, layer, &everywhere, 0)) {
      if (any) Ystructure_port_secondary();
      for (int i = 1; i <= shape->n; ++i) Ystructure_port_add(shape->x[i], shape->y[i]);
      Ystructure_port_layer(layer);
      any = true;
    }
  }
  if (any) Ystructure_port_end();
  Ygeometry_free(store);
}

void merge_netlist(std::vector<YINST *> members) {
  std::sort(members.begin(), members.end(), [](const YINST *a, const YINST *b) { return strcmp(a->name, b->name) < 0; });
  const std::string name = merged_name(members);
  Ystructure_add_model(name.c_str(), YMODEL_STANDARD, 1);
  YMODEL *version = Ystructure_version_init("v1");
  const YRECT box = build_outline(name, members);
  const int layers = Yreadpar_numlayers();

  // The ports of the members, in reference order.
  std::vector<PortRef> refs;
  for (YINST *m : members)
    for (YMPIN *pin = m->model->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next)
        if (port->layer >= 1) refs.push_back({m, pin, port, {}});
  std::stable_sort(refs.begin(), refs.end(), [](const PortRef &a, const PortRef &b) {
    if (int c = strcmp(a.inst->name, b.inst->name)) return c < 0;
    if (int c = strcmp(a.mpin->name, b.mpin->name)) return c < 0;
    return strcmp(a.port->name ? a.port->name : "", b.port->name ? b.port->name : "") < 0;
  });
  for (PortRef &ref : refs)
    if (!port_shapes(&ref)) {
      // The members stay as they were; the model is closed as far as built.
      Ystructure_version_end();
      Ystructure_end_model();
      return;
    }
  for (YINST *m : members) copy_keepouts(version, m);

  const int n = static_cast<int>(refs.size());
  Sets connected(n), pins(n);
  // Ports of one pin of one member are one pin.
  std::map<std::pair<const YINST *, const YMPIN *>, int> first_of_pin;
  for (int i = 0; i < n; ++i) {
    auto [it, fresh] = first_of_pin.emplace(std::make_pair(refs[i].inst, refs[i].mpin), i);
    if (!fresh) pins.join(it->second, i);
  }
  // Touching shapes of different model pins join.
  std::vector<std::vector<std::pair<YRECT, int>>> by_layer(layers + 1);
  for (int i = 0; i < n; ++i)
    for (const auto &[layer, r] : refs[i].shapes)
      if (layer >= 1 && layer <= layers && solid(r)) by_layer[layer].push_back({r, i});
  for (auto &shapes : by_layer) {
    if (shapes.empty()) continue;
    YQUAD *tree = Yquad_init(4096, 17592186044416.0);
    for (auto &[r, i] : shapes) Yquad_add(tree, &r, reinterpret_cast<void *>(static_cast<intptr_t>(i)));
    for (auto &[r, i] : shapes)
      for (YQUADITEM *q = Yquad_enumerate(tree, &r, nullptr); q; q = Yquad_enumerate(tree, &r, q)) {
        const int j = static_cast<int>(reinterpret_cast<intptr_t>(q->data));
        if (refs[j].mpin != refs[i].mpin) connected.join(i, j), pins.join(i, j);
      }
    Yquad_free(tree, nullptr);
  }

  // One pin per pin set, one port per connected set, named after their
  // representatives.
  std::vector<std::vector<int>> pin_members(n);
  for (int i = 0; i < n; ++i) pin_members[pins.find(i)].push_back(i);
  std::vector<std::vector<const PortRef *>> connected_members(n);
  for (int i = 0; i < n; ++i) connected_members[connected.find(i)].push_back(&refs[i]);
  std::vector<bool> done(n, false);
  for (int p = 0; p < n; ++p) {
    if (pin_members[p].empty()) continue;
    bool pin_made = false;
    for (int i : pin_members[p]) {
      const int r = connected.find(i);
      if (done[r]) continue;
      done[r] = true;
      const PortRef &R = refs[r];
      if (!pin_made) {
        if (YMPIN *pin = Ystructure_pin_name((std::string(R.inst->name) + "|" + R.mpin->name).c_str(), 0)) {
          pin->type = R.mpin->type;
          pin->flags = R.mpin->flags;
        }
        pin_made = true;
      }
      YPORT *port = Ystructure_port_name((std::string(R.inst->name) + "|" + (R.port->name ? R.port->name : "")).c_str());
      if (port) port->flags = static_cast<unsigned char>(port->flags | (R.port->flags & 0x04));
      Ystructure_port_init(2);
      give_shapes(connected_members[r], layers);
    }
  }
  Ystructure_version_end();
  Ystructure_end_model();

  // The new instance takes the members' nets.
  std::map<std::tuple<const YINST *, const YMPIN *, const YPORT *>, int> ref_of;
  for (int i = 0; i < n; ++i) ref_of.emplace(std::make_tuple(refs[i].inst, refs[i].mpin, refs[i].port), i);
  // The finished model is centred on its origin: the instance stands at
  // the centre of the outline, where the members were.
  if (YINST *merged = Ystructure_inst_init(name.c_str(), name.c_str(), 0)) {
    merged->x = (box.x1 + box.x2) / 2;
    merged->y = (box.y1 + box.y2) / 2;
  }
  std::map<int, const YGPIN *> first_pin;  // by pin-set representative
  std::map<std::pair<std::string, int>, bool> bound;
  for (YINST *m : members)
    for (const YGPIN *g = m->pins; g; g = g->next) {
      auto it = g->mpin ? ref_of.find(std::make_tuple(m, g->mpin, g->mpin->ports)) : ref_of.end();
      if (it == ref_of.end()) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "Problem finding global pin.\n");
        continue;
      }
      const int a = pins.find(it->second);
      if (auto seen = first_pin.find(a); seen != first_pin.end()) {
        const YGPIN *f = seen->second;
        if (g->net != f->net) {
          auto net_name = [](int net) { return net >= 1 && net <= numnetsG && netarrayG[net] ? netarrayG[net]->name : ""; };
          Ymessage_print2(YMSG_ERROR, kRoutine, "Merged pin of instance:%s model:%s pin:%s port:%s\n", m->name,
                          m->model->name, g->mpin->name, g->mpin->ports->name ? g->mpin->ports->name : "");
          Ymessage_print2(YMSG_ERROR, kRoutine, "   resides on two different nets:%s (%d) and %s (%d)\n",
                          net_name(g->net), g->net, net_name(f->net), f->net);
        }
        continue;
      }
      first_pin[a] = g;
      if (g->net < 1 || g->net > numnetsG || !netarrayG[g->net]) continue;
      const std::string pin = std::string(refs[a].inst->name) + "|" + refs[a].mpin->name;
      if (bound.emplace(std::make_pair(pin, g->net), true).second) Ystructure_signal_bind(netarrayG[g->net]->name, pin.c_str());
    }
  Ystructure_inst_end();

  // Fixed there, at the centre of the outline, by its centre.
  Ystructure_fix_init(name.c_str());
  Ystructure_fix_type(2);
  Ystructure_fix_loc((box.x1 + box.x2) / 2, nullptr, (box.y1 + box.y2) / 2, nullptr);
  Ystructure_fix_relative("C", "C");
  Ystructure_fix_orient(0);
  Ystructure_fix_end();

  for (YINST *m : members) Ystructure_free_instance(m, 1);
}

}  // namespace

int merge_cells() {
  std::vector<std::vector<YRECT>> outline(numinstsG + 1);
  YQUAD *boundaries = Yquad_init(4096, 17592186044416.0);
  for (int i = 1; i <= numinstsG; ++i) {
    YINST *inst = instarrayG[i];
    const YBOUN *b = inst && inst->model ? inst->model->boundary : nullptr;
    if (!b) continue;
    if (!cut(b->x, b->y, b->count, placement_of(inst),
             text(" (inst:%s model:%s version:%s) ", inst->name, inst->model->name, version_name(inst->model)),
             &outline[i])) {
      Yquad_free(boundaries, nullptr);
      return 1;
    }
    for (const YRECT &r : outline[i]) Yquad_add(boundaries, &r, reinterpret_cast<void *>(static_cast<intptr_t>(i)));
  }
  // Clusters: closed under overlap, each instance queried once.
  std::vector<char> clustered(numinstsG + 1, 0);
  std::vector<std::vector<YINST *>> clusters;
  for (int i = 1; i <= numinstsG; ++i) {
    if (clustered[i] || outline[i].empty()) continue;
    std::vector<int> members{i};
    clustered[i] = 1;
    for (size_t k = 0; k < members.size(); ++k) {
      const int at = members[k];
      for (const YRECT &r : outline[at])
        for (YQUADITEM *q = Yquad_enumerate(boundaries, &r, nullptr); q; q = Yquad_enumerate(boundaries, &r, q)) {
          const int j = static_cast<int>(reinterpret_cast<intptr_t>(q->data));
          if (!clustered[j] && overlaps(r, q->box)) {
            clustered[j] = 1;
            members.push_back(j);
          }
        }
    }
    if (members.size() == 1) {
      clustered[i] = 0;
      continue;
    }
    std::vector<YINST *> cluster;
    for (int m : members) cluster.push_back(instarrayG[m]);
    clusters.push_back(std::move(cluster));
  }
  Yquad_free(boundaries, nullptr);
  if (clusters.empty()) return 0;
  for (auto &cluster : clusters) merge_netlist(cluster);
  Ystructure_instance_end();
  return 0;
}
