// What END DESIGN completes after the rows: cover cells (row masks under
// their keepouts, pad pseudo instances for their pins) and the side of the
// chip of every pad, from the pad sites or else from where the pads lie
// around the core, as pad groups per side.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "legalise.h"
#include "pads.h"
#include "physical.h"
#include "rows.h"
#include "rules.h"
#include "structure.h"
#include "ybuster.h"
#include "ymessage.h"
#include "ytile.h"

namespace {

std::vector<bool> coverObsS;  // index: layer id; made on first use

int base_type(const YINST *inst) { return inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL); }

bool is_pad(const YINST *inst) { return inst && inst->model && base_type(inst) == YMODEL_PAD; }

// ---------------------------------------------------------------- cover cells

// Every keepout of the cover cell on a covered layer masks the rows under it.
void mask_rows(const YINST *inst) {
  bool masked = false;
  auto mask = [&](double x1, double y1, double x2, double y2, double bloat) {
    Ytranslatef2(&x1, &y1, &x2, &y2, inst->orient);
    Yblk_mask(-1, inst->x + x1 - bloat, inst->y + y1 - bloat, inst->x + x2 + bloat, inst->y + y2 + bloat);
    masked = true;
  };
  for (const YKEEPOUT *k = inst->model->keepouts; k; k = k->next) {
    if (!cover_obs_member(k->layer)) continue;
    const char *layer = Yreadpar_id2layer(k->layer);
    double bloat = (umodeG & UMODE_OBS_MODEL) && layer ? Yreadpar_spacing(layer, layer) : 0;
    if (!(k->flags & YKEEPOUT_POLYGON)) {
      if (k->rect) mask(k->rect->x1, k->rect->y1, k->rect->x2, k->rect->y2, bloat);
      continue;
    }
    if (!k->poly) continue;
    Ybuster_init();
    for (int i = 1; i <= k->poly->count; ++i) Ybuster_addpt(k->poly->x[i], k->poly->y[i]);
    Ybuster_reorder();
    while (YBUSTBOX *b = Ybuster()) mask(b->pt[1].x, b->pt[1].y, b->pt[3].x, b->pt[3].y, bloat);
  }
  if (!masked) return;
  Yblk_end();
  FHfixcons_update_fixed();
}

// The net of the cover instance's pin of that model pin, null when unbound.
const char *pin_net(const YINST *inst, const YMPIN *mpin) {
  for (const YGPIN *p = inst->pins; p; p = p->next)
    if (p->mpin == mpin && p->net > 0 && p->net <= numnetsG && netarrayG && netarrayG[p->net])
      return netarrayG[p->net]->name;
  return nullptr;
}

// A pad "fhpad<number>" for each pin of the cover cell, of a pad model
// "fhpad<pin>" as wide as the pin's ports, at the ports' centre.
int cover_pads(const YINST *inst) {
  int number = 0, made = 0;
  for (const YMPIN *mp = inst->model->pins; mp; mp = mp->next) {
    ++number;
    double left = 2147483647.0, bottom = 2147483647.0, right = -2147483648.0, top = -2147483648.0;
    const YPORT *last = nullptr;
    for (const YPORT *port = mp->ports; port; port = port->next) {
      last = port;
      for (int i = 1; i <= port->numpts; ++i) {
        left = std::min(left, port->x[i]), right = std::max(right, port->x[i]);
        bottom = std::min(bottom, port->y[i]), top = std::max(top, port->y[i]);
      }
    }
    if (!last || right < left) continue;  // a pin without geometry has no pad
    double w = right - left;
    std::string model = std::string("fhpad") + mp->name;
    if (!Ystructure_model_find(model.c_str())) {
      const double boundary[4] = {-w / 2, -w, w / 2, w}, port[4] = {-w / 2, -w, w / 2, 0};
      make_pad_model(model.c_str(), boundary, mp->name, "U", mp->ports->name ? mp->ports->name : "p1", port,
                     last->layer);
    }
    std::string name = "fhpad" + std::to_string(number);
    if (Ystructure_inst_find(name.c_str())) {
      Ymessage_print2(YMSG_ERROR, "add_pad_inst", "instance:%s is not unique.\n", name.c_str());
      continue;
    }
    Ystructure_abortG = 0;
    Ystructure_inst_init(name.c_str(), model.c_str(), 0);
    YINST *pad = Ystructure_inst_find(name.c_str());
    if (!pad) {
      Ymessage_print2(YMSG_ERROR, "add_pad_inst", "could not create instance:%s.\n", name.c_str());
      continue;
    }
    double x, y;
    Ytrans_init(left, bottom, right, top, inst->orient);
    Ytrans_point((left + right) / 2, (bottom + top) / 2, inst->orient, &x, &y);
    pad->x = inst->x + x + (Ytrans_xflagG ? 1 : 0);
    pad->y = inst->y + y + (Ytrans_yflagG ? 1 : 0);
    pad->orient = 0;
    if (const char *net = pin_net(inst, mp)) {
      Ystructure_sigbind_setup(pad, pad->model);
      Ystructure_signal_bind(net, mp->name);
    }
    Ystructure_inst_end();
    ++made;
  }
  return made;
}

// ---------------------------------------------------------------- pad sides

enum { kLeft, kRight, kBottom, kTop };
const int kSideCode[] = {1, 3, 4, 2};         // the pad record's side codes
const char *const kSideLetter[] = {"", "L", "T", "R", "B"};

struct Span {
  const YSITE *site = nullptr;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Gives the pad record its side: allowed, exact, no longer unrestricted.
void set_side(YPAD *pad, int code) {
  switch (code) {
    case 1: pad->left = 1; break;
    case 2: pad->top = 1; break;
    case 3: pad->right = 1; break;
    case 4: pad->bottom = 1; break;
    default: return;
  }
  pad->flags |= 0x01;
  pad->any_side = 0;
  pad->side = code;
}

// The pad record of a pad instance, reported when it has none.
YPAD *pad_record(const YINST *inst) {
  YPAD *pad = Ystructure_io(inst->name);
  Ystructure_abortG = 0;
  if (!pad) Ymessage_print2(YMSG_ERROR, "read_def_end", "Could find pad info for instance:%s\n", inst->name);
  return pad;
}

// Fills a slot pair (left and right, or bottom and top) with the first two
// pad site rows of a kind, the lower one first.
void fill_slots(Span &low, Span &high, const Span &span, bool by_x) {
  if (!low.site) {
    low = span;
  } else if ((by_x ? span.x1 : span.y1) >= (by_x ? low.x1 : low.y1)) {
    high = span;
  } else {
    high = low;
    low = span;
  }
}

// Sides from the pad site rows; false when there are not four of them or a
// pad matches none (every pad is still tried).
bool sites_available() {
  Span slot[4];
  bool any = false;
  for (const YSITE *site = Ysite_listG; site; site = site->next) {
    if (!site->def || site->def->type != YMODEL_PAD) continue;
    any = true;
    Span span;
    span.site = site;
    int kind = find_site_span(site, &span.x1, &span.y1, &span.x2, &span.y2);
    if (kind == 2) fill_slots(slot[kLeft], slot[kRight], span, true);
    if (kind == 1) fill_slots(slot[kBottom], slot[kTop], span, false);
  }
  // A design without pad site rows places its pads without them: only an
  // incomplete set is worth a warning.
  for (const Span &s : slot)
    if (!s.site) {
      if (any) Ymessage_print2(YMSG_WARNING, "sites_available", "Did not find 4 pad sites.\n");
      return false;
    }
  bool all = true;
  for (int i = 1; i <= numinstsG; ++i) {
    YINST *inst = instarrayG[i];
    if (!is_pad(inst)) continue;
    double l, b, r, t;
    model_bbox(inst->model, &l, &b, &r, &t, inst->orient);
    l += inst->x, r += inst->x, b += inst->y, t += inst->y;
    YPAD *pad = pad_record(inst);
    if (!pad) continue;
    pad->x = inst->x, pad->y = inst->y;
    double ox[4], oy[4];
    for (int k = 0; k < 4; ++k) {
      ox[k] = std::min(r, slot[k].x2) - std::max(l, slot[k].x1);
      oy[k] = std::min(t, slot[k].y2) - std::max(b, slot[k].y1);
    }
    static const int kOrder[] = {kBottom, kTop, kLeft, kRight};
    int taken = -1;
    double best = 0;
    for (int k : kOrder)
      if (ox[k] > 0 && oy[k] > 0 && ox[k] + oy[k] > best) taken = k, best = ox[k] + oy[k];
    if (taken < 0)
      for (int k : kOrder)
        if (ox[k] >= 0 && oy[k] >= 0 && (k == kBottom || ox[k] + oy[k] > best)) taken = k, best = ox[k] + oy[k];
    if (taken >= 0) {
      set_side(pad, kSideCode[taken]);
      continue;
    }
    Ymessage_print2(YMSG_WARNING, "sites_available", "Pad:%s does not match any site.\n", inst->name);
    Ymessage_print2(YMSG_WARNING, nullptr, "Now trying alternate method.\n");
    all = false;
  }
  return all;
}

// The core: the pad ring when it was given, else the box of the origins and
// far corners of the site rows that are not pad sites; false when there is
// neither.
bool core_rectangle(double core[4]) {
  if (SApad_modeG & SAPAD_RING_GIVEN) {
    core[0] = std::trunc(SApadringG[0]), core[1] = std::trunc(SApadringG[2]);
    core[2] = std::trunc(SApadringG[1]), core[3] = std::trunc(SApadringG[3]);
    return true;
  }
  bool found = false;
  for (const YSITE *site = Ysite_listG; site; site = site->next) {
    if (site->def && site->def->type == YMODEL_PAD) continue;
    double x1, y1, x2, y2;
    find_site_span(site, &x1, &y1, &x2, &y2);
    if (!found) core[0] = x1, core[1] = y1, core[2] = x2, core[3] = y2;
    core[0] = std::min(core[0], x1), core[1] = std::min(core[1], y1);
    core[2] = std::max(core[2], x2), core[3] = std::max(core[3], y2);
    found = true;
  }
  for (int i = 0; found && i < 4; ++i) core[i] = std::trunc(core[i]);
  // Site rows all on one line (a single row) span no area: no core.
  return found && core[2] > core[0] && core[3] > core[1];
}

struct Listed {
  YINST *inst;
  YPAD *pad;
};

// The pads the DEF fixed on the die's edge (a block's pins) are to stay
// there, and the pad placement puts a pad outside the ring's line: on each
// side with such pads the ring moves out from the core to their innermost
// inner edge, which leaves the space between them and the core to route.
void ring_at_die_edge_pads(const std::vector<Listed> &pads, const double core[4]) {
  if (!(SApad_modeG & SAPAD_DIE_GIVEN)) return;
  constexpr double kOnEdge = 1.0;  // the die is widened to whole units
  // Per side (left, bottom, right, top): the die's edge and the pads' inner
  // edge, the deepest pad's.
  const double die[4] = {SAdieG[0], SAdieG[2], SAdieG[1], SAdieG[3]};
  static const int kSlot[5] = {-1, 0, 3, 2, 1};  // by the pad record's side code
  double inner[4];
  bool seen[4] = {};
  for (const Listed &p : pads) {
    const int side = p.pad->side >= 1 && p.pad->side <= 4 ? kSlot[p.pad->side] : -1;
    if (side < 0) continue;
    double box[4];  // left, bottom, right, top
    model_bbox(p.inst->model, &box[0], &box[1], &box[2], &box[3], p.inst->orient);
    box[0] += p.inst->x, box[2] += p.inst->x, box[1] += p.inst->y, box[3] += p.inst->y;
    const bool low = side < 2;
    if (std::fabs(box[side] - die[side]) > kOnEdge) continue;
    const double edge = box[low ? side + 2 : side - 2];
    inner[side] = !seen[side] ? edge : low ? std::max(inner[side], edge) : std::min(inner[side], edge);
    seen[side] = true;
  }
  double ring[4];
  for (int s = 0; s < 4; ++s)
    ring[s] = !seen[s] ? core[s] : s < 2 ? std::min(core[s], inner[s]) : std::max(core[s], inner[s]);
  if (std::equal(ring, ring + 4, core)) return;
  SApad_core(ring[0], ring[1], ring[2], ring[3], SAPAD_RING);
}

// The side orientations seen in the first pass: first and second.
struct SideOrients {
  int first = -1, second = -1;
  bool has(int o) const { return o >= 0 && (o == first || o == second); }
  void see(int o) {
    if (first < 0) first = o;
    else if (o != first) second = o;
  }
};

// The pad instances that have a pad record, in instance order.
std::vector<Listed> pads_with_records() {
  std::vector<Listed> pads;
  for (int i = 1; i <= numinstsG; ++i)
    if (YINST *inst = instarrayG[i]; is_pad(inst))
      if (YPAD *pad = _Ystructure_io(inst->name)) pads.push_back({inst, pad});
  return pads;
}

// Pads that are inconsistent with every side keep their exact positions,
// and so does every other pad.
void exact_positions(const std::vector<Listed> &left_over) {
  int reported = 0;
  for (const Listed &p : left_over) {
    if (++reported > 99) break;
    char x[64], y[64];
    Yscale_out_string(x, p.inst->x, YSCALE_BLANK_AFTER);
    Yscale_out_string(y, p.inst->y, YSCALE_BLANK_AFTER);
    Ymessage_print2(YMSG_WARNING, "read_def_end", "pad instance:%s position (%s%s)\n", p.inst->name, x, y);
    Ymessage_print2(YMSG_WARNING, nullptr, "is inconsistent with any side of the chip.\n");
  }
  Ymessage_print2(YMSG_WARNING, nullptr, "Now using exact pin positions.\n");
  Ymessage_print2(YMSG_WARNING, nullptr, "Some flexibility will be lost.\n");
  Ymessage_print2(YMSG_WARNING, nullptr, "Alternatively, you can manually add constraint to the .con file.\n\n");
  for (const Listed &p : pads_with_records()) {
    p.pad->flags |= 0x01;
    p.pad->x = p.inst->x, p.pad->y = p.inst->y;
    p.pad->exact_orient = p.inst->orient;
  }
}

// Sides from where the pads lie around the core, then a pad group per side.
void alternate_method(const DefReadState *state) {
  int pads = 0;
  for (int i = 1; i <= numinstsG; ++i) {
    if (!instarrayG[i]) continue;
    ICfixcons_rotations(instarrayG[i]);
    pads += is_pad(instarrayG[i]);
  }
  if (!pads) return;
  if (umodeG & UMODE_NO_PAD_EXTRACT) {
    for (int i = 1; i <= numinstsG; ++i)
      if (is_pad(instarrayG[i]) && pad_record(instarrayG[i])) Ystructure_free_fixcons(instarrayG[i]);
    return;
  }
  double core[4];  // left, bottom, right, top
  bool have_core = core_rectangle(core);
  if (have_core) SApad_core(core[0], core[1], core[2], core[3], SAPAD_RING);
  if (state->placed_pads == 0 || (umodeG & UMODE_EXACT_PADS)) return;
  if (state->placed_pads != pads)
    Ymessage_print2(YMSG_WARNING, "read_def_end", "Not all pads have been fixed.  Calculation may be in error.\n");
  std::vector<Listed> listed;
  for (const Listed &p : pads_with_records()) {
    p.pad->x = p.inst->x, p.pad->y = p.inst->y;
    if (!(p.pad->flags & 0x01)) listed.push_back(p);
  }
  // Without a core no pad lies beside a side.
  SideOrients orients[5];  // by side code
  std::vector<Listed> rest;
  for (const Listed &p : listed) {
    int sides = 0, code = 0;
    if (have_core) {
      double X = std::trunc(p.inst->x), Y = std::trunc(p.inst->y);
      bool between_y = core[1] < Y && Y < core[3], between_x = core[0] < X && X < core[2];
      const bool beside[] = {X > core[2] && between_y, X < core[0] && between_y, Y < core[1] && between_x,
                             Y > core[3] && between_x};
      static const int kCodes[] = {3, 1, 4, 2};  // right, left, bottom, top
      for (int k = 0; k < 4; ++k)
        if (beside[k]) set_side(p.pad, kCodes[k]), ++sides, code = kCodes[k];
    }
    if (sides == 1) {
      orients[code].see(p.inst->orient);
    } else {
      p.pad->any_side = 1;
      p.pad->flags &= ~0x01;
      rest.push_back(p);
    }
  }
  std::vector<Listed> left_over;
  for (const Listed &p : rest) {
    int code = 0;
    if (have_core) {
      double X = std::trunc(p.inst->x), Y = std::trunc(p.inst->y);
      int o = p.inst->orient;
      // Each test: the condition, then the sides whose orientations it tries.
      struct Test {
        bool applies;
        int sides[3];
      };
      const Test kTests[] = {{X > core[2], {3, 4, 2}},
                             {X < core[0], {1, 4, 2}},
                             {Y < core[1], {4, 1, 3}},
                             {Y > core[3], {2, 1, 3}}};
      for (const Test &t : kTests) {
        if (code || !t.applies) continue;
        for (int side : t.sides)
          if (!code && orients[side].has(o)) code = side;
      }
    }
    if (code)
      set_side(p.pad, code);
    else
      left_over.push_back(p);
  }
  if (!left_over.empty()) {
    exact_positions(left_over);
    return;
  }
  // Pad groups per side, along each side in order.
  std::vector<Listed> all = pads_with_records();
  for (const Listed &p : all) {
    p.pad->flags &= ~0x01;
    Ystructure_free_fixcons(p.inst);
  }
  std::stable_sort(all.begin(), all.end(), [](const Listed &a, const Listed &b) {
    if (a.pad->side != b.pad->side) return a.pad->side < b.pad->side;
    bool vertical = a.pad->side == 1 || a.pad->side == 3;
    return std::trunc(vertical ? a.pad->y - b.pad->y : a.pad->x - b.pad->x) < 0;
  });
  YPAD *group = nullptr;
  int side = -1;
  for (const Listed &p : all) {
    if (p.pad->any_side) continue;
    if (p.pad->side != side) {
      if (group) {
        Ystructure_pad_setup(group);
        Ystructure_io_restrict(kSideLetter[side]);
      }
      side = p.pad->side;
      group = Ystructure_pg_init((std::string("PADGRP_") + kSideLetter[side]).c_str(), 0);
    }
    Ystructure_pad_setup(group);
    Ystructure_pg_add(p.inst->name, 1);
  }
  if (group) {
    Ystructure_pad_setup(group);
    Ystructure_io_restrict(kSideLetter[side]);
  }
  ring_at_die_edge_pads(all, core);
  // A group that carries one side frees its members of their own.
  for (void *d = pad_treeG ? Yrbtree_enumerate(pad_treeG, 1) : nullptr; d; d = Yrbtree_enumerate(pad_treeG, 0)) {
    YPAD *g = static_cast<YPAD *>(d);
    if (g->kind != YPAD_GROUP || g->any_side || g->left + g->top + g->right + g->bottom != 1) continue;
    for (int m = 1; m <= g->nummembers; ++m) g->members[m]->any_side = 1;
  }
  Ystructure_abortG = 0;
}

}  // namespace

void cover_obs_add(int layer) {
  if (layer < 1) return;
  if (coverObsS.empty()) coverObsS.assign(std::max(1, Yreadpar_numlayers()) + 1, false);
  if ((size_t)layer >= coverObsS.size()) coverObsS.resize(layer + 1, false);
  coverObsS[layer] = true;
}

int cover_obs_member(int layer) { return layer > 0 && (size_t)layer < coverObsS.size() && coverObsS[layer]; }

void def_cover_cells() {
  // Found first: finishing the rows again rebuilds the instance array.
  std::vector<YINST *> covers;
  for (int i = 1; i <= numinstsG; ++i) {
    YINST *inst = instarrayG[i];
    if (inst && inst->model && inst->model->type == YMODEL_COVERCELL) covers.push_back(inst);
  }
  int made = 0;
  for (YINST *inst : covers) {
    if (numRowsG > 0) mask_rows(inst);
    made += cover_pads(inst);
  }
  if (made) Ystructure_instance_end();
  Ymessage_print2(YMSG_PLAIN, nullptr, "we found %d cover cells\n", (int)covers.size());
}

void def_pad_sides(const DefReadState *state) {
  if (!sites_available()) alternate_method(state);
}
