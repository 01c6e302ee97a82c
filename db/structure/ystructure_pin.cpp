// Builders of model pins and their ports: points, rectangles, secondary
// geometry, electrical values and flags, soft pins and port groups.
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "rules.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"
#include "ystructure_state.h"

namespace {

// Builds the pins and ports of the model version held in the shared state S, one small call at a
// time. Ystructure_pin_name selects or creates the current pin and Ystructure_port_name a port on
// it; the detail calls then write to whatever S.pin, S.port, S.pgeom and S.softpin point at, and
// Ystructure_port_end turns the collected points into outlines. For a duplicate model, the retain,
// merge or replace policy decides whether a call edits, appends or does nothing. Several errors
// set Ystructure_abortG, which calls such as Ystructure_portspace and Ystructure_port_group test
// first.
YSTRUCTURE_STATE &S = Ystructure_stateG;

const char *model_name() { return S.version && S.version->name ? S.version->name : ""; }
const char *text(const char *t) { return t ? t : ""; }

// Pin builders after Ystructure_pin_name work on a pin that is not retained.
YMPIN *pin() { return Ystructure_retain_pins() ? nullptr : S.pin; }

// Port detail builders ignore retained ports, and both port bits ("merge
// with the details ignored").
YPORT *port() {
  if (Ystructure_retain_ports() || Ystructure_ports_ignore_details()) return nullptr;
  return S.port;
}

// The name is set before the insert because lookups in the tree go by name alone. The pin is put
// in the tree only; the caller must still link it into the version's pin list.
YMPIN *new_pin(const char *name) {
  YMPIN *p = static_cast<YMPIN *>(Ystructure_alloc(YPOOL_MPIN));
  p->name = Ystructure_strdup(name);
  Yrbtree_insert(S.version->pintree, p);
  return p;
}

// Links a pin behind the current pin, or at the head of the version's list.
void link_behind_current(YMPIN *p) {
  // S.pin is null before the first pin, so that one becomes the head. As S.pin then moves to each
  // new pin, the list keeps the order of definition.
  if (S.pin) {
    p->next = S.pin->next;
    S.pin->next = p;
  } else {
    p->next = S.version->pins;
    S.version->pins = p;
  }
}

// Walks a pointer to the link rather than to the pin, so an empty list needs no case of its own.
void append_pin(YMPIN *p) {
  YMPIN **tail = &S.version->pins;
  while (*tail) tail = &(*tail)->next;
  *tail = p;
  p->next = nullptr;
}

// Replace policy: the pins the new definition names form the new list.
void relink_replaced(YMPIN *p) {
  // A pin named twice must move once only: with A, B, A the third call stops here and the list
  // stays A, B. Going on would clear A's link and lose B.
  if (!S.replaced.insert(p).second) return;
  p->next = nullptr;
  // No tail yet means this is the first pin of the new definition, and overwriting the head drops
  // the old list. Old pins that are not named again leave the list, but nothing here takes them
  // out of pintree.
  if (S.replace_tail)
    S.replace_tail->next = p;
  else
    S.version->pins = p;
  S.replace_tail = p;
}

YPORT *new_port(const char *name, int capacity) {
  YPORT *p = static_cast<YPORT *>(Ystructure_alloc(YPOOL_PORT));
  p->name = Ystructure_strdup(name);
  // Point vectors are indexed from 1, so numpts is both the number of points and the index of the
  // last one.
  p->x = YVECTOR_MALLOC(1, capacity, double);
  p->y = YVECTOR_MALLOC(1, capacity, double);
  p->capacity = capacity;
  return p;
}

YSOFTPIN *new_softpin(YPORT *p, int kind) {
  YSOFTPIN *soft = YCALLOC(1, YSOFTPIN);
  soft->kind = kind;
  // The default range 0 to 1 is the widest that Ystructure_portspace accepts.
  soft->low = 0.0f;
  soft->high = 1.0f;
  p->softpin = soft;
  return soft;
}

void append_point(YPORT *p, double x, double y) {
  // Room is requested with the count before it is raised, and by address because growing may move
  // both vectors.
  Ystructure_grow_points(&p->x, &p->y, p->numpts, &p->capacity);
  p->numpts++;
  p->x[p->numpts] = x;
  p->y[p->numpts] = y;
}

// Points outside the box of the last boundary set the abort flag.  A version
// without a boundary of its own is not checked: the box belongs to another model.
void check_point(double x, double y, const char *routine) {
  if (!S.check_ports || !S.version || S.version->type == YMODEL_FPGA || !S.box_valid ||
      !S.version->boundary)
    return;
  // The edges belong to the box, so a point exactly on the boundary passes.
  if (x >= S.box_left && x <= S.box_right && y >= S.box_bottom && y <= S.box_top) return;
  char l[64], r[64], b[64], t[64], px[64], py[64];
  Yscale_out_string(l, S.box_left, 0);
  Yscale_out_string(r, S.box_right, 0);
  Yscale_out_string(b, S.box_bottom, 0);
  Yscale_out_string(t, S.box_top, 0);
  Yscale_out_string(px, x, 0);
  Yscale_out_string(py, y, 0);
  std::string head(YMSGBUF_SIZE, '\0');
  const char *name = S.port ? text(S.port->name) : "";
  int line = Ystructure_line();
  if (line)
    snprintf(head.data(), head.size(), "the port <%s> assigned to model <%s> on line:%d is\n", name,
             model_name(), line);
  else
    snprintf(head.data(), head.size(), "the port <%s> assigned to model <%s> is\n", name,
             model_name());
  head.resize(strlen(head.c_str()));
  Ymessage_print2(
      YMSG_ERROR, routine,
      "%soutside the models's bounding box:\n\tmodel l:%s r:%s b:%s t:%s pin x:%s y:%s\n\n",
      head.c_str(), l, r, b, t, px, py);
  // The callers store the point before checking it, so a rejected point stays in the port and the
  // flag is what marks the failure.
  Ystructure_abortG = 1;
}

// Rectangle from two corners, square from one point, reorder of polygons.
void finish_points(double **x, double **y, int *count, int *capacity, int layer,
                   const char *port_name, const char *pin_name) {
  // An odd count is reported but not repaired: three points match no branch below and stay as
  // given, five still go to the reorder step. A single point is exempt because it may stand for a
  // square.
  if (*count > 1 && *count % 2) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_port_end",
                    "Port:%s of model:%s has an odd number of points:%d.\n", port_name,
                    model_name(), *count);
    Ystructure_probable_line();
  }
  // Layer 0 means no layer was given, so there is no width to use and the point stays a point
  // without a message.
  if (*count == 1 && S.one_point && layer) {
    if (layer < 0 || layer > Yreadpar_numlayers()) {
      Ymessage_print2(YMSG_ERROR, "Ystructure_port_end",
                      "Model:%s has pin:%s port:%s with invalid layer:%d\n", model_name(), pin_name,
                      port_name, layer);
    } else {
      double w = Yreadpar_width(Yreadpar_id2layer(layer)) / 2;
      // A missing width rule (reported by the getter) keeps the point.
      if (w > 0) {
        // The centre is copied out first, since the loop overwrites entry 1 and may move the
        // vectors.
        double px = (*x)[1], py = (*y)[1];
        *count = 0;
        // With half width 2, the point (10, 20) becomes (8, 18), (8, 22), (12, 22), (12, 18).
        double corners[4][2] = {
            {px - w, py - w}, {px - w, py + w}, {px + w, py + w}, {px + w, py - w}};
        for (auto &c : corners) {
          Ystructure_grow_points(x, y, *count, capacity);
          ++*count;
          (*x)[*count] = c[0];
          (*y)[*count] = c[1];
        }
      }
    }
  } else if (*count == 2) {
    double x1 = (*x)[1], y1 = (*y)[1], x2 = (*x)[2], y2 = (*y)[2];
    // Corners (0, 0) and (4, 2) become (0, 0), (0, 2), (4, 2), (4, 0). They were read into locals
    // first because entries 1 and 2 are overwritten. The corners are not sorted, so their input
    // order decides the direction of the outline.
    double corners[4][2] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
    *count = 0;
    for (auto &c : corners) {
      Ystructure_grow_points(x, y, *count, capacity);
      ++*count;
      (*x)[*count] = c[0];
      (*y)[*count] = c[1];
    }
  } else if (*count > 3) {
    // A nonzero result is only reported; the port is kept and the abort flag is left alone.
    if (Ystructure_reorder(*x, *y, *count))
      Ymessage_print2(YMSG_ERROR, "Ystructure_port_end",
                      "Problems with port %s on pin %s on model %s.\n", port_name, pin_name,
                      model_name());
  }
}

double *copy_vector(const double *v, int count) {
  // At least one element is allocated, so an empty source still gives the copy a vector of its
  // own.
  int n = count > 0 ? count : 1;
  double *c = YVECTOR_MALLOC(1, n, double);
  for (int i = 1; i <= count; i++) c[i] = v[i];
  return c;
}

void free_pgeoms(YPGEOM *g) {
  while (g) {
    YPGEOM *next = g->next;
    // The kind tells which member holds the vector: rectangles for kind 1, x coordinates
    // otherwise.
    if (g->kind == 1) {
      if (g->rect) YVECTOR_FREE(g->rect, 1);
    } else {
      if (g->x) YVECTOR_FREE(g->x, 1);
    }
    if (g->y) YVECTOR_FREE(g->y, 1);
    Yfree_blk(S.pool[YPOOL_PGEOM], g);
    g = next;
  }
}

}  // namespace

YMPIN *Ystructure_find_pin(YMODEL *version, const char *name) {
  if (!version || !version->pintree || !name) return nullptr;
  // A key on the stack with just the name filled in is enough for the search.
  YMPIN key{};
  key.name = const_cast<char *>(name);
  return static_cast<YMPIN *>(Yrbtree_search(version->pintree, &key));
}

// ---- Pins ----

YMPIN *Ystructure_current_pin() { return S.pin; }

YMPIN *Ystructure_pin_name(const char *name, int soft) {
  if (!S.version || !name) return nullptr;
  // Clearing the port and geometry makes the next port start at the new pin instead of linking
  // behind a port of the previous one.
  S.port = nullptr;
  S.pgeom = nullptr;
  if (S.duplicate) {
    YMPIN *existing = Ystructure_find_pin(S.version, name);
    // Old delays go before the pin policy is looked at, so they are dropped even when the pin
    // itself is retained.
    if (existing && Ystructure_replace_delay()) Ystructure_free_delays(existing);
    if (Ystructure_retain_pins()) {
      // With no current pin, Ystructure_port_name returns null and the pin builders do nothing.
      // The existing pin, or null for an unknown name, is still handed back to the caller.
      S.pin = nullptr;
      return existing;
    }
    // Merging appends unknown pins at the end, so the existing pins keep their order.
    if (Ystructure_merge_pins()) {
      if (!existing) {
        existing = new_pin(name);
        append_pin(existing);
      }
      S.pin = existing;
      return existing;
    }
    S.soft_mode = soft;
    // The old record is reused under its name, so pointers to the pin stay valid while
    // relink_replaced moves it to the new list.
    if (!existing) existing = new_pin(name);
    relink_replaced(existing);
    S.pin = existing;
    return existing;
  }
  S.soft_mode = soft;
  YMPIN *p = new_pin(name);
  link_behind_current(p);
  S.pin = p;
  return p;
}

void Ystructure_pin_type(const char *word) {
  YMPIN *p = pin();
  if (!p) return;
  if (!word || !*word) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_pin_type",
                    "No pin type specified for pin:%s model:%s\n", text(p->name), model_name());
    return;
  }
  // This assigns the whole field, so it also erases bits set earlier by Ystructure_pin_attribute.
  // An unknown word leaves the type 0.
  p->type = (unsigned short)Ystructure_check_pin_type(word);
  if (!p->type)
    Ymessage_print2(YMSG_ERROR, "Ystructure_pin_type", "Unknown pin type:%s for pin:%s model:%s\n",
                    word, text(p->name), model_name());
}

// Adds bits to the type already stored, and so has to follow Ystructure_pin_type.
void Ystructure_pin_attribute(int bits) {
  if (YMPIN *p = pin()) p->type = (unsigned short)(p->type | bits);
}

void Ystructure_pin_function(const char *function) {
  YMPIN *p = pin();
  if (!p) return;
  // A pin taken over from an earlier definition may already own a function string.
  Ymalloc_free(p->function);
  p->function = Ystructure_strdup(function);
}

// Ties equivalent pins into a ring through their equiv links, with the first pin as anchor. A
// starts as A to A; adding B gives A, B, A; adding C puts it right behind the anchor: A, C, B, A.
void Ystructure_pin_lequiv(const char *name, int first) {
  if (Ystructure_abortG || Ystructure_retain_pins() || !S.version) return;
  YMPIN *p = Ystructure_find_pin(S.version, name);
  if (!p) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_pin_lequiv",
                    "Could not find modelpin:%s for logical equivalence\n", text(name));
    Ystructure_abortG = 1;
    return;
  }
  if (first || !S.equiv_anchor) {
    p->equiv = p;
    // A pin that already has a link is skipped, since relinking it would cut the ring it belongs
    // to.
    S.equiv_anchor = p;
  } else if (p != S.equiv_anchor && !p->equiv) {
    p->equiv = S.equiv_anchor->equiv;
    S.equiv_anchor->equiv = p;
  }
}

// Gives the full value to each port of the pin, but only if no port has a positive capacitance of
// its own. The ports must therefore exist before this call.
void Ystructure_pin_capacitance(double v) {
  YMPIN *p = pin();
  if (!p) return;
  for (YPORT *q = p->ports; q; q = q->next)
    if (q->cap > 0) return;
  for (YPORT *q = p->ports; q; q = q->next) q->cap = (float)(v * Yscale_capG / Yscale_norm_capG);
}

void Ystructure_pin_end() {
  if (YMPIN *p = pin()) Ystructure_hook(YHOOK_PIN_END, S.version, p);
}

// ---- Ports ----

YPORT *Ystructure_current_port() { return S.port; }

// Frees a whole port list with the names, points and secondary geometry it owns. The caller must
// then replace its pointer to the list.
void Ystructure_free_ports(YPORT *p) {
  while (p) {
    YPORT *next = p->next;
    if (p->x) YVECTOR_FREE(p->x, 1);
    if (p->y) YVECTOR_FREE(p->y, 1);
    free_pgeoms(p->pgeom);
    Ymalloc_free(p->name);
    // A soft-pin record may be shared with copies of the port: it stays.
    Yfree_blk(S.pool[YPOOL_PORT], p);
    p = next;
  }
}

YPORT *Ystructure_port_name(const char *name) {
  // Reset before the early return, so that points after an unfinished rectangle do not keep going
  // to Ystructure_port_add_rect.
  Ystructure_add_pt = Ystructure_port_add;
  if (!S.pin || !S.version) return nullptr;
  S.pgeom = nullptr;
  if (S.duplicate) {
    if (Ystructure_retain_ports()) {
      // S.port may become null or a retained port here; either way port() returns null and the
      // detail calls change nothing.
      S.port = Ystructure_port_find(S.pin, name);
      return S.port;
    }
    // Four entries hold the corners of a rectangle or square without growing the vectors.
    YPORT *p = new_port(name, 4);
    if (Ystructure_merge_ports()) {
      YPORT **tail = &S.pin->ports;
      while (*tail) tail = &(*tail)->next;
      *tail = p;
    } else {
      Ystructure_free_ports(S.pin->ports);
      S.pin->ports = p;
    }
    S.port = p;
    return p;
  }
  YPORT *p = new_port(name, 4);
  // Linking behind the current port keeps the ports in the order they were named.
  if (S.port) {
    p->next = S.port->next;
    S.port->next = p;
  } else {
    p->next = S.pin->ports;
    S.pin->ports = p;
  }
  S.port = p;
  return p;
}

void Ystructure_port_init(int kind) {
  YPORT *p = port();
  if (!p) return;
  // Soft mode is switched on here but not off again, so later ports also get a soft record until a
  // call such as Ystructure_pin_name sets the mode anew.
  if (kind == YPORTKIND_SOFT || (S.version && (S.version->type & YMODEL_SOFTCELL))) S.soft_mode = 1;
  if (S.soft_mode) {
    S.softpin = new_softpin(p, kind);
    // These kinds start with one point at the origin, so Ystructure_port_rect does not see them as
    // empty.
    if (kind != YPORTKIND_PORT) append_point(p, 0, 0);
  } else {
    S.softpin = nullptr;
  }
  if (kind == YPORTKIND_CONDUCTOR) p->conductor = 1;
  if (kind == YPORTKIND_KEEPOUT) p->flags |= YPORT_KEEPOUT;
}

// Sends a point to the current secondary geometry if there is one, otherwise to the port itself.
void Ystructure_port_add(double x, double y) {
  YPORT *p = port();
  if (!p) return;
  if (YPGEOM *g = S.pgeom) {
    if (g->kind != 0) return;  // rectangles come through Ystructure_port_add_rect
    Ystructure_grow_points(&g->x, &g->y, g->count, &g->capacity);
    g->count++;
    g->x[g->count] = x;
    g->y[g->count] = y;
  } else {
    append_point(p, x, y);
  }
  // A geometry that has received a point no longer counts as freshly started, so a pending first
  // rectangle will open another one.
  S.pgeom_started = 0;
  check_point(x, y, "Ystructure_port_add");
}

YPGEOM *Ystructure_port_secondary() {
  YPORT *p = port();
  if (!p) return nullptr;
  YPGEOM *g = static_cast<YPGEOM *>(Ystructure_alloc(YPOOL_PGEOM));
  if (S.pgeom) {
    g->next = S.pgeom->next;
    S.pgeom->next = g;
  } else {
    g->next = p->pgeom;
    p->pgeom = g;
  }
  // Becomes the target of the following points, rectangles and layer; the started mark lets
  // Ystructure_port_rect fill it instead of opening another.
  S.pgeom = g;
  S.pgeom_started = 1;
  return g;
}

// Prepares for the two corners of one rectangle by choosing where the next points go: to the port
// itself if it is still empty, otherwise to a new slot in a rectangle geometry.
void Ystructure_port_rect(int first) {
  if (first) S.rect_pending = 1;
  Ystructure_add_pt = Ystructure_port_add_rect;
  S.first_corner = 1;
  YPORT *p = port();
  if (!p) return;
  if (!p->pgeom && p->numpts == 0) {
    // The port's first rectangle becomes its own two points.
    Ystructure_add_pt = Ystructure_port_add;
    return;
  }
  // A polygon geometry with points takes no rectangles: start a new one.
  if ((S.rect_pending && !S.pgeom_started) ||
      (S.pgeom && S.pgeom->kind == 0 && S.pgeom->count > 0)) {
    Ystructure_port_secondary();
    S.rect_pending = 0;
  }
  YPGEOM *g = S.pgeom;
  // Without a geometry the corners still arrive at Ystructure_port_add_rect, which hands them on
  // to Ystructure_port_add.
  if (!g) return;
  if (g->count == 0) {
    g->kind = 1;
    g->rect = YVECTOR_MALLOC(1, 1, YRECT);
    g->capacity = 1;
  } else if (g->count >= g->capacity) {
    // Capacity doubles when full: the second rectangle raises it from 1 to 2, the third from 2 to
    // 4. Ystructure_port_rect_end gives back the surplus.
    g->capacity = 2 * g->count;
    g->rect = YVECTOR_REALLOC(g->rect, 1, g->capacity, YRECT);
  }
  g->count++;
  g->rect[g->count] = {0, 0, 0, 0};
}

void Ystructure_port_add_rect(double x, double y) {
  YPORT *p = port();
  if (!p) return;
  YPGEOM *g = S.pgeom;
  if (!g || g->kind != 1 || g->count == 0) {
    Ystructure_port_add(x, y);
    return;
  }
  YRECT &r = g->rect[g->count];
  // first_corner, set by Ystructure_port_rect, tells the two calls of a rectangle apart.
  if (S.first_corner) {
    r.x1 = x;
    r.y1 = y;
    S.first_corner = 0;
  } else {
    r.x2 = x;
    r.y2 = y;
    // Sorting waits until both corners are known: (5, 1) and (2, 7) are stored as x 2 to 5 and y 1
    // to 7.
    if (r.x1 > r.x2) std::swap(r.x1, r.x2);
    if (r.y1 > r.y2) std::swap(r.y1, r.y2);
  }
  check_point(x, y, "Ystructure_port_add_rect");
}

void Ystructure_port_rect_end() {
  YPGEOM *g = S.pgeom;
  if (port() && g && g->kind == 1 && g->count > 0 && g->count < g->capacity) {
    // Trims the doubled capacity to what is used, for example from 4 to 3 after three rectangles.
    g->rect = YVECTOR_REALLOC(g->rect, 1, g->count, YRECT);
    g->capacity = g->count;
  }
  S.rect_pending = 0;
  S.pgeom_started = 0;
  Ystructure_add_pt = Ystructure_port_add;
}

void Ystructure_port_layer(int id) {
  YPORT *p = port();
  if (!p) return;
  if (S.pgeom) {
    S.pgeom->layer = (short)id;
    // A port without a layer also takes that of its secondary geometry; once set, later geometries
    // do not change it.
    if (id >= 1 && p->layer == 0) p->layer = id;
  } else {
    p->layer = id;
  }
}

void Ystructure_port_current(double v) {
  if (YPORT *p = port()) p->current = (float)v;
}
void Ystructure_port_gate_area(double v) {
  if (YPORT *p = port()) p->gate_area = (float)v;
}
void Ystructure_port_diffusion_area(double v) {
  if (YPORT *p = port()) p->diff_area = (float)v;
}
void Ystructure_port_capacitance(double v) {
  if (YPORT *p = port()) p->cap = (float)(v * Yscale_capG / Yscale_norm_capG);
}

// Without a keyword the scaled value applies to both transitions, with one it applies to that
// transition alone. An unknown keyword is reported and leaves both values as they were.
void Ystructure_port_resistance(double v, const char *word) {
  YPORT *p = port();
  if (!p) return;
  float r = (float)(v * Yscale_resG / Yscale_norm_resG);
  if (!word) {
    p->res_lh = p->res_hl = r;
  } else if (Ystricmp(word, "LOWHIGH") == 0) {
    p->res_lh = r;
  } else if (Ystricmp(word, "HIGHLOW") == 0) {
    p->res_hl = r;
  } else {
    Ymessage_print2(YMSG_ERROR, "Ystructure_port_resistance", "Unknown keyword:%s on line:%d\n",
                    word, Ystructure_line());
  }
}

namespace {
void set_flag(int on, int bit) {
  YPORT *p = port();
  if (!p) return;
  if (on)
    p->flags |= (unsigned char)bit;
  else
    p->flags &= (unsigned char)~bit;
}
}  // namespace

// Only the lowest bit counts, so 2 clears the flag and 3 sets it.
void Ystructure_port_unequiv(int b) { set_flag(b & 1, YPORT_UNEQUIV); }
// Only the low byte counts, so 256 clears the flag.
void Ystructure_port_optional(int b) { set_flag(b & 0xff, YPORT_OPTIONAL); }
void Ystructure_port_insulator(int b) { set_flag(b, YPORT_INSULATOR); }
void Ystructure_port_generate(int b) { set_flag(b, YPORT_GENERATE); }
void Ystructure_port_no_change() { set_flag(1, YPORT_NO_CHANGE); }
void Ystructure_port_cover() {
  if (YPORT *p = port()) p->cover = 1;
}

void Ystructure_port_antenna(double v) {
  YPORT *p = port();
  if (!p) return;
  // The record lives on the stack, so a hook must copy what it wants to keep.
  YPORT_ANTENNA record{p, v};
  Ystructure_hook(YHOOK_PORT_ANTENNA, S.version, &record);
}

void Ystructure_port_end() {
  YPORT *p = port();
  if (!p) return;
  const char *pin_name = S.pin ? text(S.pin->name) : "";
  finish_points(&p->x, &p->y, &p->numpts, &p->capacity, p->layer, text(p->name), pin_name);
  // Rectangle geometries are left out because their corners were sorted as they came in. Each
  // polygon is finished with its own layer, not the port's.
  for (YPGEOM *g = p->pgeom; g; g = g->next)
    if (g->kind == 0 && g->x)
      finish_points(&g->x, &g->y, &g->count, &g->capacity, g->layer, text(p->name), pin_name);
  S.pgeom_started = 0;
}

YPORT *Ystructure_port_copy(YMPIN *pin, YPORT *source, int with_secondaries) {
  if (!source) return nullptr;
  YPORT *p = static_cast<YPORT *>(Ystructure_alloc(YPOOL_PORT));
  // The block copy takes over the plain fields and also the source's pointers. Name, points and
  // geometry are then replaced by copies, while the soft-pin record stays shared.
  memcpy(static_cast<void *>(p), source, Ystructure_size(YPOOL_PORT));
  p->name = Ystructure_strdup(source->name);
  p->x = copy_vector(source->x, source->numpts);
  p->y = copy_vector(source->y, source->numpts);
  // Has to match the minimum of one element that copy_vector allocates.
  p->capacity = source->numpts > 0 ? source->numpts : 1;
  p->pgeom = nullptr;
  p->next = nullptr;
  if (with_secondaries) {
    YPGEOM **tail = &p->pgeom;
    for (YPGEOM *g = source->pgeom; g; g = g->next) {
      if (g->kind > 1) {
        Ymessage_print(YMSG_ERROR, "port_copy", "Unknown secondary geometry type.\n");
        continue;
      }
      YPGEOM *c = static_cast<YPGEOM *>(Ystructure_alloc(YPOOL_PGEOM));
      memcpy(static_cast<void *>(c), g, Ystructure_size(YPOOL_PGEOM));
      c->next = nullptr;
      c->capacity = g->count > 0 ? g->count : 1;
      if (g->kind == 1) {
        c->rect = YVECTOR_MALLOC(1, c->capacity, YRECT);
        for (int i = 1; i <= g->count; i++) c->rect[i] = g->rect[i];
        c->y = nullptr;
      } else if (g->x) {
        c->x = copy_vector(g->x, g->count);
        c->y = copy_vector(g->y, g->count);
      }
      *tail = c;
      tail = &c->next;
    }
  }
  if (pin) {
    // Copies go to the head of the list, so copying ports A and B in turn leaves them as B, A.
    p->next = pin->ports;
    pin->ports = p;
  }
  return p;
}

YPORT *Ystructure_port_find(YMPIN *pin, const char *name) {
  if (!pin || !name) return nullptr;
  for (YPORT *p = pin->ports; p; p = p->next)
    if (p->name && strcmp(p->name, name) == 0) return p;
  return nullptr;
}

// Points the builders at an existing pin so that it can be extended. The walk stops at the wanted
// port; if that is not found, or last is set, it ends on the final port. With neither given, the
// next port goes to the head of the list.
void Ystructure_port_setup(YMPIN *pin, YPORT *wanted, int last) {
  S.pin = pin;
  S.port = nullptr;
  S.pgeom = nullptr;
  if (!pin) return;
  if (wanted || last) {
    for (YPORT *p = pin->ports; p; p = p->next) {
      S.port = p;
      if (p == wanted) break;
    }
  }
  // Stops at the last geometry, so that a new one is added behind it.
  if (S.port)
    for (YPGEOM *g = S.port->pgeom; g; g = g->next) S.pgeom = g;
}

int Ystructure_port_1port(int n) {
  // A negative argument only reads the setting.
  if (n >= 0) S.one_point = n;
  return S.one_point;
}

int Ystructure_check_ports(int n) {
  // A negative argument only reads the setting; a nonzero one makes check_point test the points.
  if (n >= 0) S.check_ports = n;
  return S.check_ports;
}

// ---- Soft cells ----

void Ystructure_portspace(double low, double high) {
  if (Ystructure_abortG || !S.softpin) return;
  const char *name = S.port ? text(S.port->name) : "";
  S.softpin->space_given = 1;
  // The tests are independent, so one call can report several errors; 0.5 and 0.2 fail only the
  // order test. The values are stored even then, with the abort flag marking them as bad.
  if (low > 1 || high > 1) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_pinspace",
                    "side space must be less or equal to 1.0 for port: %s\n", name);
    Ystructure_abortG = 1;
  }
  if (low < 0 || high < 0) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_pinspace",
                    "side space must be greater or equal to 0.0 for port: %s\n", name);
    Ystructure_abortG = 1;
  }
  if (high < low) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_pinspace",
                    "side space upper bound must be greater or equal to lower bound for port:%s\n",
                    name);
    Ystructure_abortG = 1;
  }
  S.softpin->low = (float)low;
  S.softpin->high = (float)high;
}

void Ystructure_addequiv() {
  // Replaces the low four bits with 1 and keeps the high ones, so 0x35 becomes 0x31.
  if (S.softpin) S.softpin->addequiv = (unsigned char)((S.softpin->addequiv & 0xf0) | 1);
}

int Ystructure_side_index(const char *word) {
  if (!word || !*word) {
    Ymessage_print(YMSG_ERROR, "side_index", "No string furnished to determine side.\n");
    return 1;
  }
  // The first letter decides, in either case, so "left" and "L" both give 1. Missing or unknown
  // words are reported and also give 1.
  switch (toupper((unsigned char)word[0])) {
    case 'L': return 1;
    case 'T': return 2;
    case 'R': return 3;
    case 'B': return 4;
  }
  Ymessage_print2(YMSG_ERROR, "side_index", "unknown side description:%s\n", word);
  return 1;
}

void Ystructure_side_restrict(int side) {
  YSOFTPIN *soft = S.softpin;
  if (!soft) return;
  // Entry 0 holds the number of sides and the sides follow it. Adding a third side needs four
  // integers, with 3 in entry 0.
  int count = soft->sides ? soft->sides[0] + 1 : 1;
  soft->sides = YREALLOC(soft->sides, count + 1, int);
  soft->sides[0] = count;
  soft->sides[count] = side;
}

void Ystructure_set_softpin(YSOFTPIN *record) {
  S.softpin = record;
  if (S.port) S.port->softpin = record;
}

// Returns 1 without touching the state if the model is no soft cell, and 0 on success. It also
// turns on the soft mode that Ystructure_port_group requires.
int Ystructure_port_group_setup(YMODEL *model, YMODEL *versions) {
  if (!model || model->type != YMODEL_SOFTCELL) return 1;
  S.version = model;
  S.versions = versions ? versions : Ystructure_version(model, 0);
  S.soft_mode = 1;
  S.port = nullptr;
  return 0;
}

YPORT *Ystructure_port_group(const char *name, int permute) {
  if (Ystructure_abortG || !S.version) return nullptr;
  if (!S.soft_mode) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_port_group",
                    "port group:%s cannot be added to a non softcell\n", text(name));
    Ystructure_abortG = 1;
    return nullptr;
  }
  // The name is copied: readers' string tables are emptied after each model.
  YPORT *group = new_port(name, 1);
  S.port = group;
  S.pgeom = nullptr;
  Ystructure_port_init(YPORTKIND_GROUP);
  // Ystructure_port_init does nothing when ports are retained or their details ignored. The group
  // needs its soft record in that case too, because it is written to below.
  if (!group->softpin) S.softpin = new_softpin(group, YPORTKIND_GROUP);
  YMODEL *v = S.version;
  v->numportgroups++;
  v->portgroups = v->portgroups ? YVECTOR_REALLOC(v->portgroups, 1, v->numportgroups, YPORT *)
                                : YVECTOR_MALLOC(1, 1, YPORT *);
  v->portgroups[v->numportgroups] = group;
  // Role 3 marks a group that belongs to no other; add_member changes it to 2 when the group is
  // nested, and gives ports role 1.
  group->softpin->role = 3;
  group->softpin->permute = (unsigned char)permute;
  S.group = group;
  return group;
}

// Reopens an existing group, so that Ystructure_portg_add adds further members to it. Returns 1 if
// the model is refused.
int Ystructure_port_group_resume(YMODEL *model, YPORT *group) {
  if (Ystructure_port_group_setup(model, nullptr)) return 1;
  S.group = group;
  return 0;
}

namespace {
// Appends to the current group's member vector, which is indexed from 1. S.group must be set and
// have a soft record.
void add_member(YPORT *member, int role, int fixed) {
  YSOFTPIN *head = S.group->softpin;
  if (!member->softpin) new_softpin(member, YPORTKIND_SOFT);
  member->softpin->role = role;
  member->softpin->fixed = (unsigned char)fixed;
  head->nummembers++;
  head->members = head->members ? YVECTOR_REALLOC(head->members, 1, head->nummembers, YPORT *)
                                : YVECTOR_MALLOC(1, 1, YPORT *);
  head->members[head->nummembers] = member;
}
}  // namespace

// Looks for the name among the ports of all pins first and then among the port groups, so a port
// hides a group of the same name. The first match is taken.
void Ystructure_portg_add(const char *member, int fixed) {
  if (Ystructure_abortG || !S.version || !S.group || !member) return;
  for (YMPIN *p = S.version->pins; p; p = p->next)
    for (YPORT *q = p->ports; q; q = q->next) {
      if (!q->name || strcmp(q->name, member) != 0) continue;
      // Role 1 shows that a group already holds this port; a second membership is refused and
      // aborts.
      if (q->softpin && q->softpin->role == 1) {
        Ymessage_print2(YMSG_ERROR, "Ystructure_portg_add",
                        "port %s was included in more than 1 port group\n", member);
        Ystructure_abortG = 1;
        return;
      }
      add_member(q, 1, fixed);
      return;
    }
  for (int i = 1; i <= S.version->numportgroups; i++) {
    YPORT *g = S.version->portgroups[i];
    if (!g->name || strcmp(g->name, member) != 0) continue;
    if (g->softpin && g->softpin->role == 2) {
      Ymessage_print2(YMSG_ERROR, "Ystructure_portg_add",
                      "port group %s was included in more than 1 port group\n", member);
      Ystructure_abortG = 1;
      return;
    }
    add_member(g, 2, fixed);
    return;
  }
  // An unknown member is reported but, unlike a double membership, does not set the abort flag.
  Ymessage_print2(YMSG_ERROR, "Ystructure_portg_add", "cannot find port <%s> for port group <%s>\n",
                  member, text(S.group->name));
}
