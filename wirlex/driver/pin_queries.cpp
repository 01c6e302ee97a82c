// The pin command's queries: where the pins of an instance or a row lie
// (icpin detect), which pins crowd, are covered or are walled in (icpin
// proximity), and the database of the ports no net uses (icpin
// unconnected), which the icpin command holds as its client data.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "driver.h"
#include "input.h"
#include "pins.h"
#include "satime.h"
#include "yquad.h"
#include "yrbtree.h"
#include "yrow.h"
#include "yrules.h"
#include "yscale.h"
#include "ystring.h"

namespace {

constexpr const char *kRoutine = "icpin";
// Stands for an unbounded extent: whole-plane searches span -kPlane to kPlane, and the side search
// of detect_pins starts from it, so that the first usable tile wins.
constexpr double kPlane = 8796093022208.0;  // 2^43
// Coordinates nearer than this count as equal when columns are ordered, when abutting columns are
// matched and when sides tie.
constexpr double kTolerance = 0.00001;

// Returns false so that the bool parsers can print and leave in one statement. False converts to
// 0, which is TCL_OK, so int functions must write "return fail(...), TCL_ERROR".
bool fail(const char *format, const char *word = nullptr) {
  Ymessage_print2(YMSG_ERROR, kRoutine, format, word);
  return false;
}

// The interpreter's result, unshared, to append list elements to.
Tcl_Obj *list_result(Tcl_Interp *interp) {
  // Tcl does not allow a shared object to be modified. A shared result is replaced by a new empty
  // list, which drops its contents, so the command functions reset the result before they collect
  // anything.
  if (Tcl_IsShared(Tcl_GetObjResult(interp))) Tcl_SetObjResult(interp, Tcl_NewListObj(0, nullptr));
  return Tcl_GetObjResult(interp);
}

// A word shorter than the prefix does not match: "-lay" accepts "-layer" but "-la" fails.
bool begins(std::string_view word, std::string_view prefix) { return word.substr(0, prefix.size()) == prefix; }

// The transposed temporary planes hold x and y exchanged.
YRECT exchanged(const YRECT &r) { return {r.y1, r.x1, r.y2, r.x2}; }

// Null data, a tile with nothing in it, counts as not blocking.
bool flagged(const TILEDATA *d) { return d && (d->flags & (TD_OBS | TD_KEEPIN | TD_PIN)); }

// ================================================================ detect

enum DetectMode { kAll = 1, kAllCon, kLeft, kRight, kBottom, kTop, kAverage };

// Zero or null means "not given" in the fields. `mode` holds a DetectMode; `side` holds the second
// side word, which breaks ties between tiles equally far to the first.
struct DetectRequest {
  YINST *inst = nullptr;
  int row = 0, type = 0, net = 0, mode = 0, side = 0, layer = 0;
  bool implicit = false;
};

// Fills the request from the words in any order, then checks what they add up to. The subcommand
// word itself is inside the range scanned and is skipped by its "det" prefix.
bool detect_words(Tcl_Interp *interp, int argc, const char *argv[], DetectRequest *q) {
  // Moves the caller's index onto the option's value, so the loop goes on behind it. Null means
  // the message is already printed and the caller just returns false.
  auto value = [&](int *i, const char *option) -> const char * {
    if (*i + 1 < argc) return argv[++*i];
    Ymessage_print2(YMSG_ERROR, kRoutine, "Missing argument to %s option.\n", option);
    return nullptr;
  };
  // The order of the side words matters: "-left -top" asks for the leftmost tile and, among
  // equals, the topmost, while "-top -left" asks the reverse.
  auto side_word = [&](int side) {
    if (q->mode) q->side = side;
    else q->mode = side;
  };
  for (int i = 1; i < argc; i++) {
    std::string_view w = argv[i];
    const char *v = nullptr;
    if (begins(w, "det")) continue;
    if (begins(w, "-pint")) {
      if (!(v = value(&i, "-pintype"))) return false;
      if (!(q->type = Ystructure_check_pin_type(v))) return fail("Unknown pin type:%s\n", v);
    } else if (w == "-net") {
      if (!(v = value(&i, "-net")) || !(q->net = pin_net_word(interp, kRoutine, v))) return false;
    } else if (begins(w, "-lay")) {
      if (!(v = value(&i, "-layer")) || !(q->layer = pin_layer_word(kRoutine, v))) return false;
    } else if (w == "-row") {
      if (!(v = value(&i, "-row"))) return false;
      // The word is tried as an instance first, and then the request covers that instance alone.
      // Only otherwise is it a row number from 1 to numRowsG; a word that is no integer becomes 0
      // and fails the same range check.
      if (!(q->inst = ICrow_find_instance(v, 0))) {
        q->row = Ystr_isa_integer(v) ? atoi(v) : 0;
        if (q->row < 1 || q->row > numRowsG) return fail("Invalid row specified:%s.\n", v);
      }
    } else if (w == "-inst") {
      if (!(v = value(&i, "-inst"))) return false;
      if (!(q->inst = Ystructure_inst_find(v))) return fail("Could not find row instance:%s\n", v);
    } else if (w == "-left" || w == "-top") {
      side_word(w == "-left" ? kLeft : kTop);
    } else if (begins(w, "-rig") || begins(w, "-bot")) {
      side_word(begins(w, "-rig") ? kRight : kBottom);
    } else if (begins(w, "-ave")) {
      q->mode = kAverage;
    } else if (w == "-all" || w == "-allcon") {
      q->mode = w == "-all" ? kAll : kAllCon;
    } else if (w == "-implicit") {
      q->implicit = true;
    } else {
      return fail("Unknown argument to icpin detect:%s\n", argv[i]);
    }
  }
  if (!q->inst && !q->row) return fail("Instance or row info must be supplied to detect function.\n");
  // A net may stand in for the type. The unspecified type set here makes type_matches accept
  // power, ground and special pins only, so signal pins on the net are not answered.
  if (!q->type) {
    if (!q->net) return fail("Pin type must be specified for the detect function.\n");
    q->type = YPIN_UNSPECIFIED;
  }
  if (!q->mode) q->mode = kAll;
  return true;
}

// Only the low four bits of the model pin's type hold the code compared here; the higher bits are
// masked off.
bool type_matches(int type, const YMPIN *m) {
  const int code = m->type & 0xf;
  return type == YPIN_UNSPECIFIED ? code == YPIN_POWER || code == YPIN_GROUND || code == YPIN_SPECIAL : code == type;
}

// Pins without a model pin are refused first, so the code behind this test can read mpin->name
// directly.
bool candidate(const DetectRequest &q, const YGPIN *p) {
  return p->mpin && (!q.net || p->net == q.net) && type_matches(q.type, p->mpin);
}

// The pin's routing-layer tiles the request considers.
std::vector<const PinTile *> considered_tiles(const DetectRequest &q, YGPIN *p) {
  // The pointers lead into the pin's own tile array, which counts from 1, and hold only as long as
  // that array is left alone. Entries without tile data are skipped, so callers can read
  // data->layer.
  std::vector<const PinTile *> out;
  RouterGpin *g = rpin(p);
  for (int i = 1; i <= g->ntiles; i++)
    if (g->tiles[i].data && (!q.layer || g->tiles[i].data->layer == q.layer)) out.push_back(&g->tiles[i]);
  return out;
}

const char *detect_layer_name(int layer) {
  // Keeps an index outside 1 to nlayers away from the name lookup.
  return layer >= 1 && layer <= router_tech()->nlayers ? router_layer_name(layer) : "ERROR";
}

// Adds the words as one nested list, so each call makes exactly one element of the command's
// result.
void append_list(Tcl_Interp *interp, const std::vector<std::string> &words) {
  Tcl_Obj *e = Tcl_NewListObj(0, nullptr);
  for (const std::string &w : words) Tcl_ListObjAppendElement(nullptr, e, Tcl_NewStringObj(w.c_str(), -1));
  Tcl_ListObjAppendElement(nullptr, list_result(interp), e);
}

std::string tile_text(const YRECT &r, int layer) {
  return user_lengths({r.x1, r.y1, r.x2, r.y2}) + " " + detect_layer_name(layer);
}

// ---- merged geometry in the transposed planes

struct MergeState {
  std::vector<int> layers;  // layers painted since the planes were emptied
  // Takes the rectangle in real coordinates; the exchange of x and y matters only when tiles are
  // read back. The layer is recorded once however often it is painted, since pin_output_merged
  // visits and empties just the recorded layers.
  void paint(int layer, YRECT *r, int net, bool eps) {
    if (layer < 1 || layer > router_tech()->nlayers) return;
    (eps ? epstile_create : tile_create)(PLANE_VTEMP2, layer, r, net, TD_METAL);
    if (std::find(layers.begin(), layers.end(), layer) == layers.end()) layers.push_back(layer);
  }
};

// Orders by left edge, then by bottom edge. Left edges of 10 and 10.000004 count as the same
// column position, and the bottom edges decide. Growth only runs rightwards, so a rectangle has to
// start from the leftmost column left over.
int compare_columns(const void *a, const void *b) {
  const YRECT &p = *static_cast<const YRECT *>(a), &q = *static_cast<const YRECT *>(b);
  if (std::fabs(p.x1 - q.x1) >= kTolerance) return p.x1 < q.x1 ? -1 : 1;
  if (std::fabs(p.y1 - q.y1) >= kTolerance) return p.y1 < q.y1 ? -1 : 1;
  return 0;
}

// One metal tile of a plane. The tile pointer is how a tile met in a plane search is traced back
// to its column. Pointers to columns are handed around, so the vector must not change size or
// order once growing starts.
struct Column {
  YRECT rect;  // real coordinates
  YTILE *tile;
  bool taken;
};

// The metal columns touching the column's right side, from the top down.
std::vector<Column *> right_columns(YTILEPLANE *plane, std::vector<Column> &columns, const Column &c) {
  std::vector<Column *> out;
  // A strip one unit wide along the right edge, turned into the plane's exchanged coordinates for
  // the search.
  YRECT strip = exchanged({c.rect.x2, c.rect.y1, c.rect.x2 + 1, c.rect.y2});
  for (YTILE *t = Ytile_enumerate(plane, &strip, nullptr); t; t = Ytile_enumerate(plane, &strip, t)) {
    if (!t->data) continue;
    // The strip also reaches tiles that start a little further right. With a right edge at 40, a
    // tile starting at 40 is a neighbour, but one starting at 40.5 is not.
    for (Column &o : columns)
      if (o.tile == t && std::fabs(o.rect.x1 - c.rect.x2) < kTolerance) out.push_back(&o);
  }
  // The order settles ties in pin_grow_rect: a later neighbour must give a strictly larger area,
  // so of two equal ones the upper wins.
  std::sort(out.begin(), out.end(), [](const Column *a, const Column *b) { return a->rect.y2 > b->rect.y2; });
  return out;
}

double area(const YRECT &r) { return (r.x2 - r.x1) * (r.y2 - r.y1); }

// The largest rectangle from the column's left side rightwards through the
// metal columns that touch one another, the columns it runs through in
// `path`.
YRECT pin_grow_rect(YTILEPLANE *plane, std::vector<Column> &columns, const Column &c, const YRECT &rect,
                    std::vector<Column *> *path) {
  // Recursion tries every neighbour and keeps the largest area, with the ungrown rectangle as the
  // fallback. From a column 0 0 10 10 (area 100) into a neighbour 10 0 30 6, the candidate is 0 0
  // 30 6 with area 180, so growing wins although height is lost.
  YRECT best = rect;
  std::vector<Column *> best_path;
  for (Column *n : right_columns(plane, columns, c)) {
    // Columns that only meet at a corner pass this test, but their candidate has no height and so
    // no area, and cannot beat a real rectangle. The recursion ends because each neighbour begins
    // where the present column stops.
    if (n->taken || n->rect.y1 > rect.y2 || rect.y1 > n->rect.y2) continue;
    YRECT candidate{rect.x1, std::max(rect.y1, n->rect.y1), n->rect.x2, std::min(rect.y2, n->rect.y2)};
    // Starts with the neighbour itself; the recursive call appends the columns it went on through.
    // The starting column is never in the path, so the caller has to treat it separately.
    std::vector<Column *> grown_path{n};
    YRECT grown = pin_grow_rect(plane, columns, *n, candidate, &grown_path);
    if (area(grown) > area(best)) best = grown, best_path = std::move(grown_path);
  }
  path->insert(path->end(), best_path.begin(), best_path.end());
  return best;
}

// Compares rows only. A rectangle spans the full width of each column on its path, so holding the
// column's rows means holding the whole column.
bool covers_rows(const YRECT &r, const YRECT &column) {
  return r.y1 <= column.y1 + kTolerance && column.y2 <= r.y2 + kTolerance;
}

// One result element, the name then every merged rectangle; the planes are
// emptied on the way.
void pin_output_merged(Tcl_Interp *interp, MergeState *m, const char *name) {
  // The words stay empty until metal is found, so nothing painted means no element at all, not a
  // lone name.
  std::vector<std::string> words;
  // Makes the answer run by ascending layer, whatever order the shapes were painted in.
  std::sort(m->layers.begin(), m->layers.end());
  for (int layer : m->layers) {
    YTILEPLANE *plane = tile_plane(PLANE_VTEMP2, layer);
    std::vector<Column> columns;
    YRECT all{-kPlane, -kPlane, kPlane, kPlane};
    for (YTILE *t = Ytile_enumerate(plane, &all, nullptr); t; t = Ytile_enumerate(plane, &all, t))
      if (t->data) {
        YRECT stored;
        Ytile_rect(t, &stored);
        // The rectangle is turned back to real coordinates here, so that all later work on columns
        // is in x and y as the user knows them.
        columns.push_back({exchanged(stored), t, false});
      }
    std::stable_sort(columns.begin(), columns.end(),
                     [](const Column &a, const Column &b) { return compare_columns(&a.rect, &b.rect) < 0; });
    // A column leaves the tree once a rectangle holds all of it, so that
    // the rectangles answered cover all the metal.
    for (Column &c : columns) {
      // Columns swallowed by an earlier rectangle start none of their own.
      if (c.taken) continue;
      c.taken = true;
      if (words.empty()) words.emplace_back(name);
      std::vector<Column *> path;
      const YRECT best = pin_grow_rect(plane, columns, c, c.rect, &path);
      words.push_back(tile_text(best, layer));
      // Growing may have cut rows off the starting column. With columns 0 0 10 10 and 10 0 30 6,
      // the best rectangle 0 0 30 6 leaves out rows 6 to 10, so 0 0 10 10 is answered as well.
      if (!covers_rows(best, c.rect)) words.push_back(tile_text(c.rect, layer));
      // A column that is only partly inside the rectangle stays available and later starts its
      // own, so its remaining rows are still answered.
      for (Column *n : path)
        if (covers_rows(best, n->rect)) n->taken = true;
    }
    // The next pin is painted on the same planes and would otherwise merge with this one. The tile
    // pointers in `columns` must not be used after this.
    Ytile_empty(plane);
  }
  m->layers.clear();
  if (!words.empty()) append_list(interp, words);
}

void paint_pin(MergeState *m, const DetectRequest &q, YGPIN *p) {
  for (const PinTile *t : considered_tiles(q, p)) {
    // A copy, since painting takes a pointer to a rectangle that may be written to, and the pin's
    // own tile must stay as it is.
    YRECT r = t->rect;
    m->paint(t->data->layer, &r, t->data->net, false);
  }
}

// The pseudo instance's pin tiles by technology layer, rebuilt after any
// pin change.
struct PseudoEntry {
  // The quad tree is given the address of this rectangle, so an entry must stay where it is while
  // its tree exists.
  YRECT rect;
  YGPIN *pin;
  int layer;
};
struct PseudoIndex {
  std::vector<YQUAD *> trees;  // by routing index, null when empty
  // A deque, because appending to it leaves the existing elements in place; a vector would move
  // them and break the addresses held by the trees.
  std::deque<PseudoEntry> entries;
  // The value of pin_generationG when the trees were built; a difference means they are out of
  // date.
  unsigned generation = 0;
  bool built = false;
};
// Kept between commands, so repeated detect calls build the trees only after a change.
PseudoIndex pin_pseudo_indexG;

// Returns the index, rebuilding it when the change flag is set or the generation has moved on.
// Null means there is no pseudo instance or it has no pins.
PseudoIndex *pseudo_index() {
  PseudoIndex &x = pin_pseudo_indexG;
  if (x.built && (pin_pseudo_changedG || x.generation != pin_generationG)) {
    // The trees go first, because they point into the entries cleared next.
    for (YQUAD *t : x.trees)
      if (t) Yquad_free(t, nullptr);
    x.trees.clear();
    x.entries.clear();
    x.built = false;
  }
  pin_pseudo_changedG = 0;
  YINST *pseudo = pin_pseudo_inst();
  if (!x.built && pseudo && pseudo->pins) {
    x.trees.assign(router_tech()->nlayers + 1, nullptr);
    for (YGPIN *p = pseudo->pins; p; p = p->next) {
      RouterGpin *g = rpin(p);
      for (int i = 1; i <= g->ntiles2; i++) {
        const PinTile &t = g->tiles[i];
        if (!t.data || t.data->layer < 1 || t.data->layer > router_tech()->nlayers) continue;
        // A reference to the slot, so that the tree made on the layer's first tile is stored in
        // the index; layers without tiles keep null.
        YQUAD *&tree = x.trees[t.data->layer];
        if (!tree) tree = Yquad_init(-17592186044416.0, 17592186044416.0);
        // The entry has to be in the deque before it is added to the tree, which needs its final
        // address rather than that of a temporary.
        x.entries.push_back({t.rect, p, t.data->layer});
        Yquad_add(tree, &x.entries.back().rect, &x.entries.back());
      }
    }
    x.built = true;
    x.generation = pin_generationG;
  }
  return x.built ? &x : nullptr;
}

// The pseudo pins over the instance that pass the filters, each painted
// and emitted under its name.
void emit_pseudo_pins(Tcl_Interp *interp, MergeState *m, const DetectRequest &q, YINST *inst) {
  PseudoIndex *index = pseudo_index();
  if (!index) return;
  YRECT box;
  Ystructure_inst_boundary(inst, &box.x1, &box.y1, &box.x2, &box.y2);
  std::vector<YGPIN *> pins;
  // A pin is met once for each of its tiles in the box. The set keeps it from being listed again,
  // while the vector keeps the order of first meeting for the output.
  std::unordered_set<YGPIN *> seen;
  for (int l = 1; l <= router_tech()->nrouting; l++) {
    if (!index->trees[l]) continue;
    for (YQUADITEM *e = Yquad_enumerate(index->trees[l], &box, nullptr); e; e = Yquad_enumerate(index->trees[l], &box, e)) {
      YGPIN *p = static_cast<PseudoEntry *>(e->data)->pin;
      if (candidate(q, p) && seen.insert(p).second) pins.push_back(p);
    }
  }
  // A second search per pin, so that the planes hold one pin's tiles at a time and different pins
  // are not merged under one name. Only the tiles that meet the instance's box are painted, not
  // the pin's whole geometry.
  for (YGPIN *p : pins) {
    for (int l = 1; l <= router_tech()->nrouting; l++) {
      if (!index->trees[l]) continue;
      for (YQUADITEM *e = Yquad_enumerate(index->trees[l], &box, nullptr); e;
           e = Yquad_enumerate(index->trees[l], &box, e)) {
        auto *entry = static_cast<PseudoEntry *>(e->data);
        if (entry->pin == p) m->paint(entry->layer, &entry->rect, p->net, false);
      }
    }
    pin_output_merged(interp, m, p->mpin->name);
  }
}

// The ports of a model pin no instance pin uses, painted as metal of the
// net; false after the buster's report when a port shape is malformed.
bool pin_paint_implicit(MergeState *m, YINST *inst, YMPIN *mpin, int layer, int net) {
  // Port shapes are in model coordinates and are placed by the instance's orientation and origin
  // before painting. The caller must have checked that the pin has a name, as it goes into the
  // report text.
  const YMODEL *model = inst->model;
  bool sound = true;
  for (YPORT *port = mpin->ports; port; port = port->next) {
    // Keepout ports are no metal to connect to, and cover ports count only when output_cover_pins
    // says so.
    if ((port->flags & YPORT_KEEPOUT) || (port->cover && !output_cover_pins(-1))) continue;
    const std::string context = std::string(" (model:") + (model->name ? model->name : "") + " version:" +
                                (model->version_name ? model->version_name : "") + " unused pin:" + mpin->name +
                                " port:" + (port->name ? port->name : "") + ") ";
    // Makes the callback for one technology layer. It turns the layer id into a routing index and
    // drops shapes on other layers or outside the requested one, where layer 0 means all.
    auto painter = [&](int id) {
      return [&, id](const YRECT &r) {
        int index = router_tech()->layer_index[id];
        if (index < 1 || index > router_tech()->nrouting || (layer && index != layer)) return;
        YRECT box = r;
        m->paint(index, &box, net, true);
      };
    };
    // A bad outline skips the rest of this port only. The other ports are still tried, so each
    // malformed one gets its report in a single run.
    if (!bust_placed(inst, port->x, port->y, port->numpts, context.c_str(), painter(port->layer))) {
      sound = false;
      continue;
    }
    for (const YPGEOM *g = port->pgeom; g; g = g->next) {
      if (g->kind == 0) {
        // The call stands before "&& sound" so that it runs even after an earlier failure.
        sound = bust_placed(inst, g->x, g->y, g->count, context.c_str(), painter(g->layer)) && sound;
        continue;
      }
      for (int i = 1; i <= g->count; i++) {
        // Works on a copy, since the model's rectangle is shared by its instances. The orientation
        // is applied first and the origin added after; the other order would turn the offset too.
        YRECT r = g->rect[i];
        Ytranslatef2(&r.x1, &r.y1, &r.x2, &r.y2, inst->orient);
        painter(g->layer)({r.x1 + inst->x, r.y1 + inst->y, r.x2 + inst->x, r.y2 + inst->y});
      }
    }
  }
  return sound;
}

// The instances a request looks at: its instance, or those in its row.
std::vector<YINST *> detect_instances(const DetectRequest &q, YINST *only) {
  // An instance in the request takes precedence over a row, and `only` has no effect then.
  if (q.inst) return {q.inst};
  std::vector<YINST *> out;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    // `only` narrows the row to one instance, and gives an empty list if that instance lies in
    // another row.
    if (inst && inst->row == q.row && (!only || inst == only)) out.push_back(inst);
  }
  return out;
}

int detect_allcon(Tcl_Interp *interp, const DetectRequest &q) {
  MergeState m;
  // The merge state starts with no layers recorded, so metal left on these planes by earlier work
  // would be merged into the answer unnoticed.
  for (int l = 1; l <= router_tech()->nlayers; l++) Ytile_empty(tile_plane(PLANE_VTEMP2, l));
  const char *global_pin = nullptr;
  YINST *only = nullptr;
  // Global net definitions are consulted for row requests only. One that names an instance limits
  // the search to it, and if that instance does not exist the answer is empty but no error.
  if (!q.inst && q.net)
    if (SAGLOBALNET *g = SAtime_is_global_net(netarrayG[q.net]->name, nullptr, nullptr)) {
      global_pin = g->pin;
      if (g->inst) only = Ystructure_inst_find(g->inst);
      if (g->inst && !only) return TCL_OK;
    }
  bool sound = true;
  for (YINST *inst : detect_instances(q, only)) {
    bool any = false;
    for (YGPIN *p = inst->pins; p; p = p->next) {
      if (!candidate(q, p)) continue;
      any = true;
      // Painted and output pin by pin, so that two abutting pins stay separate elements even on
      // the same net.
      paint_pin(&m, q, p);
      pin_output_merged(interp, &m, p->mpin->name);
    }
    if (q.inst) emit_pseudo_pins(interp, &m, q, inst);
    // Unused ports stand in only where the instance has no matching pin of its own and the request
    // asked for them.
    if (!any && global_pin && q.implicit)
      for (YMPIN *mp = inst->model->pins; mp; mp = mp->next)
        if (mp->name && std::strcmp(mp->name, global_pin) == 0)
          sound = pin_paint_implicit(&m, inst, mp, q.layer, q.net) && sound;
  }
  // Implicit metal is not output instance by instance; what the planes still hold is answered here
  // under the global pin's name, with abutting shapes joined. Running before the failure check
  // also leaves the planes empty when the command fails.
  if (global_pin) pin_output_merged(interp, &m, global_pin);
  if (!sound) {
    // A failure answers no shapes, as every other refusal of the command.
    Tcl_ResetResult(interp);
    Ymessage_print2(YMSG_ERROR, kRoutine, "A port shape of the pin is malformed.\n");
    return TCL_ERROR;
  }
  return TCL_OK;
}

// Parses the request, hands merged output to detect_allcon, and otherwise collects the tiles in
// one pass. The plain listing is written during that pass; the average and the side search work on
// the collected tiles afterwards.
int detect_pins(Tcl_Interp *interp, int argc, const char *argv[]) {
  DetectRequest q;
  if (!detect_words(interp, argc, argv, &q)) return TCL_ERROR;
  Tcl_ResetResult(interp);
  if (q.mode == kAllCon) return detect_allcon(interp, q);
  std::vector<std::pair<YGPIN *, const PinTile *>> tiles;
  for (YINST *inst : detect_instances(q, nullptr))
    for (YGPIN *p = inst->pins; p; p = p->next) {
      if (!candidate(q, p)) continue;
      std::vector<const PinTile *> mine = considered_tiles(q, p);
      // One element per pin, its name followed by its tiles as they are, unmerged. A pin with no
      // tile on the requested layer is left out.
      if (q.mode == kAll && !mine.empty()) {
        std::vector<std::string> words{p->mpin->name};
        for (const PinTile *t : mine) words.push_back(tile_text(t->rect, t->data->layer));
        append_list(interp, words);
      }
      for (const PinTile *t : mine) tiles.emplace_back(p, t);
    }
  if (q.mode == kAll) return TCL_OK;
  if (q.mode == kAverage) {
    if (tiles.empty()) return TCL_OK;
    // Averages each of the four edges on its own over all tiles. Tiles 0 0 10 10 and 20 0 40 10
    // give 10 0 25 10. The early return above keeps the count from being zero.
    double s[4] = {0, 0, 0, 0};
    for (auto &[p, t] : tiles) s[0] += t->rect.x1, s[1] += t->rect.y1, s[2] += t->rect.x2, s[3] += t->rect.y2;
    const double n = static_cast<double>(tiles.size());
    append_list(interp, {user_lengths({s[0] / n, s[1] / n, s[2] / n, s[3] / n})});
    return TCL_OK;
  }
  // The farthest tile to one side; the tie-break side must lie across it.
  auto value = [](int side, const YRECT &r) {
    return side == kLeft ? r.x1 : side == kRight ? r.x2 : side == kBottom ? r.y1 : r.y2;
  };
  // True when v is worse than the best so far: larger for left and bottom, smaller for right and
  // top. Equal values are not worse.
  auto beyond = [](int side, double v, double best) { return side == kLeft || side == kBottom ? v > best : v < best; };
  auto start = [](int side) { return side == kLeft || side == kBottom ? kPlane : -kPlane; };
  const bool horizontal = q.mode == kLeft || q.mode == kRight;
  // Left or right can only be tied by bottom or top, and the reverse. Any other pair, such as
  // "-left -right", chooses no tile and gives an empty result.
  const bool valid_tie = q.side == 0 || (horizontal ? q.side == kBottom || q.side == kTop
                                                     : q.side == kLeft || q.side == kRight);
  double best = start(q.mode), best2 = q.side ? start(q.side) : 0;
  std::pair<YGPIN *, const PinTile *> chosen{nullptr, nullptr};
  for (auto &[p, t] : tiles) {
    if (t->data->layer < 1 || t->data->layer > router_tech()->nlayers || !valid_tie) continue;
    const double v = value(q.mode, t->rect);
    // For "-left -top", tiles with left edge 5 and top 20, then 5 and 30, then 8 and 90: the first
    // is taken, the second ties on the left and wins by its top, the third is dropped here. On a
    // full tie the later tile is kept.
    if (beyond(q.mode, v, best)) continue;
    if (q.side) {
      const double v2 = value(q.side, t->rect);
      if (std::fabs(v - best) < kTolerance && beyond(q.side, v2, best2)) continue;
      // Must follow each newly chosen tile, also when it won outright, or the next tie would be
      // judged against a tile no longer chosen.
      best2 = v2;
    }
    best = v;
    chosen = {p, t};
  }
  if (chosen.first)
    append_list(interp, {chosen.first->mpin->name, tile_text(chosen.second->rect, chosen.second->data->layer)});
  return TCL_OK;
}

// ================================================================ proximity

enum { kCovered = 1, kIsolated = 2 };
enum { kDistX = 1, kDistY, kDistXY };

// A `kind` of zero means the plain search for near pins. Distances are in internal units, and
// layers and nets of zero mean "not given".
struct ProximityRequest {
  int pin_layer = 0, related = 0, net = 0, kind = 0, dist_kind = 0;
  double dx = 0, dy = 0;
};

// A distance in user units, or with "t" in tracks of the largest pitch.
double distance_word(const char *word) {
  // The length test keeps an empty word from being read before its start. With a largest pitch of
  // 400, "2t" gives 800, as strtod stops at the letter; a word without "t" is scaled from user
  // units.
  const size_t n = std::strlen(word);
  if (n && word[n - 1] == 't') return strtod(word, nullptr) * router_tech()->max_pitch;
  return Yscale_in(strtod(word, nullptr));
}

YRECT search_area(const ProximityRequest &q, const YRECT &t) {
  // Only the directions named by dist_kind widen the tile. With kDistX and dx 10, the tile 100 0
  // 140 20 becomes 90 0 150 20; with no distance given the area is the tile itself.
  const double dx = q.dist_kind == kDistX || q.dist_kind == kDistXY ? q.dx : 0;
  const double dy = q.dist_kind == kDistY || q.dist_kind == kDistXY ? q.dy : 0;
  return {t.x1 - dx, t.y1 - dy, t.x2 + dx, t.y2 + dy};
}

template <class F>
void each_pin(const ProximityRequest &q, F visit) {
  // With a net given both bounds are that net and the loop runs once; otherwise it covers nets 1
  // to numnetsG. Pins on no net are not visited.
  for (int n = q.net ? q.net : 1; n <= (q.net ? q.net : numnetsG); n++)
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) visit(p);
}

Tcl_Obj *pin_pair_obj(const YGPIN *p) {
  Tcl_Obj *w[] = {Tcl_NewStringObj(p->inst->name, -1), Tcl_NewStringObj(p->mpin->name, -1)};
  return Tcl_NewListObj(2, w);
}

// Whether every tile meeting the area on the plane blocks.
bool walled(YTILEPLANE *plane, YRECT area) {
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t))
    if (!flagged(static_cast<const TILEDATA *>(t->data))) return false;
  return true;
}

void pin_covered(Tcl_Interp *interp, const ProximityRequest &q) {
  Tcl_Obj *result = list_result(interp);
  RouterTech *tech = router_tech();
  each_pin(q, [&](YGPIN *p) {
    RouterGpin *g = rpin(p);
    if (q.kind == kCovered) {
      // For cover, one blocking tile of the related layer within the area is enough, and only the
      // pin's tiles on the pin layer are examined.
      for (int i = 1; i <= g->ntiles; i++) {
        const PinTile &t = g->tiles[i];
        if (!t.data || t.data->layer != q.pin_layer) continue;
        YRECT area = search_area(q, t.rect);
        YTILEPLANE *plane = rtilesG[q.related];
        for (YTILE *o = Ytile_enumerate(plane, &area, nullptr); o; o = Ytile_enumerate(plane, &area, o))
          if (flagged(static_cast<const TILEDATA *>(o->data))) {
            Tcl_ListObjAppendElement(nullptr, result, pin_pair_obj(p));
            break;
          }
      }
      return;
    }
    // Cleared by the first opening found on any routing layer that has a direction, around any of
    // the pin's tiles. Both loops test it, so the search stops there.
    bool isolated = true;
    for (int i = 1; i <= g->ntiles && isolated; i++) {
      if (!g->tiles[i].data) continue;
      const YRECT area = search_area(q, g->tiles[i].rect);
      for (int l = 1; l <= tech->nrouting && isolated; l++)
        if (tech->direction[l]) isolated = walled(rtilesG[l], area);
    }
    if (isolated) Tcl_ListObjAppendElement(nullptr, result, pin_pair_obj(p));
  });
}

void pin_proximity(Tcl_Interp *interp, const ProximityRequest &q) {
  // Without -related, pins are compared with others on their own layer.
  const int related = q.related ? q.related : q.pin_layer;
  YQUAD *tree = Yquad_init(4096, 17592186044416.0);
  // The tree takes tiles of all nets even if the request names one, since the neighbours that
  // crowd a pin can belong to any net. It holds the addresses of the pins' own tile rectangles, so
  // the tiles must not change before the tree is freed.
  for (int n = 1; n <= numnetsG; n++)
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      RouterGpin *g = rpin(p);
      for (int i = 1; i <= g->ntiles; i++)
        if (g->tiles[i].data && g->tiles[i].data->layer == related) Yquad_add(tree, &g->tiles[i].rect, p);
    }
  Tcl_Obj *result = list_result(interp);
  each_pin(q, [&](YGPIN *p) {
    std::vector<YGPIN *> near;
    std::unordered_set<YGPIN *> seen;
    RouterGpin *g = rpin(p);
    for (int i = 1; i <= g->ntiles; i++) {
      if (!g->tiles[i].data || g->tiles[i].data->layer != q.pin_layer) continue;
      YRECT area = search_area(q, g->tiles[i].rect);
      for (YQUADITEM *e = Yquad_enumerate(tree, &area, nullptr); e; e = Yquad_enumerate(tree, &area, e)) {
        auto *o = static_cast<YGPIN *>(e->data);
        // The pin's own tiles lie in its area and are left out. A neighbour met through several
        // tiles is listed once, in the order found.
        if (o != p && seen.insert(o).second) near.push_back(o);
      }
    }
    // Pins without neighbours are not answered at all; the others give their instance, their name
    // and the list of neighbours.
    if (near.empty()) return;
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (YGPIN *o : near) Tcl_ListObjAppendElement(nullptr, list, pin_pair_obj(o));
    Tcl_Obj *w[] = {Tcl_NewStringObj(p->inst->name, -1), Tcl_NewStringObj(p->mpin->name, -1), list};
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewListObj(3, w));
  });
  Yquad_free(tree, nullptr);
}

int proximity_pins(Tcl_Interp *interp, int argc, const char *argv[]) {
  // The third word must be either a layer or -isolated, and options are read from the fourth on.
  if (argc < 3) return fail("layer not specified in proximity commnad.\n"), TCL_ERROR;
  ProximityRequest q;
  int start = 3;
  if (std::strcmp(argv[2], "-isolated") == 0) q.kind = kIsolated;
  else if (!(q.pin_layer = pin_layer_word(kRoutine, argv[2]))) return TCL_ERROR;
  for (int i = start; i < argc; i++) {
    std::string_view w = argv[i];
    // Checks that `need` more words follow, without moving the index; the reads afterwards advance
    // it.
    auto missing = [&](int need, const char *message) {
      if (i + need < argc) return false;
      fail(message);
      return true;
    };
    if (w == "-related" || begins(w, "-cover")) {
      const bool cover = w != "-related";
      if (missing(1, cover ? "Missing argument to -coveredby option.\n" : "Missing argument to -related option.\n") ||
          !(q.related = pin_layer_word(kRoutine, argv[++i])))
        return TCL_ERROR;
      if (cover) q.kind = kCovered;
    } else if (w == "-x" || w == "-y") {
      if (missing(1, w == "-x" ? "Missing argument to -x option.\n" : "Missing argument to -y option.\n"))
        return TCL_ERROR;
      (w == "-x" ? q.dx : q.dy) = distance_word(argv[++i]);
      // The last distance option decides the kind.
      q.dist_kind = w == "-x" ? kDistX : kDistY;
    } else if (w == "-xy") {
      if (missing(2, "Missing arguments to -xy option.\n")) return TCL_ERROR;
      q.dx = distance_word(argv[++i]);
      q.dy = distance_word(argv[++i]);
      q.dist_kind = kDistXY;
    } else if (w == "-net") {
      if (missing(1, "Missing argument to -net option.\n") || !(q.net = pin_net_word(interp, kRoutine, argv[++i])))
        return TCL_ERROR;
    } else {
      return fail("Unknown option to proximity command: %s\n", argv[i]), TCL_ERROR;
    }
  }
  Tcl_ResetResult(interp);
  if (q.kind == kCovered) {
    // Reached with no pin layer when -isolated and -coveredby are combined, because the latter
    // overrides the kind.
    if (!q.pin_layer) return fail("Pin layer is not specified or invalid.\n"), TCL_ERROR;
    if (!q.related) return fail("Cover layer (related layer) is not specified.\n"), TCL_ERROR;
    if (q.related == q.pin_layer) return fail("Cover layer can not be the same as pin layer.\n"), TCL_ERROR;
  }
  // Cover and isolation work without a distance, using the bare tile; the plain search has no
  // meaning without one and is refused.
  if (q.kind) pin_covered(interp, q);
  else if (q.dist_kind) pin_proximity(interp, q);
  else return fail("No proximity distance type specified.\n"), TCL_ERROR;
  return TCL_OK;
}

// ================================================================ unconnected pins

struct UNCONNPIN {
  // A copy of the port shape's rectangle, which the tree refers to by address. The pointers below
  // are borrowed, and clearing the database frees none of them.
  YRECT rect;
  YINST *inst;
  YMPIN *mpin;
  YPORT *port;
  int layer;  // routing-layer index
};

// Has no destructor that releases the tree, so unconnected_clear must run before a database is
// deleted or goes out of scope.
struct UNCONNDB {
  YQUAD *tree = nullptr;
  // A deque for the same reason as the pseudo pin entries: the tree keeps addresses of elements
  // while more are appended.
  std::deque<UNCONNPIN> entries;
};

// The callback unconnected_add has no parameter for its target, so the target is passed here. It
// is set only while unconnected_gather runs, and outside that time the callback does nothing.
UNCONNDB *gatheringG = nullptr;  // the database being filled

void unconnected_add(YGPIN *, YRECT *rect, int layer, YINST *inst, YMPIN *mpin, YPORT *port) {
  if (!gatheringG || !gatheringG->tree) return;
  // The rectangle is copied, and the tree is given the copy's address rather than the caller's.
  gatheringG->entries.push_back({*rect, inst, mpin, port, layer});
  Yquad_add(gatheringG->tree, &gatheringG->entries.back().rect, &gatheringG->entries.back());
}

// Leaves an empty database that can be gathered into again, and accepts one never filled. The
// struct itself stays with the caller.
void unconnected_clear(UNCONNDB *db) {
  if (db->tree) Yquad_free(db->tree, nullptr);
  db->tree = nullptr;
  db->entries.clear();
}

// Fills the database from the instances (all, or one).
void unconnected_gather(UNCONNDB *db, YINST *only) {
  // Dropping the old contents first makes a repeated gather replace the entries instead of
  // doubling them.
  unconnected_clear(db);
  db->tree = Yquad_init(4096, 17592186044416.0);
  gatheringG = db;
  auto gather = [](YINST *inst) {
    // Empty slots of the instance array, instances without a model and switchboxes contribute
    // nothing.
    if (inst && inst->model && base_model_type(inst->model) != YMODEL_SWITCHBOX)
      add_unused_mpins(router_planes(routerG), inst, 0, 0, unconnected_add, nullptr);
  };
  if (only) gather(only);
  else
    for (int i = 1; i <= numinstsG; i++) gather(instarrayG[i]);
  gatheringG = nullptr;
}

// The icpin command's client data changes in place: the command that runs
// this is never deleted.  (Its word form's client data: the object form's
// is Tcl's own link to the word form.)
void set_pin_database(Tcl_Interp *interp, UNCONNDB *db) {
  // Reads the whole record and writes it back with one field changed, so the command's procedures
  // stay as they were. If no such command exists, nothing happens.
  Tcl_CmdInfo info;
  if (!Tcl_GetCommandInfo(interp, kRoutine, &info)) return;
  info.clientData = db;
  Tcl_SetCommandInfo(interp, kRoutine, &info);
}

// An entry must pass every filter that is set; null, zero or the whole plane means not set. The
// compiled expressions belong to Tcl and are not freed here.
struct FindFilters {
  bool area_given = false;
  YRECT area{-kPlane, -kPlane, kPlane, kPlane};
  int layer = 0;
  Tcl_RegExp layer_re = nullptr, name_re = nullptr, inst_re = nullptr;
  YINST *inst = nullptr;
  int type = 0;
};

// An expression error (-1) counts as no match. The search is not anchored, so the filter "A1" also
// accepts "A10".
bool matches(Tcl_Interp *interp, Tcl_RegExp re, const char *text) {
  return Tcl_RegExpExec(interp, re, text, text) == 1;
}

// Reads the words behind "unconnected find" into the filters. On false the message is already out,
// except for a malformed -area list, where Tcl leaves its own in the result.
bool find_words(Tcl_Interp *interp, int argc, const char *argv[], FindFilters *f) {
  for (int i = 3; i < argc; i++) {
    std::string_view w = argv[i];
    auto missing = [&](const char *option) {
      if (i + 1 < argc) return false;
      Ymessage_print2(YMSG_ERROR, kRoutine, "Missing argument to %s unconnected find %s cmd.\n", kRoutine, option);
      return true;
    };
    if (w == "-area") {
      if (missing("-area")) return false;
      int n = 0;
      const char **items = nullptr;
      if (Tcl_SplitList(interp, argv[++i], &n, &items) != TCL_OK) return false;
      std::vector<double> v;
      for (int k = 0; k < n; k++) v.push_back(Yscale_in(strtod(items[k], nullptr)));
      // Tcl allocates the split list in one block. It is freed before the count is checked, so the
      // refusal below does not leak it.
      Tcl_Free(reinterpret_cast<char *>(items));
      if (n != 2 && n != 4) return fail("Wrong number of points specified.\n");
      // A single point becomes a box eps wide and high, because the search works on an area.
      if (n == 2) v.insert(v.end(), {v[0] + router_tech()->eps, v[1] + router_tech()->eps});
      // The two corners may be given in any order.
      f->area = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
      f->area_given = true;
    } else if (begins(w, "-lay")) {
      if (missing("-layer")) return false;
      const char *word = argv[++i];
      int id = _Yreadpar_layer2id(word, 0);
      // Tries the word as a layer name, then as a layer number; if neither fits, the id stays -1
      // and the word serves as an expression on layer names.
      if (id == -1) id = Ystr_isa_integer(word) ? atoi(word) : -1;
      if (id > Yreadpar_numlayers()) {
        Ymessage_print2(YMSG_ERROR, kRoutine, "Layer out of bounds:%d\n", id);
        return false;
      }
      if (!(f->layer_re = Tcl_RegExpCompile(interp, word)))
        return Tcl_ResetResult(interp), fail("Could not compile layer as regular expression:%s\n", word);
      // Entries store routing indices, so the technology id is translated, and the exact index
      // replaces the expression compiled just above.
      if (id > 0) f->layer = router_tech()->layer_index[id], f->layer_re = nullptr;
      if (id > 0 && !f->layer) f->layer = -1;  // a layer that is no routing layer holds no entry
    } else if (begins(w, "-name")) {
      if (missing("-namefilter")) return false;
      if (!(f->name_re = Tcl_RegExpCompile(interp, argv[++i])))
        return Tcl_ResetResult(interp), fail("Could not compile namefilter as regular expression:%s\n", argv[i]);
    } else if (begins(w, "-inst")) {
      if (missing("-instance")) return false;
      const char *word = argv[++i];
      // An exact name goes before an index, so an instance whose name is a number is found by that
      // name. What is neither becomes an expression on instance names.
      if ((f->inst = Ystructure_inst_find(word))) continue;
      if (Ystr_isa_integer(word)) {
        const long n = strtol(word, nullptr, 10);
        if (n > numinstsG || n < 0) {
          Ymessage_print2(YMSG_ERROR, kRoutine, "Instance index is out of bounds:%ld\n", n);
          return false;
        }
        // Zero passes the bounds check but numbers no instance, as the array counts from 1, so it
        // goes on to the expression.
        if (n > 0) {
          f->inst = instarrayG[n];
          continue;
        }
      }
      if (!(f->inst_re = Tcl_RegExpCompile(interp, word)))
        return Tcl_ResetResult(interp), fail("Could not compile instancel as regular expression:%s\n", word);
    } else if (begins(w, "-pin")) {
      if (missing("-pin_type")) return false;
      std::string word = argv[++i];
      // Upper-cased so that the case in which the type is typed makes no difference.
      for (char &c : word) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      f->type = Ystructure_check_pin_type(word.c_str());
    } else {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown option to %s unconnected find cmd:%s\n", kRoutine, argv[i]);
      return false;
    }
  }
  // A pin type alone is not enough; it only narrows a search that has some other filter.
  if (!f->area_given && !f->layer && !f->layer_re && !f->name_re && !f->inst && !f->inst_re) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "no valid filters for %s unconnected command.\n", kRoutine);
    return false;
  }
  return true;
}

void find_entries(Tcl_Interp *interp, UNCONNDB *db, const FindFilters &f) {
  Tcl_Obj *result = list_result(interp);
  YRECT area = f.area;
  for (YQUADITEM *e = Yquad_enumerate(db->tree, &area, nullptr); e; e = Yquad_enumerate(db->tree, &area, e)) {
    const auto *u = static_cast<const UNCONNPIN *>(e->data);
    // The database is a snapshot taken at gather time. An entry is answered only if its model pin
    // is still among the instance's unused pins, so a pin used since then drops out without a new
    // gather.
    YRBTREE *unused = rinst(u->inst)->unused_pins;
    if (!unused || !Yrbtree_search(unused, u->mpin)) continue;
    const char *layer_name = u->layer >= 1 && u->layer <= router_tech()->nlayers ? router_layer_name(u->layer) : nullptr;
    if (f.layer && u->layer != f.layer) continue;
    if (f.layer_re && layer_name && !matches(interp, f.layer_re, layer_name)) continue;
    if (f.type && u->mpin->type != f.type) continue;
    if (f.name_re && !matches(interp, f.name_re, u->mpin->name)) continue;
    if (f.inst && u->inst != f.inst) continue;
    if (f.inst_re && !matches(interp, f.inst_re, u->inst->name)) continue;
    // Each match is one string of keyword and value pairs. The braces keep the four coordinates
    // together when a script reads the string as a list.
    const std::string text = std::string("INST ") + u->inst->name + " MPIN " + u->mpin->name + " PORT " +
                             (u->port->name ? u->port->name : "") + " AREA {" +
                             user_lengths({u->rect.x1, u->rect.y1, u->rect.x2, u->rect.y2}) + "} LAYER " +
                             (layer_name ? layer_name : "");
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(text.c_str(), -1));
  }
}

int unconnected_pins(ClientData data, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 3) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Not enough arguments to %s unconnected command.\n", kRoutine);
    return TCL_ERROR;
  }
  // Null until the first gather and again after free; the command's client data is what keeps the
  // database between calls.
  auto *db = static_cast<UNCONNDB *>(data);
  std::string_view w = argv[2];
  Tcl_ResetResult(interp);
  if (w == "gather") {
    if (argc != 3) return fail("Wrong number of arguments to the gather option.\n"), TCL_ERROR;
    // An existing database is refilled in place, so the pointer the command holds stays valid.
    if (!db) db = new UNCONNDB;
    unconnected_gather(db, nullptr);
    set_pin_database(interp, db);
    return TCL_OK;
  }
  if (w == "free") {
    // Freeing without a database is no error. The client data must be set to null along with the
    // delete, or the next call would receive the freed pointer.
    if (db) {
      unconnected_clear(db);
      delete db;
      set_pin_database(interp, nullptr);
    }
    return TCL_OK;
  }
  if (w != "find") {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown options to %s\n", kRoutine);
    return TCL_ERROR;
  }
  if (!db) return fail("gather must precede a find operation.\n"), TCL_ERROR;
  if (!db->tree) return fail("unexpected NULL database.  Please report.\n"), TCL_ERROR;
  FindFilters f;
  if (!find_words(interp, argc, argv, &f)) return TCL_ERROR;
  // An instance without an area is gathered afresh into a local database, so its present state is
  // answered and the command's database stays untouched. An area, or any other filter alone,
  // searches the gathered entries.
  if (!f.area_given && f.inst) {
    UNCONNDB one;
    unconnected_gather(&one, f.inst);
    find_entries(interp, &one, f);
    // Needed because leaving the scope would destroy the entries but not release the tree.
    unconnected_clear(&one);
  } else {
    find_entries(interp, db, f);
  }
  return TCL_OK;
}

}  // namespace

// Codes other than 'd' and 'p' go to the unconnected queries, the only ones that use the client
// data.
int pin_query(ClientData data, Tcl_Interp *interp, int argc, const char *argv[], int which) {
  switch (which) {
    case 'd':
      return detect_pins(interp, argc, argv);
    case 'p':
      return proximity_pins(interp, argc, argv);
    default:
      return unconnected_pins(data, interp, argc, argv);
  }
}
