// The DEF writer: header and die, rows, site rows and tracks, the global
// cell grid, the technology's vias, components, pins and nets with their
// routing.  Lengths are written as whole DEF database units through the unit
// writer, whose scale is switched for the time of the write.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "def.h"
#include "pads.h"
#include "physical.h"
#include "rows.h"
#include "rules.h"
#include "timing.h"
#include "ymessage.h"
#include "ysafefile.h"

namespace {

// Writes the design as one DEF text file, with the sections the caller's bit mask asks for.
// write_def checks the units, opens the file, switches the unit writer through DefUnits and then
// runs the section writers in a fixed order. write_die has to come before the grid and track
// writers, since these read the die from SAdieG. is_def_pin splits the instances: those it accepts
// stay out of COMPONENTS, are candidates for PINS and are named as PIN in the nets. Values too
// large for DEF are noticed only at the end, through the unit writer's counter.
constexpr int kNetSpecial = 0x400;

// Strips the group and virtual flags, which would otherwise upset the comparisons of the type with
// plain values.
int base_type(const YMODEL *model) { return model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL); }

// Components, pins and nets all ask this one test, so they agree on what is a pin of the design.
// Pads count only when a subchip is written.
bool is_def_pin(const YINST *inst) {
  return !strncmp(inst->model->name, "ICPORT", 6) ||
         ((bmodeG & BMODE_SUBCHIP) && base_type(inst->model) == YMODEL_PAD);
}

// Coordinates and steps have to go through here while a DefUnits is alive: it gives them the DEF
// scale, and values that do not fit are counted for the check at the end of write_def.
void length(FILE *f, double v) { Yscale_out_fp(f, v, 0); }

// "( x1 y1 ) ( x2 y2 )"
void corners(FILE *f, double x1, double y1, double x2, double y2) {
  fputs("( ", f);
  length(f, x1);
  fputs(" ", f);
  length(f, y1);
  fputs(" ) ( ", f);
  length(f, x2);
  fputs(" ", f);
  length(f, y2);
  fputs(" )", f);
}

// The instance pin of that model-pin name (case ignored), null when none.
YGPIN *instance_pin(YINST *inst, const char *name) {
  for (YGPIN *pin = inst->pins; pin; pin = pin->next)
    if (pin->mpin && !strcasecmp(pin->mpin->name, name)) return pin;
  return nullptr;
}

void write_header(FILE *f, double units) {
  const char *design = cktNameG ? cktNameG : "";
  fprintf(f, "DESIGN %s ;\n", design);
  fprintf(f, "   TECHNOLOGY %s ;\n", design);
  fprintf(f, "   UNITS DISTANCE MICRONS %.0f ; \n", units);
  // The routing code gets the units here, before write_net has it put out any wiring.
  Yrouting_def_scale(units);
}

// The die as written: the pad planner's, or the one computed and kept.
// False after the message when there is none: an inverted box is no die.
bool write_die(FILE *f) {
  double l, b, r, t;
  if (!determine_die_area(&l, &b, &r, &t)) {
    Ymessage_print2(YMSG_ERROR, "write_def", "No die area: no die, placed instance or site row.  Aborted.\n");
    return false;
  }
  // SAdieG is ordered left, right, bottom, top, unlike the corner order used for DIEAREA. A die
  // given to the pad planner is left as it is; otherwise the computed one is stored for the grid
  // and track writers.
  if (!(SApad_modeG & SAPAD_DIE_GIVEN)) SAdieG[0] = l, SAdieG[1] = r, SAdieG[2] = b, SAdieG[3] = t;
  fputs("   DIEAREA ", f);
  corners(f, l, b, r, t);
  fputs(" ; \n", f);
  return true;
}

// "<x> <y> <orient> DO <nx> BY <ny> STEP <dx> <dy> ;"
void write_repeat(FILE *f, double x, double y, int orient, int nx, int ny, double dx, double dy) {
  length(f, x);
  fputs(" ", f);
  length(f, y);
  // Only the low three bits of the orientation name one of the eight DEF orientations.
  fprintf(f, " %s DO %d BY %d STEP ", Ydef_orient(orient & 7), nx, ny);
  length(f, dx);
  fputs(" ", f);
  length(f, dy);
  fputs(" ;\n", f);
}

// Collects pointers to the list's own elements and turns them round; an empty list gives an empty
// vector.
template <typename T>
std::vector<const T *> oldest_first(const T *list) {
  std::vector<const T *> items;
  for (; list; list = list->next) items.push_back(list);
  std::reverse(items.begin(), items.end());
  return items;
}

// The core site definition of the ROW lines, null when there is none.
YSITEDEF *core_site() {
  // The argument 1 starts the enumeration and 0 continues it.
  for (YSITEDEF *d = Yblk_sitedef_enum(1); d; d = Yblk_sitedef_enum(0))
    if (d->type == 2) return d;
  return nullptr;
}

// Corners are compared exactly, so a site row even slightly off a row's corner is still written as
// a SITE.
bool written_as_row(const YSITE *site) {
  if (numRowsG < 1 || !barrayG || site->def != core_site()) return false;
  for (int i = 1; i <= numRowsG; ++i)
    if (barrayG[i]->left == site->x && barrayG[i]->bottom == site->y) return true;
  return false;
}

void write_sites(FILE *f) {
  if (numRowsG > 0 && barrayG) {
    if (YSITEDEF *core = core_site()) {
      // The width divides the row length below. Without a usable one the whole function ends, site
      // rows and tracks included.
      if (core->width <= 0) {
        Ymessage_print2(YMSG_ERROR, "Ydef_sites", "Site width is zero for site:%s\n", core->name);
        return;
      }
      for (int i = 1; i <= numRowsG; ++i) {
        const YBLOCK *row = barrayG[i];
        fprintf(f, "   ROW ROW_%d %s ", i, core->name);
        // A partly filled last site counts as a whole one, while rounding noise does not: a
        // quotient of 10.3 gives 11 sites, but 10.0000000001 gives 10 rather than 11.
        int sites = (int)std::ceil(row->length / core->width - 1e-9);
        write_repeat(f, row->left, row->bottom, row->orient, sites, 1, core->width, core->height);
      }
    }
  }
  // For a gate array only the ROW lines above are written.
  if (bmodeG & BMODE_GATE_ARRAY) return;
  // The lists hold the newest first: written oldest first, they read back
  // in the order they have.
  for (const YSITE *s : oldest_first(Ysite_listG)) {
    // A site row that became one of the rows above is written once, as its ROW.
    if (written_as_row(s)) continue;
    fprintf(f, "   SITE %s ", s->def ? s->def->name : "");
    write_repeat(f, s->x, s->y, s->orient, s->count_x, s->count_y, s->step_x, s->step_y);
  }
  for (const YTRACK *t : oldest_first(Ytrack_listG)) {
    // A track line with equal x values is vertical and is placed by its x; one with equal y values
    // is placed by its y.
    if (t->x1 == t->x2) {
      fputs("   TRACKS X ", f);
      length(f, t->x1);
    } else if (t->y1 == t->y2) {
      fputs("   TRACKS Y ", f);
      length(f, t->y1);
    } else {
      Ymessage_print2(YMSG_ERROR, "Ydef_sites", "DEF does not support non-orthogonal tracks\n");
      continue;
    }
    fprintf(f, " DO %d STEP ", t->count);
    length(f, t->step);
    fputs(" LAYER", f);
    // Element 0 of layers holds the count and the ids follow from 1. Ids without a name are passed
    // over.
    for (int i = 1; t->layers && i <= t->layers[0]; ++i)
      if (const char *name = _Yreadpar_id2layer(t->layers[i], 0)) fprintf(f, " %s", name);
    fputs(" ;\n", f);
  }
}

bool routing_layer(int id) { return (Yreadpar_id2type(id) & YLAYER_ROUTING) != 0; }

void write_gcell_grid(FILE *f) {
  // The call returns the former setting, which is put back once the pitches are read.
  int verbose = Yreadpar_verbose(0);
  double pitch = 0;
  for (int id = 1; id <= Yreadpar_numlayers(); ++id)
    if (routing_layer(id)) pitch = std::max(pitch, Yreadpar_pitch(Yreadpar_id2layer(id)));
  Yreadpar_verbose(verbose);
  // A cell spans 15 of the largest routing pitch, or one unit of length when no routing layer has
  // a pitch.
  double g = pitch > 0 ? 15 * pitch : 1;
  auto line = [&](const char *axis, double low, double high) {
    double n = (high - low) / g;
    // Rounds a started cell up, and DO then gets one more because it counts lines, not cells. A
    // die from 0 to 100 with a step of 6 gives 16.67, so 17 cells and 18 lines, the last at 102.
    int count = n > 0 ? (int)(n + 0.99) : (int)n;
    fprintf(f, "   GCELLGRID %s ", axis);
    length(f, low);
    fprintf(f, " DO %d STEP ", count + 1);
    length(f, g);
    fputs(" ;\n", f);
  };
  line("X", SAdieG[0], SAdieG[1]);
  line("Y", SAdieG[2], SAdieG[3]);
}

// Rounds downwards, also below zero: 2.7 gives 2, -0.3 gives -1 and -2 stays -2. Only a negative
// value less than 0.01 past a whole number is rounded towards zero.
double whole(double v) { return v > 0 ? std::trunc(v) : std::trunc(v - 0.99); }

void write_derived_tracks(FILE *f) {
  // Tracks in the list are the business of write_sites; deriving more would describe the layers
  // twice.
  if (Ytrack_listG) return;
  int verbose = Yreadpar_verbose(0);
  // The tracks are lined up with the first row's corner or, without rows, with the lowest left and
  // bottom edges of the instances whose base type is at most 64. The large start values give way
  // to the first such instance.
  double x0 = 2147483647.0, y0 = 2147483647.0;
  if (numRowsG > 0 && barrayG) {
    x0 = barrayG[1]->left, y0 = barrayG[1]->bottom;
  } else {
    for (int i = 1; instarrayG && i <= numinstsG; ++i) {
      YINST *inst = instarrayG[i];
      if (!inst || base_type(inst->model) > 64) continue;
      double l, b, r, t;
      // The box is relative to the instance and already turned to its orientation.
      model_bbox(inst->model, &l, &b, &r, &t, inst->orient);
      x0 = std::min(x0, inst->x + l), y0 = std::min(y0, inst->y + b);
    }
  }
  for (int id = 1; id <= Yreadpar_numlayers(); ++id) {
    if (!routing_layer(id)) continue;
    const char *layer = Yreadpar_id2layer(id);
    double p = Yreadpar_pitch(layer), o = Yreadpar_offset(layer);
    if (o < 0) o = 0;
    // The reference point must not lie left of or below the die, as the steps are counted from the
    // die's edge up to it.
    if (SAdieG[0] > x0 || SAdieG[2] > y0) {
      Ymessage_print2(YMSG_ERROR, "Ydef_tracks", "invalid die area.\n");
      continue;
    }
    if (p <= 0) continue;  // no pitch: no track can be placed
    // Steps back from the reference point by whole pitches as far as the die's edge allows, then
    // adds the layer's offset. With x0 at 10, the die's left at 0, a pitch of 3 and an offset of
    // 1, whole gives 3 and the first track is at 10 - 9 + 1 = 2.
    double xs = x0 - p * whole((x0 - SAdieG[0]) / p) + o;
    double ys = y0 - p * whole((y0 - SAdieG[2]) / p) + o;
    fputs("   TRACKS X ", f);
    length(f, xs);
    fprintf(f, " DO %d STEP ", (int)((SAdieG[1] - xs) / p));
    length(f, p);
    fprintf(f, " LAYER %s ;\n", layer);
    fputs("   TRACKS Y ", f);
    length(f, ys);
    fprintf(f, " DO %d STEP ", (int)((SAdieG[3] - ys) / p));
    length(f, p);
    fprintf(f, " LAYER %s ;\n", layer);
  }
  Yreadpar_verbose(verbose);
}

void write_vias(FILE *f) {
  int n = Yreadpar_numvias();
  fprintf(f, "\nVIAS %d ;\n", n);
  // Ids run from 1 to the count stated in the header, and each gives one entry.
  for (int id = 1; id <= n; ++id) {
    const char *via = Yreadpar_viaId2name(id);
    fprintf(f, "- %s\n", via);
    double x1, y1, x2, y2;
    // The last argument 1 starts the walk over the via's shapes and 0 continues it.
    for (const char *layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1); layer;
         layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0)) {
      fprintf(f, "     + RECT %s ", layer);
      corners(f, x1, y1, x2, y2);
      fputs("\n", f);
    }
    fputs(";\n", f);
  }
  fputs("END VIAS\n\n", f);
}

void write_component(FILE *f, YINST *inst) {
  if (def_unplaced(inst)) {
    fprintf(f, "  - %s %s + UNPLACED ;\n", inst->name, inst->model->name);
    return;
  }
  double l, b, r, t;
  model_bbox(inst->model, &l, &b, &r, &t, inst->orient);
  if (r < l) l = b = 0;  // no boundary: the centre is the corner
  fprintf(f, "  - %s %s + %s ( ", inst->name, inst->model->name,
          (bmodeG & BMODE_ALL_FIXED) || inst->fixcons ? "FIXED" : "PLACED");
  // DEF places a component by the lower left corner of its turned outline, so the box's corner is
  // added to the instance's position: an instance at 50, 50 with a box from -5, -2 to 5, 2 is
  // written at 45, 48.
  length(f, inst->x + l);
  fputs(" ", f);
  length(f, inst->y + b);
  fprintf(f, " ) %s ;\n", Ydef_orient(inst->orient & 7));
}

void write_components(FILE *f) {
  std::vector<YINST *> chosen;
  for (int i = 1; i <= numinstsG; ++i) {
    YINST *inst = instarrayG[i];
    if (!inst || is_def_pin(inst)) continue;
    // Instances refused by the filter are left out before the count is taken.
    if (!eval_filter_func(inst)) continue;
    chosen.push_back(inst);
  }
  // Base types up to 64 come first, by row and then by x. The others compare as equal, and the
  // stable sort keeps them in instance order.
  std::stable_sort(chosen.begin(), chosen.end(), [](const YINST *a, const YINST *b) {
    bool ca = base_type(a->model) <= 64, cb = base_type(b->model) <= 64;
    if (ca != cb) return ca;
    if (!ca) return false;
    if (a->row != b->row) return a->row < b->row;
    return std::trunc(a->x - b->x) < 0;
  });
  fprintf(f, "COMPONENTS %d ;\n", (int)chosen.size());
  for (YINST *inst : chosen) write_component(f, inst);
  fputs("END COMPONENTS\n", f);
}

// Direction and use of a DEF pin; false when the pin is not written.
bool pin_kind(const YINST *inst, const char **direction, const char **use) {
  *use = "SIGNAL";
  const char *model = inst->model->name;
  // The rest of the model's name after the six letters of the prefix must be exactly one of the
  // three directions.
  if (!strncmp(model, "ICPORT", 6)) {
    for (const char *d : {"INPUT", "OUTPUT", "INOUT"})
      if (!strcmp(model + 6, d)) return *direction = d, true;
    Ymessage_print2(YMSG_ERROR, "def_pins", "Unknown ICPORT type:%s\n", model);
    return false;
  }
  // A pad takes its kind from its pin named "port". Supply pins go out as INPUT and differ only in
  // their use; types not listed become INOUT.
  YGPIN *port = instance_pin(const_cast<YINST *>(inst), "port");
  switch (port ? port->mpin->type & 0xf : 0) {
    case YPIN_INPUT: *direction = "INPUT"; break;
    case YPIN_OUTPUT: *direction = "OUTPUT"; break;
    case YPIN_POWER: *direction = "INPUT", *use = "POWER"; break;
    case YPIN_GROUND: *direction = "INPUT", *use = "GROUND"; break;
    default: *direction = "INOUT";
  }
  return true;
}

// One DEF pin as it goes out; layer null when it has no shape to give.
struct DefPin {
  // The strings are borrowed from the model, net and layer data, so an entry must not outlive
  // them. The box is left, bottom, right, top in the model's own coordinates, unturned, because
  // write_pin gives the position and orientation separately.
  YINST *inst;
  const char *net, *direction, *use, *layer = nullptr;
  double box[4] = {0, 0, 0, 0};
};

// The pin's entry, false when it cannot be written (after the message).
bool def_pin_entry(YINST *inst, DefPin *out) {
  *out = {inst, nullptr, nullptr, nullptr};
  if (!pin_kind(inst, &out->direction, &out->use)) return false;
  YGPIN *pin = instance_pin(inst, "port");
  if (!pin) {
    Ymessage_print2(YMSG_ERROR, "def_pins", "Could not find pin named: %s\n", "port");
    return false;
  }
  // A pin of no net has no NET to name, and DEF requires one.
  if (pin->net < 1 || pin->net > numnetsG || !netarrayG[pin->net]) {
    Ymessage_print2(YMSG_ERROR, "def_pins", "No net for pin:%s\n", inst->name);
    return false;
  }
  out->net = netarrayG[pin->net]->name;
  // Without a shaped port the pin goes out with its net alone.
  YPORT *port = pin->mpin->ports;
  // Only the first port of the model pin is looked at.
  if (!port || port->layer <= 0) return true;
  const char *layer = _Yreadpar_id2layer(port->layer, 0);
  // Returning true with the layer still null keeps the pin in the count and has write_pin use its
  // short form. The same holds for a port without points.
  if (!layer) {
    Ymessage_print2(YMSG_ERROR, "def_pins", "Layername not found for port:%s\n", inst->name);
    return true;
  }
  if (port->numpts < 1) {
    Ymessage_print2(YMSG_ERROR, "def_pins", "Unexpected number of points (0) to port boundary:%s\n", inst->name);
    return true;
  }
  double *box = out->box;
  // Points are numbered from 1; the first one opens the box and the others widen it, so a port of
  // many corners goes out as its bounding box.
  box[0] = box[2] = port->x[1], box[1] = box[3] = port->y[1];
  for (int i = 2; i <= port->numpts; ++i) {
    box[0] = std::min(box[0], port->x[i]), box[2] = std::max(box[2], port->x[i]);
    box[1] = std::min(box[1], port->y[i]), box[3] = std::max(box[3], port->y[i]);
  }
  out->layer = layer;
  return true;
}

void write_pin(FILE *f, const DefPin &pin) {
  if (!pin.layer) {
    fprintf(f, "- %s + NET %s ;\n", pin.inst->name, pin.net);
    return;
  }
  fprintf(f, "- %s + NET %s + DIRECTION %s + USE %s\n", pin.inst->name, pin.net, pin.direction, pin.use);
  fprintf(f, "  + LAYER %s ", pin.layer);
  corners(f, pin.box[0], pin.box[1], pin.box[2], pin.box[3]);
  fputs("\n  + PLACED ( ", f);
  length(f, pin.inst->x);
  fputs(" ", f);
  length(f, pin.inst->y);
  fprintf(f, " ) %s ;\n", Ydef_orient(pin.inst->orient & 7));
}

// The count states the pins written: those that cannot be are left out of it.
void write_pins(FILE *f) {
  std::vector<DefPin> pins;
  for (int i = 1; i <= numinstsG; ++i)
    if (DefPin pin; instarrayG[i] && is_def_pin(instarrayG[i]) && def_pin_entry(instarrayG[i], &pin))
      pins.push_back(pin);
  // Without pins the section is left out altogether rather than written with a count of zero.
  if (pins.empty()) return;
  fprintf(f, "\nPINS %d ;\n", static_cast<int>(pins.size()));
  for (const DefPin &pin : pins) write_pin(f, pin);
  fputs("END PINS\n", f);
}

// The use a pin type gives a net: 5 power, 6 ground, 7 clock, else 0.
int pin_use(int type) {
  type &= 0xf;
  return type == YPIN_POWER || type == YPIN_GROUND || type == YPIN_SPECIAL ? type : 0;
}

// The use of a special net without a supply or clock pin, from its global
// net record; "( * pin )" is written when the record names no instance.
int global_use(FILE *f, const YNET *net) {
  if (!SAtime_global_netsG) return 0;
  SAGLOBALNET *g = SAtime_is_global_net(net->name, nullptr, nullptr);
  if (!g || !g->pin) return 0;
  // A record naming an instance is settled by that instance's pin alone, with 0 when either is not
  // found.
  if (g->inst) {
    YINST *inst = Ystructure_inst_find(g->inst);
    YGPIN *pin = inst ? instance_pin(inst, g->pin) : nullptr;
    return pin ? pin_use(pin->mpin->type) : 0;
  }
  for (int i = 1; i <= numinstsG; ++i) {
    // The first model pin of that name with a supply or clock type decides. The name must match in
    // case here, unlike in instance_pin.
    for (YMPIN *m = instarrayG[i] ? instarrayG[i]->model->pins : nullptr; m; m = m->next)
      if (!strcmp(m->name, g->pin) && pin_use(m->type)) {
        // Written during the search, so the call has to come after the net's pin list and before
        // its USE line.
        fprintf(f, "      ( * %s )\n", g->pin);
        return pin_use(m->type);
      }
  }
  return 0;
}

void write_net(FILE *f, YNET *net, bool special_entry) {
  fprintf(f, "   - %s\n", net->name);
  std::vector<YGPIN *> pins;  // in reading order: the list holds the newest first
  for (YGPIN *p = net->pins; p; p = p->netnext) pins.push_back(p);
  std::reverse(pins.begin(), pins.end());
  std::unordered_set<std::string> seen;
  int use = 0;
  size_t line = 0;
  for (YGPIN *p : pins) {
    if (!p->inst || !p->mpin) continue;
    std::string text = is_def_pin(p->inst) ? std::string("PIN ") + p->inst->name
                                           : std::string(p->inst->name) + " " + p->mpin->name;
    // Taken before the duplicate test, and a later pin with a use replaces an earlier one.
    if (int u = pin_use(p->mpin->type)) use = u;
    // A pin that would be written with the same text again is skipped.
    if (!seen.insert(text).second) continue;
    if (line == 0) fputs("      ", f), line = 6;
    fprintf(f, "( %s ) ", text.c_str());
    // The 5 counts the brackets and blanks round the text. The line breaks after the entry that
    // passes 80 columns: with texts of 4 characters, each takes 9, and the ninth entry ends the
    // line at 6 + 81 = 87.
    line += text.size() + 5;
    if (line > 80) fputc('\n', f), line = 0;
  }
  if (line) fputc('\n', f);
  // With routing every net goes into SPECIALNETS, so the section alone does not make a net
  // special; the flag decides whether it gets a USE line.
  if (special_entry && (net->flags & kNetSpecial)) {
    if (!use) use = global_use(f, net);
    if (use == YPIN_POWER) fputs("  + USE POWER\n", f);
    if (use == YPIN_GROUND) fputs("  + USE GROUND\n", f);
    if (use == YPIN_SPECIAL) fputs("  + USE CLOCK\n", f);
  }
  if (bmodeG & BMODE_ROUTING) {
    // Handed from one output call to the next over all areas and groups, so the net's wiring is
    // written as one continued statement.
    int first = 1;
    for (RoutingArea *a = YroutingG; a; a = a->next) {
      // An area may hold fewer nets than the design has now; an index beyond its array must not be
      // read.
      if (net->index > a->num_nets || !a->nets) continue;
      for (RoutingGroup *g = a->nets[net->index]; g; g = g->next) {
        // Has to precede the output of the same group, and changes the stored routing itself, not
        // a copy.
        def_prepare_rects(g, net->index, a->origin_x, a->origin_y);
        first = Yrouting_output_objects(f, net->index, g, YROUTING_WR_DEF | YROUTING_WR_SPECIAL, a->origin_x,
                                        a->origin_y, first, "   + ROUTED");
      }
    }
  }
  fputs(" ;\n", f);
}

void write_nets(FILE *f) {
  int special = 0;
  for (int i = 1; i <= numnetsG; ++i)
    if (netarrayG[i] && (netarrayG[i]->flags & kNetSpecial)) ++special;
  // The count goes out before the nets, so it must equal the number of nets that wanted accepts.
  // The first letter of the word tells write_net which section it is in.
  auto section = [&](const char *word, int count, auto wanted) {
    fprintf(f, "\n%s %d ;\n", word, count);
    for (int i = 1; i <= numnetsG; ++i)
      if (netarrayG[i] && wanted(netarrayG[i])) write_net(f, netarrayG[i], word[0] == 'S');
    fprintf(f, "END %s\n", word);
  };
  int all = 0;
  // Slots of the net array may be null and are not counted.
  for (int i = 1; i <= numnetsG; ++i) all += netarrayG[i] != nullptr;
  if (bmodeG & BMODE_ROUTING) {
    section("SPECIALNETS", all, [](YNET *) { return true; });
    return;
  }
  section("NETS", all - special, [](YNET *n) { return !(n->flags & kNetSpecial); });
  if (special) section("SPECIALNETS", special, [](YNET *n) { return (n->flags & kNetSpecial) != 0; });
}

// The unit writer switched to DEF database units for one write.
struct DefUnits {
  // The members read the current settings before the constructor's body changes them. The
  // destructor puts them back, so every return from write_def restores the scale.
  double scale = Yscale_get(), modifier = Yscale_modifier(-1);
  int power = Yscale_power();
  explicit DefUnits(double units) { Yscale_set(scale / units / modifier, 0); }
  ~DefUnits() { Yscale_set(scale / modifier, power); }
};

}  // namespace

// Returns 0 when the file is written and 1 on any failure, each with a message of its own or from
// the function that failed.
int write_def(const char *filename, double units, int sections) {
  // Checked before the file is opened, so bad units do not touch it.
  if (!def_units_valid(units)) {
    Ymessage_print2(YMSG_ERROR, "write_def", "Invalid def units:%g (a whole number from %d to %d).\n", units,
                    DEF_UNITS_MIN, DEF_UNITS_MAX);
    return 1;
  }
  YSAFEFILE file;
  FILE *f = Ysafe_open(file, filename, "write_def");
  if (!f) {
    Ymessage_print2(YMSG_ERROR, "write_def", "Could not open file:%s\n", filename);
    return 1;
  }
  DefUnits scale(units);
  // The counter runs on from earlier output, so only its change during this write matters.
  const long unfit = Yscale_out_unfit_count();
  write_header(f, units);
  if (!instarrayG) {
    Ymessage_print2(YMSG_ERROR, "write_def", "No valid instance information.  Aborted.\n");
    return 1;
  }
  // Comes before the optional sections because it also settles SAdieG for them.
  if (!write_die(f)) return 1;
  if (sections & DEF_SITES) write_sites(f);
  if (sections & DEF_GCELL) write_gcell_grid(f);
  if (sections & DEF_TRACKS) write_derived_tracks(f);
  if (sections & DEF_VIAS) write_vias(f);
  if (sections & DEF_COMPONENTS) write_components(f);
  if (sections & DEF_PINS) write_pins(f);
  if (sections & DEF_NETS) write_nets(f);
  fputs("END DESIGN\n", f);
  // DEF coordinates are 32-bit integers: a file holding others is not DEF.
  if (Yscale_out_unfit_count() != unfit) {
    Ymessage_print2(YMSG_ERROR, "write_def",
                    "Values do not fit 32-bit integers at %g units per micron; %s not written.\n", units, filename);
    return 1;
  }
  // Reached only when everything has been written and fits; the error returns above leave without
  // this call.
  if (Ysafe_close(file, "write_def")) return 1;
  Ymessage_print2(YMSG_PLAIN, "write_def", "%s written.\n", filename);
  return 0;
}
