// Reshaping the design for the channel router: the pins of macro instances
// turned into pads of one generated pad model, and a virtual region's row
// cells replaced by two row instances that carry all their pins and
// keepouts, the region's nets bound to the row pins found under its pins.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "input.h"
#include "ybuster.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrules.h"
#include "yscale.h"
#include "ystructure_net.h"
#include "ytrans.h"

namespace {

constexpr double kTol = 0.00001;
constexpr double kEmpty = 2251799813685248.0;  // 2^51: the side of an empty box

bool macro_instance(const YINST *inst) {
  if (!inst || !inst->model || (inst->flags2 & INST_PSEUDO)) return false;
  int type = base_model_type(inst->model);
  return type > 64 && type != YMODEL_PAD;
}

bool row_cell(const YINST *inst) { return inst && inst->model && base_model_type(inst->model) <= 64; }

// A model point placed at (x, y) with orientation o (codes above 7 as 0).
// No mirror adjustment is added: placed shapes must lie exactly where the
// instance's own shapes are drawn, and those take none.
void place(double px, double py, double x, double y, int o, double *rx, double *ry) {
  double tx, ty;
  Ytrans_point(px, py, static_cast<YORIENT>(o), &tx, &ty);
  *rx = x + tx, *ry = y + ty;
}

YRECT place_rect(const YRECT &r, double x, double y, int o) {
  double ax, ay, bx, by;
  place(r.x1, r.y1, x, y, o, &ax, &ay);
  place(r.x2, r.y2, x, y, o, &bx, &by);
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

std::string joined(const char *a, const char *b) { return std::string(a ? a : "") + ":" + (b ? b : ""); }

// ---------------------------------------------------------------- simplification

// The smallest n for which "_ICDUMMY::n" names no model.
std::string dummy_model_name() {
  for (int n = 1;; n++) {
    std::string name = "_ICDUMMY::" + std::to_string(n);
    if (!Ystructure_model_find(name.c_str())) return name;
  }
}

// "inst::pin", or "inst::pin:n" with the first free n.
std::string converted_pin_name(const YINST *macro, const YGPIN *pin) {
  std::string base = std::string(macro->name) + "::" + pin->mpin->name;
  if (!Ystructure_inst_find(base.c_str())) return base;
  for (int n = 1;; n++) {
    std::string name = base + ":" + std::to_string(n);
    if (!Ystructure_inst_find(name.c_str())) return name;
  }
}

struct PadLayer {
  int id = 1;
  double w = 2, s = 2, a = 2, p = 4;
};

// The first horizontal routing layer's sizes, or the defaults.
PadLayer pad_layer() {
  PadLayer l;
  RouterTech *t = router_tech();
  for (int i = 1; t && i <= t->nrouting; i++) {
    if (!(t->direction[i] & 1)) continue;
    const char *name = Yreadpar_id2layer(t->layer_id[i]);
    l.id = t->layer_id[i];
    l.w = Yreadpar_width(name);
    l.s = Yreadpar_spacing(name, name);
    l.p = Yreadpar_pitch(name);
    l.a = -1;
    double area = _Yreadpar_minarea(name, 0);
    if (area != -1) l.a = std::max(-1.0, grid_even_ceiling(area / l.w));
    return l;
  }
  Ymessage_print(YMSG_WARNING, "virtual_simplify", "No layer information given.\n");
  Ymessage_print(YMSG_WARNING, nullptr, "Portcell layer defaulting to 1.\n");
  return l;
}

void add_dummy_model(const std::string &name) {
  PadLayer l = pad_layer();
  double w = grid_even_ceiling(l.w);
  double X = grid_even_ceiling(std::max(l.p, w + l.s) / 2), Y = grid_even_ceiling(std::max(l.p, l.a) / 2);
  Ystructure_add_model(name.c_str(), YMODEL_PAD, 1);
  Ystructure_version_init("v1");
  Ystructure_boundary_init();
  for (auto [x, y] : {std::pair{-X, -Y}, {-X, Y}, {X, Y}, {X, -Y}}) Ystructure_boundary_add(x, y);
  Ystructure_boundary_end();
  Ystructure_pin_name("generic", 0);
  Ystructure_pin_type("UNKNOWN");
  Ystructure_port_name("generic_1");
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_layer(l.id);
  for (auto [x, y] : {std::pair{-w / 2, -Y}, {-w / 2, Y}, {w / 2, Y}, {w / 2, -Y}}) Ystructure_port_add(x, y);
  Ystructure_port_end();
  Ystructure_pin_end();
  Ystructure_version_end();
  Ystructure_end_model();
}

// Moves one pin of a macro onto a new instance of the dummy model, with a
// pad record on the side of the core centre that the pin lies on.
void convert_pin(YINST *macro, YGPIN *pin, YMODEL *dummy, double core_centre) {
  std::string name = converted_pin_name(macro, pin);
  RouterGpin *r = rpin(pin);
  double x = r->ntiles >= 1 && r->tiles ? (r->tiles[1].rect.x1 + r->tiles[1].rect.x2) / 2 : macro->x;
  YINST *pad = Ystructure_inst_init(name.c_str(), dummy->name, 1);
  if (!pad) return;
  Ystructure_inst_end();
  for (YGPIN **at = &macro->pins; *at; at = &(*at)->next)
    if (*at == pin) {
      *at = pin->next;
      break;
    }
  pin->next = nullptr;
  pin->inst = pad;
  pad->pins = pin;
  pin->mpin = pad->model->pins;
  pin->port = pin->mpin->ports;
  r->rflags2 &= static_cast<unsigned char>(~RPIN_EQUIV_DONE);
  if (rtilesG) create_pin_tiles(PLANE_REAL, pad, pin, nullptr, 1);
  numpadsG++;
  YPAD *record = Ystructure_add_pad(YPAD_PAD);
  record->inst = pad;
  if (pad_treeG) Yrbtree_insert(pad_treeG, record);
  Ystructure_io(name.c_str());
  Ystructure_io_restrict(x <= core_centre ? "L" : "R");
  Ystructure_endpad();
}

// ---------------------------------------------------------------- row models

struct Box {
  double x1 = kEmpty, y1 = kEmpty, x2 = -kEmpty, y2 = -kEmpty;
  bool empty() const { return x1 > x2; }
};

Box row_cells_box(const std::vector<YINST *> &cells) {
  Box box;
  for (YINST *cell : cells) {
    double l, b, r, t;
    Ystructure_inst_boundary(cell, &l, &b, &r, &t);
    box.x1 = std::min(box.x1, l), box.y1 = std::min(box.y1, b);
    box.x2 = std::max(box.x2, r), box.y2 = std::max(box.y2, t);
  }
  return box;
}

// The row model's frame: its origin is the centre of the row's box, where
// the row instance stands with orientation 0.  Boundary, ports and keepouts
// are all measured from it, so the placed row reproduces the cells' shapes.
struct Frame {
  double x, y;
};

// A cell's port, placed and moved into the row frame, as a port of the
// current row model pin; its secondary geometry comes along.
void copy_cell_port(const YINST *cell, const YPORT *source, Frame f) {
  std::string name = joined(cell->name, source->name);
  Ystructure_port_name(name.c_str());
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_layer(source->layer);
  for (int i = 1; i <= source->numpts; i++) {
    double x, y;
    place(source->x[i], source->y[i], cell->x - f.x, cell->y - f.y, cell->orient, &x, &y);
    Ystructure_port_add(x, y);
  }
  Ystructure_port_end();
  for (const YPGEOM *g = source->pgeom; g; g = g->next) {
    if (g->kind > 1 || g->count < 1) continue;
    YPGEOM *copy = Ystructure_port_secondary();
    if (!copy) return;
    copy->kind = g->kind;
    copy->layer = g->layer;
    copy->count = copy->capacity = g->count;
    if (g->kind == 1) {
      copy->rect = YVECTOR_MALLOC(1, g->count, YRECT);
      for (int i = 1; i <= g->count; i++)
        copy->rect[i] = place_rect(g->rect[i], cell->x - f.x, cell->y - f.y, cell->orient);
    } else {
      copy->x = YVECTOR_MALLOC(1, g->count, double);
      copy->y = YVECTOR_MALLOC(1, g->count, double);
      for (int i = 1; i <= g->count; i++)
        place(g->x[i], g->y[i], cell->x - f.x, cell->y - f.y, cell->orient, &copy->x[i], &copy->y[i]);
    }
  }
}

void copy_cell_pin(const YINST *cell, const YMPIN *source, Frame f) {
  std::string name = joined(cell->name, source->name);
  YMPIN *pin = Ystructure_pin_name(name.c_str(), 0);
  if (!pin) return;
  // The type word holds the pin type and its attribute bits, all copied.
  pin->type = source->type;
  for (const YPORT *port = source->ports; port; port = port->next) copy_cell_port(cell, port, f);
  Ystructure_pin_end();
}

void copy_cell_keepout(const YINST *cell, const YKEEPOUT *source, Frame f) {
  if (!Ystructure_keepout_init(source->flags & ~YKEEPOUT_POLYGON)) return;
  double dx = cell->x - f.x, dy = cell->y - f.y;
  if (source->flags & YKEEPOUT_POLYGON) {
    for (int i = 1; source->poly && i <= source->poly->count; i++) {
      double x, y;
      place(source->poly->x[i], source->poly->y[i], dx, dy, cell->orient, &x, &y);
      Ystructure_keepout_add(x, y);
    }
  } else if (source->rect) {
    YRECT r = place_rect(*source->rect, dx, dy, cell->orient);
    Ystructure_keepout_add(r.x1, r.y1);
    Ystructure_keepout_add(r.x2, r.y2);
  }
  Ystructure_keepout_end(source->layer);
}

// The row model of the cells, with their pins and keepouts, and the row
// instance at the centre of their box.  A row without cells gets neither.
YINST *add_row(const char *name, const std::vector<YINST *> &cells) {
  Box box = row_cells_box(cells);
  if (box.empty()) {
    Ymessage_print2(YMSG_WARNING, "preprocess_virtual_region", "No row cells found for row:%s.\n", name);
    return nullptr;
  }
  Frame f{(box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2};
  Ystructure_add_model(name, YMODEL_STANDARD, 1);
  Ystructure_version_init("v1");
  Ystructure_boundary_init();
  for (auto [x, y] : {std::pair{box.x1, box.y1}, {box.x1, box.y2}, {box.x2, box.y2}, {box.x2, box.y1}})
    Ystructure_boundary_add(x - f.x, y - f.y);
  Ystructure_boundary_end();
  for (YINST *cell : cells)
    for (const YMPIN *pin = cell->model->pins; pin; pin = pin->next) copy_cell_pin(cell, pin, f);
  for (YINST *cell : cells)
    for (const YKEEPOUT *k = cell->model->keepouts; k; k = k->next) copy_cell_keepout(cell, k, f);
  Ystructure_version_end();
  Ystructure_end_model();
  YINST *row = Ystructure_inst_init(name, name, 1);
  if (!row) return nullptr;
  row->x = f.x, row->y = f.y, row->orient = 0;
  Ystructure_inst_end();
  return row;
}

// ---------------------------------------------------------------- extraction

// Which row port a tile of the extraction planes belongs to.
struct ExtractRecord {
  YMPIN *pin;
  YPORT *port;
};

int compare_pointer_pairs(void *a, void *b) {
  auto *p = static_cast<ExtractRecord *>(a), *q = static_cast<ExtractRecord *>(b);
  if (!p || !q) return p == q ? 0 : (p ? 1 : -1);
  auto ordered = [](const void *u, const void *v) {
    auto x = reinterpret_cast<uintptr_t>(u), y = reinterpret_cast<uintptr_t>(v);
    return x == y ? 0 : (x < y ? -1 : 1);
  };
  if (int c = ordered(p->pin, q->pin)) return c;
  return ordered(p->port, q->port);
}

struct LayerRect {
  YRECT rect;
  int layer;
};

// The rectangles of a port placed on an instance: its outline cut by the
// polygon splitter, then its secondary geometry.  A malformed outline is
// reported by the splitter with the context and left out.
void port_rects(const YINST *inst, const YMPIN *mpin, const YPORT *port, std::vector<LayerRect> *out) {
  char context[1024];
  snprintf(context, sizeof context, " (instance:%s model:%s pin:%s port:%s) ", inst->name, inst->model->name,
           mpin->name, port->name ? port->name : "");
  auto bust = [&](const double *x, const double *y, int n, int layer) {
    Ybuster_init();
    for (int i = 1; i <= n; i++) {
      double px, py;
      place(x[i], y[i], inst->x, inst->y, inst->orient, &px, &py);
      Ybuster_addpt(px, py);
    }
    Ybuster_reorder();
    if (!Ybuster_verify(context)) return;
    while (YBUSTBOX *b = Ybuster()) out->push_back({{b->pt[1].x, b->pt[1].y, b->pt[4].x, b->pt[2].y}, layer});
  };
  if (port->numpts == 2) {
    YRECT corners{port->x[1], port->y[1], port->x[2], port->y[2]};
    out->push_back({place_rect(corners, inst->x, inst->y, inst->orient), port->layer});
  } else if (port->numpts >= 4) {
    bust(port->x, port->y, port->numpts, port->layer);
  }
  for (const YPGEOM *g = port->pgeom; g; g = g->next) {
    if (g->kind == 1) {
      for (int i = 1; i <= g->count; i++)
        out->push_back({place_rect(g->rect[i], inst->x, inst->y, inst->orient), g->layer});
    } else if (g->kind == 0 && g->count >= 4) {
      bust(g->x, g->y, g->count, g->layer);
    }
  }
}

bool has_area(const YRECT &r) { return r.x2 - r.x1 > kTol && r.y2 - r.y1 > kTol; }

// One plane per parameter layer holding the row's ports.
class RowPorts {
 public:
  explicit RowPorts(YINST *row) : planes_(static_cast<size_t>(Yreadpar_numlayers()) + 1, nullptr) {
    for (size_t l = 1; l < planes_.size(); l++) planes_[l] = _Ytile_init(compare_pointer_pairs, 0, 20, 0);
    for (YMPIN *pin = row->model->pins; pin; pin = pin->next)
      for (YPORT *port = pin->ports; port; port = port->next) {
        std::vector<LayerRect> rects;
        port_rects(row, pin, port, &rects);
        ExtractRecord *record = &records_.emplace_back(ExtractRecord{pin, port});
        for (LayerRect &r : rects)
          if (valid(r.layer) && has_area(r.rect)) Ytile_add(planes_[static_cast<size_t>(r.layer)], &r.rect, record);
      }
  }
  ~RowPorts() {
    for (YTILEPLANE *p : planes_)
      if (p) Ytile_free(p);
  }
  RowPorts(const RowPorts &) = delete;
  RowPorts &operator=(const RowPorts &) = delete;

  // The row port under a region pin's rectangles: the one at the centre of
  // a rectangle, else the first one a rectangle overlaps.
  const ExtractRecord *under(const std::vector<LayerRect> &rects) const {
    for (LayerRect r : rects) {
      if (!valid(r.layer) || !has_area(r.rect)) continue;
      YTILEPLANE *plane = planes_[static_cast<size_t>(r.layer)];
      YTILE *t = Ytile_find(plane, (r.rect.x1 + r.rect.x2) / 2, (r.rect.y1 + r.rect.y2) / 2);
      if (t && t->data) return static_cast<const ExtractRecord *>(t->data);
      for (t = Ytile_enumerate(plane, &r.rect, nullptr); t; t = Ytile_enumerate(plane, &r.rect, t))
        if (t->data) return static_cast<const ExtractRecord *>(t->data);
    }
    return nullptr;
  }

 private:
  bool valid(int layer) const { return layer >= 1 && static_cast<size_t>(layer) < planes_.size(); }
  std::vector<YTILEPLANE *> planes_;
  std::deque<ExtractRecord> records_;
};

// A region pin waiting for its row pin, with the rectangles of its ports
// placed on the region (cut once, so a malformed outline is reported once).
struct RegionPin {
  YGPIN *pin;
  std::vector<LayerRect> rects;
};

std::vector<RegionPin> region_pins(YINST *region) {
  std::vector<RegionPin> pins;
  for (YGPIN *g = region ? region->pins : nullptr; g; g = g->next) {
    RegionPin &p = pins.emplace_back(RegionPin{g, {}});
    for (const YPORT *port = g->mpin->ports; port; port = port->next) port_rects(region, g->mpin, port, &p.rects);
  }
  return pins;
}

// Binds the net of every awaiting region pin that lies on a port of the row
// to a new pin of the row for that port's model pin.
void extract_row_pins(YINST *row, std::vector<RegionPin> *awaiting) {
  RowPorts ports(row);
  Ystructure_sigbind_setup(row, row->model);
  for (auto at = awaiting->begin(); at != awaiting->end();) {
    const YGPIN *pin = at->pin;
    const ExtractRecord *record = pin->net >= 1 && pin->net <= numnetsG ? ports.under(at->rects) : nullptr;
    // By the net's index: pieces of one net share its name.
    YGPIN *bound = record ? Ystructure_signal_bind_net(pin->net, record->pin->name) : nullptr;
    if (!bound) {
      ++at;
      continue;
    }
    bound->port = record->port;
    at = awaiting->erase(at);
  }
}

// Frees the region instance with its pins and the row cells with theirs;
// the nets left without pins go too.
void remove_region_cells(YINST *region, YINST *top, YINST *bottom) {
  std::set<int> nets;
  std::vector<YINST *> cells;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (inst == region || (row_cell(inst) && inst != top && inst != bottom)) {
      cells.push_back(inst);
      for (YGPIN *g = inst->pins; g; g = g->next) nets.insert(g->net);
    }
  }
  for (YINST *inst : cells) Ystructure_free_instance(inst, 1);
  std::set<int> pinless;
  for (int n : nets)
    if (n >= 1 && n <= numnetsG && netarrayG[n] && !netarrayG[n]->pins) pinless.insert(n);
  free_nets(pinless);
  Ystructure_instance_end();
}

}  // namespace

double grid_even_ceiling(double v) {
  double g;
  if (techG) {
    g = router_tech()->mgrid;
  } else {
    const char *text = Yscale_manufacturing_grid(nullptr);
    g = text ? Yscale_in(atof(text)) : 1;
  }
  // A zero grid (also one the scale text rounds to nothing) leaves v as it is.
  if (std::fabs(g) < kTol) return v;
  return std::ceil(v / (2 * g)) * 2 * g;
}

void virtual_simplify() {
  std::vector<YINST *> macros;
  int count = 0;
  for (int i = 1; i <= numinstsG; i++)
    if (macro_instance(instarrayG[i])) {
      macros.push_back(instarrayG[i]);
      for (YGPIN *g = instarrayG[i]->pins; g; g = g->next) count++;
    }
  Ymessage_print2(YMSG_IMMEDIATE, "virtual_simplify", "There were %d pins converted to pads during simplification.\n",
                  count);
  if (count == 0) return;
  vmodeG |= VMODE_SIMPLIFIED;
  std::string name = dummy_model_name();
  add_dummy_model(name);
  YMODEL *dummy = Ystructure_model_find(name.c_str());
  if (!dummy || !dummy->pins) return;
  const double centre = (SAcoreG[0] + SAcoreG[1]) / 2;
  for (YINST *macro : macros) {
    std::vector<YGPIN *> pins;
    for (YGPIN *g = macro->pins; g; g = g->next) pins.push_back(g);
    for (YGPIN *g : pins) convert_pin(macro, g, dummy, centre);
    macro->flags2 |= INST_PSEUDO;
  }
  Ystructure_instance_end();
}

void extraction_errors(const std::vector<YGPIN *> &pins) {
  if (pins.empty()) {
    Ymessage_print(YMSG_PLAIN, nullptr, "There were no virtual pin extraction errors detected.\n");
    return;
  }
  const int n = static_cast<int>(pins.size());
  Ymessage_print2(YMSG_PLAIN, "extraction_errors",
                  n == 1 ? "%d extraction error found.\n" : "%d extractions error found.\n", n);
  Ymessage_print(YMSG_PLAIN, "extraction_errors", "Unextracted pins detected:\n");
  for (const YGPIN *pin : pins) {
    const YPORT *port = pin->mpin->ports;
    Ymessage_print2(YMSG_ERROR, nullptr, "inst:%s model:%s mpin:%s port:%s\n", pin->inst->name, pin->inst->model->name,
                    pin->mpin->name, port && port->name ? port->name : "");
  }
}

void preprocess_virtual_region(YINST *region, YINST **top, YINST **bottom) {
  std::vector<YINST *> top_cells, bottom_cells;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!row_cell(inst)) continue;
    (static_cast<short>(inst->row) <= 1 ? bottom_cells : top_cells).push_back(inst);
  }
  auto by_x = [](const YINST *a, const YINST *b) { return a->x < b->x; };
  std::stable_sort(top_cells.begin(), top_cells.end(), by_x);
  std::stable_sort(bottom_cells.begin(), bottom_cells.end(), by_x);
  // The region's pins are the ones to find row ports for.
  std::vector<RegionPin> awaiting = region_pins(region);
  YINST *top_row = add_row("ICrow_T", top_cells);
  YINST *bottom_row = add_row("ICrow_B", bottom_cells);
  for (YINST *row : {top_row, bottom_row})
    if (row) extract_row_pins(row, &awaiting);
  std::vector<YGPIN *> left;
  for (const RegionPin &p : awaiting) left.push_back(p.pin);
  extraction_errors(left);
  Ystructure_instance_end();
  remove_region_cells(region, top_row, bottom_row);
  for (int i = 1; i <= numinstsG; i++) rinst(instarrayG[i])->index = i;
  for (YINST *row : {top_row, bottom_row})
    if (row) rinst(row)->rflags |= INST_ENTERED;
  *top = top_row;
  *bottom = bottom_row;
}
