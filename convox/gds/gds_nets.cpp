// Nets of a GDS structure from its labels: each label on a port text layer
// names the placed shapes under it; those grow through touching shapes of
// their layer and through the inferred-port layer pairs, and every
// connected set becomes a net "<label>:<k>".  The short checker reports
// labels of different strings whose nets share a shape.
#include <tcl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gds.h"
#include "gds_extract.h"
#include "gds_query.h"
#include "rules.h"
#include "ymessage.h"
#include "yquad.h"
#include "yrbtree.h"
#include "yscale.h"

extern unsigned bmodeG;

namespace {

constexpr unsigned kVerbose = 0x20000;
constexpr double kTolerance = 0.00001;

bool routing_entry(int index) {
  gds_layer_entry *e = gds_index2gds(index);
  return e && e->design_layer > 0 && Yrules_exist() && (Yreadpar_id2type(e->design_layer) & 0x40);
}

// A member of a set: a copy, its layer entry, whether that is a routing
// layer, and the box of its points (the member order's keys).
struct Member {
  gds_element *copy;
  YRECT key;  // the quad tree's key (a path grown by half its width)
  YRECT box;
  int entry;
  bool routing;
};

// Routing layers first, then lower entries; on one entry the larger
// half-perimeter first, then the smaller left edge, then the smaller bottom.
bool member_before(const Member &a, const Member &b) {
  if (a.entry != b.entry) {
    if (a.routing != b.routing) return a.routing;
    return a.entry < b.entry;
  }
  double pa = (a.box.x2 - a.box.x1) + (a.box.y2 - a.box.y1), pb = (b.box.x2 - b.box.x1) + (b.box.y2 - b.box.y1);
  if (pa != pb) return pa > pb;
  if (std::fabs(a.box.x1 - b.box.x1) >= kTolerance) return a.box.x1 < b.box.x1;
  if (std::fabs(a.box.y1 - b.box.y1) >= kTolerance) return a.box.y1 < b.box.y1;
  return false;
}
// Members equal in that order are one: the same entry, half-perimeter,
// left and bottom edges (whole units, as copies hold them).
struct MemberKey {
  int entry;
  double perimeter, x1, y1;
  bool operator==(const MemberKey &) const = default;
};
struct MemberKeyHash {
  size_t operator()(const MemberKey &k) const {
    size_t h = std::hash<int>()(k.entry);
    for (double v : {k.perimeter, k.x1, k.y1}) h = h * 1000003u ^ std::hash<double>()(v);
    return h;
  }
};
MemberKey key_of(const Member &m) {
  return {m.entry, (m.box.x2 - m.box.x1) + (m.box.y2 - m.box.y1), m.box.x1, m.box.y1};
}

YRECT points_box(const gds_element *e) {
  YRECT r{0, 0, 0, 0};
  gds_points p(e);
  for (int i = 1; i <= e->count; ++i) {
    double x = p.x[i], y = p.y[i];
    if (i == 1) r = {x, y, x, y};
    r = {std::min(r.x1, x), std::min(r.y1, y), std::max(r.x2, x), std::max(r.y2, y)};
  }
  return r;
}

// The disjoint sets of one label string: members kept once in the member
// order (two copies equal in that order are one member).
struct Sets {
  std::vector<Member> members;
  std::vector<int> parent;
  std::unordered_map<MemberKey, int, MemberKeyHash> by_order;
  std::unordered_map<const gds_element *, int> by_copy;

  // The member of a copy, added when new (*fresh tells).
  int insert(gds_element *copy, const YRECT &key, bool *fresh) {
    *fresh = false;
    if (auto it = by_copy.find(copy); it != by_copy.end()) return it->second;
    Member m{copy, key, points_box(copy), copy->entry, routing_entry(copy->entry)};
    auto [at, added] = by_order.emplace(key_of(m), static_cast<int>(members.size()));
    if (added) {
      members.push_back(m);
      parent.push_back(at->second);
      *fresh = true;
    }
    by_copy.emplace(copy, at->second);
    return at->second;
  }
  bool holds(const gds_element *copy) const { return by_copy.count(copy) != 0; }
  int find(int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void unite(int a, int b) {
    a = find(a), b = find(b);
    if (a == b) return;
    // The representative is the set's first member in the member order.
    if (member_before(members[b], members[a])) std::swap(a, b);
    parent[b] = a;
  }
  void clear() {
    members.clear(), parent.clear(), by_order.clear(), by_copy.clear();
  }
};

std::vector<gds_inferred_definition *> inferred_definitions() {
  std::vector<gds_inferred_definition *> out;
  if (YRBTREE *t = gdS ? gdS->inferred_port_definitions : nullptr)
    for (void *d = Yrbtree_enumerate(t, 1); d; d = Yrbtree_enumerate(t, 0))
      out.push_back(static_cast<gds_inferred_definition *>(d));
  return out;
}

struct Found {
  gds_element *copy;
  YRECT key;
};

bool meets(const YRECT &a, const YRECT &b) { return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2; }

// The keys of one layer's quad in a grid of square buckets, made on the
// first search of the layer: flooding searches once or more per shape, and
// a bucket holds the few keys near it where the quad's cells, no smaller
// than the tree's least cell, hold many.  A key over more than kMaxCells
// buckets is kept apart and met by every search.
struct LayerGrid {
  static constexpr long kMaxCells = 64;
  double cell = 1, x0 = 0, y0 = 0;
  long columns = 1, rows = 1;
  std::vector<YQUADITEM *> items;
  std::vector<int> first, members;  // bucket b holds members[first[b] .. first[b + 1])
  std::vector<int> wide;
  std::vector<unsigned> stamp;  // the search that last met an item
  unsigned searches = 0;

  long column(double x) const { return std::clamp(static_cast<long>(std::floor((x - x0) / cell)), 0L, columns - 1); }
  long row(double y) const { return std::clamp(static_cast<long>(std::floor((y - y0) / cell)), 0L, rows - 1); }
  bool is_wide(const YRECT &b) const { return (column(b.x2) - column(b.x1) + 1) * (row(b.y2) - row(b.y1) + 1) > kMaxCells; }
  template <class Visit>
  void each_bucket(const YRECT &b, Visit visit) const {
    for (long j = row(b.y1), j2 = row(b.y2); j <= j2; ++j)
      for (long i = column(b.x1), i2 = column(b.x2); i <= i2; ++i) visit(j * columns + i);
  }

  void build(YQUAD *quad) {
    const YRECT all{-1e300, -1e300, 1e300, 1e300};
    for (YQUADITEM *item = Yquad_enumerate(quad, &all, nullptr); item; item = Yquad_enumerate(quad, &all, item))
      items.push_back(item);
    if (items.empty()) return;
    // Buckets twice the median key's longer side, larger where the extent
    // would make more buckets than four a key.
    std::vector<double> sides;
    YRECT extent = items[0]->box;
    for (YQUADITEM *item : items) {
      const YRECT &b = item->box;
      sides.push_back(std::max(b.x2 - b.x1, b.y2 - b.y1));
      extent = {std::min(extent.x1, b.x1), std::min(extent.y1, b.y1), std::max(extent.x2, b.x2), std::max(extent.y2, b.y2)};
    }
    std::nth_element(sides.begin(), sides.begin() + sides.size() / 2, sides.end());
    cell = std::max(1.0, 2 * sides[sides.size() / 2]);
    const double most = 4.0 * static_cast<double>(items.size()) + 16;
    while (((extent.x2 - extent.x1) / cell + 1) * ((extent.y2 - extent.y1) / cell + 1) > most) cell *= 2;
    x0 = extent.x1, y0 = extent.y1;
    columns = static_cast<long>((extent.x2 - extent.x1) / cell) + 1;
    rows = static_cast<long>((extent.y2 - extent.y1) / cell) + 1;
    first.assign(columns * rows + 1, 0);
    for (int k = 0; k < static_cast<int>(items.size()); ++k)
      if (is_wide(items[k]->box)) wide.push_back(k);
      else each_bucket(items[k]->box, [&](long b) { ++first[b + 1]; });
    for (size_t b = 1; b < first.size(); ++b) first[b] += first[b - 1];
    members.resize(first.back());
    std::vector<int> filled(first.begin(), first.end() - 1);
    for (int k = 0; k < static_cast<int>(items.size()); ++k)
      if (!is_wide(items[k]->box)) each_bucket(items[k]->box, [&](long b) { members[filled[b]++] = k; });
    stamp.assign(items.size(), 0);
  }
  // The items whose keys meet the window, each once.
  template <class Visit>
  void search(const YRECT &w, Visit visit) {
    if (items.empty() || w.x2 < x0 || w.y2 < y0) return;
    if (++searches == 0) std::fill(stamp.begin(), stamp.end(), 0), searches = 1;
    auto meet = [&](int k) {
      if (stamp[k] == searches) return;
      stamp[k] = searches;
      if (meets(items[k]->box, w)) visit(items[k]);
    };
    for (int k : wide) meet(k);
    each_bucket(w, [&](long b) {
      for (int m = first[b]; m < first[b + 1]; ++m) meet(members[m]);
    });
  }
};

struct Search {
  gds_qtree *tree;
  std::vector<std::unique_ptr<LayerGrid>> grids;  // by layer entry, made when first searched
  explicit Search(gds_qtree *t) : tree(t), grids(t->layer_count + 1) {}

  // The copies of one layer whose keys meet the window and which share a
  // point with the shape.
  std::vector<Found> touching(int layer, const YRECT &window, const gds_element *shape) {
    std::vector<Found> out;
    if (layer < 1 || layer > tree->layer_count || !tree->quads[layer]) return out;
    if (!grids[layer]) {
      grids[layer] = std::make_unique<LayerGrid>();
      grids[layer]->build(tree->quads[layer]);
    }
    grids[layer]->search(window, [&](YQUADITEM *item) {
      gds_element *copy = gds_qtree_copy(tree, item);
      if (copy != shape && gds_obj_intersect(shape, copy)) out.push_back({copy, item->box});
    });
    return out;
  }
};

// Everything reachable from a member joined to its set, each new member
// grown once.
void flood(Search &search, Sets &sets, int start, const std::vector<gds_inferred_definition *> &definitions) {
  std::vector<int> stack{start};
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    const Member s = sets.members[at];
    auto join = [&](const std::vector<Found> &found) {
      for (const Found &f : found) {
        bool fresh = false;
        int j = sets.insert(f.copy, f.key, &fresh);
        sets.unite(at, j);
        if (fresh) stack.push_back(j);
      }
    };
    join(search.touching(s.entry, {s.key.x1 - 1, s.key.y1 - 1, s.key.x2 + 1, s.key.y2 + 1}, s.copy));
    for (const gds_inferred_definition *d : definitions)
      if (d->second == s.entry) join(search.touching(d->first, s.key, s.copy));
  }
}

void trace_found(const char *label, const gds_element *copy, int layer) {
  if (!(bmodeG & kVerbose)) return;
  gds_layer_entry *e = gds_index2gds(layer);
  Ymessage_print2(YMSG_PLAIN, nullptr, "found port named:%s with %d points on layer:%d:%d (%s)\n", label, copy->count,
                  e->layer, e->datatype, gds_layer_name(layer));
  char bx[64], by[64];
  gds_points p(copy);
  for (int i = 1; i <= copy->count; ++i)
    Ymessage_print2(YMSG_PLAIN, nullptr, "%4.2f %4.2f (%s %s)\n", double(p.x[i]), double(p.y[i]),
                    Yscale_out_string(bx, p.x[i], 0), Yscale_out_string(by, p.y[i], 0));
}

// A label's window, traced with the verbose bit.
YRECT label_window(const gds_element *label) {
  const YRECT w = gds_label_window(label, false);
  if (bmodeG & kVerbose) {
    char a[64], b[64], c[64], d[64];
    Ymessage_print2(YMSG_PLAIN, nullptr, "searching for signal:%s @ (%4.2f %4.2f) (%4.2f %4.2f)\n",
                    gds_element_string(label), w.x1, w.y1, w.x2, w.y2);
    Ymessage_print2(YMSG_PLAIN, nullptr, "                        @ (%s %s) (%s %s)\n", Yscale_out_string(a, w.x1, 0),
                    Yscale_out_string(b, w.y1, 0), Yscale_out_string(c, w.x2, 0), Yscale_out_string(d, w.y2, 0));
  }
  return w;
}

// The sets of one string made nets, in the order of their first members.
void make_nets(gds_net_context *context, const std::string &label, Sets &sets) {
  std::map<int, std::vector<int>> by_root;
  for (int i = 0; i < static_cast<int>(sets.members.size()); ++i) by_root[sets.find(i)].push_back(i);
  std::vector<std::vector<int> *> order;
  for (auto &[root, members] : by_root) order.push_back(&members);
  auto first = [&](const std::vector<int> *m) {
    return *std::min_element(m->begin(), m->end(),
                             [&](int a, int b) { return member_before(sets.members[a], sets.members[b]); });
  };
  std::sort(order.begin(), order.end(), [&](const std::vector<int> *a, const std::vector<int> *b) {
    return member_before(sets.members[first(a)], sets.members[first(b)]);
  });
  int k = 0;
  for (std::vector<int> *set : order) {
    std::sort(set->begin(), set->end(), [&](int a, int b) { return member_before(sets.members[a], sets.members[b]); });
    auto *net = new gds_net{};
    const std::string name = label + ":" + std::to_string(++k);
    net->name = gds_clone(name.c_str());
    for (int i : *set) net->members.push_back(sets.members[i].copy);
    context->list.push_back(net);
    context->names[name] = static_cast<int>(context->list.size());
  }
  sets.clear();
}

}  // namespace

void gds_label_nets(gds_net_context *context, gds_qtree *tree) {
  if (!tree || !tree->structure) return;
  gds_conversion_init();
  std::vector<gds_element *> labels;
  for (gds_element *e = tree->structure->first; e; e = e->next) {
    if (e->kind != GDS_TEXT) continue;
    gds_trace_label(e);
    if (e->count >= 1 && gds_is_port_text_layer(e->entry) && gds_element_string(e)) labels.push_back(e);
  }
  std::stable_sort(labels.begin(), labels.end(), [](const gds_element *a, const gds_element *b) {
    return strcmp(gds_element_string(a), gds_element_string(b)) < 0;
  });
  const std::vector<gds_inferred_definition *> definitions = inferred_definitions();
  Sets sets;
  Search search(tree);
  const char *previous = nullptr;
  for (gds_element *label : labels) {
    const char *string = gds_element_string(label);
    if (previous && strcmp(previous, string)) make_nets(context, previous, sets);
    previous = string;
    const YRECT window = label_window(label);
    int first = -1;
    for (int i = 1; i <= tree->layer_count; ++i) {
      if (!gds_port_pair(label->entry, i)) continue;
      for (const Found &f : search.touching(i, window, label)) {
        trace_found(string, f.copy, i);
        bool fresh = false;
        int j = sets.insert(f.copy, f.key, &fresh);
        if (first >= 0) sets.unite(first, j);
        first = j;
        if (fresh && !definitions.empty()) flood(search, sets, j, definitions);
      }
    }
  }
  if (previous) make_nets(context, previous, sets);
}

void gds_sort_net_members(gds_net *net) {
  std::stable_sort(net->members.begin(), net->members.end(),
                   [](const gds_element *a, const gds_element *b) { return a->entry < b->entry; });
}

void gds_free_context(gds_net_context *context) {
  for (gds_net *net : context->list) {
    gds_free(net->name);
    delete net;
  }
  context->list.clear();
  context->names.clear();
  gds_free_qtree(context->gds_tree);
  context->gds_tree = nullptr;
}

gds_qtree *gds_build_nets(gds_net_context *context, gds_structure *structure) {
  context->gds_tree = nullptr;  // the caller's to release
  gds_free_context(context);
  gds_qtree *tree = gds_build_qtree(structure, -1);
  gds_label_nets(context, tree);
  for (gds_net *net : context->list) gds_sort_net_members(net);
  context->gds_tree = tree;
  return tree;
}

void gds_detect_shorts(Tcl_Interp *interp, gds_structure *structure) {
  gds_net_context context;
  context.gds_tree = gds_build_qtree(structure, -1);
  gds_label_nets(&context, context.gds_tree);
  // Nets grouped by their count of shapes that are not labels, in the
  // order the nets were made.
  std::map<size_t, std::vector<gds_net *>> by_count;
  std::unordered_map<const gds_net *, std::unordered_set<const gds_element *>> shapes;
  for (gds_net *net : context.list) {
    auto &own = shapes[net];
    for (const gds_element *m : net->members)
      if (m->kind != GDS_TEXT) own.insert(m);
    if (!own.empty()) by_count[own.size()].push_back(net);
  }
  for (auto &[count, nets] : by_count) {
    for (size_t a = 0; a + 1 < nets.size(); ++a) {
      Tcl_Obj *sublist = nullptr;
      for (size_t b = a + 1; b < nets.size(); ++b) {
        const auto &theirs = shapes[nets[b]];
        bool shorted = false;
        for (const gds_element *m : shapes[nets[a]])
          if (theirs.count(m)) {
            shorted = true;
            break;
          }
        if (!shorted) continue;
        if (!sublist) {
          sublist = Tcl_NewListObj(0, nullptr);
          Tcl_ListObjAppendElement(nullptr, sublist, Tcl_NewStringObj(nets[a]->name, -1));
        }
        Tcl_ListObjAppendElement(nullptr, sublist, Tcl_NewStringObj(nets[b]->name, -1));
      }
      if (!sublist) continue;
      Tcl_IncrRefCount(sublist);
      Tcl_AppendElement(interp, Tcl_GetString(sublist));
      Tcl_DecrRefCount(sublist);
    }
  }
  gds_free_context(&context);
}
