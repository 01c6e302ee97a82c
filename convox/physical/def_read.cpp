// The translator's DEF reader: the core parser's callback record filled with
// the actions that turn DEF statements into the design database (site rows,
// tracks, the die, vias, instances, net bindings, path constraints).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "native.h"
#include "pads.h"
#include "physical.h"
#include "rows.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

// Set once a component entry has carried a net. From then on add_net ignores the NETS section, as
// the pins are bound from the components; def_design clears it for the next design.
int comp_net_flagG = 0;

namespace {

double boundaryS[4];  // the current boundary box: left, bottom, right, top
// Pads placed by the files read with -multiple, for the end of the last one.
int earlier_placed_padsS = 0;

DefReadState *state_of(void *user) { return static_cast<DefReadState *>(user); }

bool swapped() { return (bmodeG & BMODE_SWAP) != 0; }

void def_design(void *user, char *name) {
  DefReadState *s = state_of(user);
  if (name) s->design_name = name;
  // The scale for a file without UNITS, as if it had said 100 per micron; def_units replaces it.
  s->scale = Yscale_get() / 100.0;
  comp_net_flagG = 0;
  Yrules_scale("delay", 1e-12);
}

// Units beyond reason would put every coordinate of the file elsewhere:
// nothing more of it is read.
void def_units(void *user, double microns) {
  if (def_units_valid(microns)) {
    // With 100 internal units per micron and 1000 in the file the scale is 0.1, so def_real turns
    // a raw 5000 into 500.
    state_of(user)->scale = Yscale_get() / microns;
    return;
  }
  Ymessage_print2(YMSG_ERROR, "read_def",
                  "UNITS DISTANCE MICRONS %g on line:%d is not a whole number from %d to %d; the rest is not read.\n",
                  microns, def_line(), DEF_UNITS_MIN, DEF_UNITS_MAX);
  Ydef_stop_read();
}

double def_real(void *user, double raw) { return raw * state_of(user)->scale; }

// Coordinates the tile planes hold: [-2^43, 2^43).
bool in_range(double v) { return v >= -8796093022208.0 && v < 8796093022208.0; }

void def_site_row(void *, char *site, double x, double y, YORIENT orient, int nx, int ny, double dx,
                  double dy) {
  if (!site) return;
  // A row out there would have no height left in doubles.
  if (!in_range(x) || !in_range(y) || !in_range(x + dx * nx) || !in_range(y + dy * ny)) {
    Ymessage_print2(YMSG_ERROR, "read_def", "Site row of site:%s beyond the coordinate range (around line:%d); not read.\n",
                    site, def_line());
    return;
  }
  // Position, counts and steps are exchanged together: 10 by 1 sites become 1 by 10.
  if (swapped())
    Yblk_site(site, y, x, orient, ny, nx, dy, dx);
  else
    Yblk_site(site, x, y, orient, nx, ny, dx, dy);
}

// Outward to whole internal units.
double low_edge(double v) { return v > 0 ? std::trunc(v) : std::trunc(v - 0.99); }
// 10.3 becomes 11 and -10.3 becomes -10, while low_edge takes -10.3 to -11. Adding 0.99 instead of
// 1 keeps whole numbers as they are and drops an excess below about 0.01, so 10.005 gives 10.
double high_edge(double v) { return v > 0 ? std::trunc(v + 0.99) : std::trunc(v); }

void def_diearea(void *, double x1, double y1, double x2, double y2) {
  if (swapped()) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  // SAdieG is ordered left, right, bottom, top, unlike the left, bottom, right, top of boundaryS.
  SAdieG[0] = low_edge(x1);
  SAdieG[1] = high_edge(x2);
  SAdieG[2] = low_edge(y1);
  SAdieG[3] = high_edge(y2);
  // The die is the design's own: the writers and the suite's files keep it
  // as given instead of the box of what lies in it.
  SApad_modeG |= SAPAD_DIE_GIVEN;
}

void def_tracks(void *user) { state_of(user)->track = Yblk_track_init(); }

void def_track_layer(void *user, char *layer) {
  if (!state_of(user)->track || !layer) return;
  Yblk_track_layer(Yreadpar_layer2id(alias_layer(layer)));
}

void def_tracks_end(void *user, char *direction, double start, double n, double step) {
  DefReadState *s = state_of(user);
  if (!s->track || !direction) return;
  char d = (char)toupper((unsigned char)direction[0]);
  // Only the single letters X and Y, in either case, are taken as a direction.
  if (direction[1] || (d != 'X' && d != 'Y')) return;
  if (swapped()) d = d == 'X' ? 'Y' : 'X';
  // X tracks are vertical lines: the first stands at x = start and runs from the bottom to the top
  // of the die, with n of them step apart. The die must therefore have been read before the
  // tracks. Equal x ends, or equal y ends for Y, are what track_offsets later tells the direction
  // by.
  if (d == 'X')
    Yblk_track_data(s->track, start, SAdieG[2], start, SAdieG[3], n, step);
  else
    Yblk_track_data(s->track, SAdieG[0], start, SAdieG[1], start, n, step);
  s->track = nullptr;
}

// Opens a via in the LEF reader's own structures. A via_name that is not empty marks it as open,
// and read_def relies on that to free what an abandoned parse leaves.
void def_via(void *user, char *name) {
  DefReadState *s = state_of(user);
  lef_init();
  lef_start_via();
  s->via_name = name ? name : "";
}

void def_via_rect(void *, char *layer, double x1, double y1, double x2, double y2) {
  if (!lefG || !layer) return;
  lef_via_layer(layer);
  lef_via_rect(x1, y1, x2, y2);
}

void def_via_end(void *user) {
  DefReadState *s = state_of(user);
  if (!lefG || s->via_name.empty()) return;
  // Exit on error is off only while the via is stored, and the old setting is put back afterwards.
  int old = Yreadpar_exit_on_error(0);
  lef_end_via(s->via_name.c_str());
  Yreadpar_exit_on_error(old);
  s->wire_vias.clear();  // the via may have been known with other layers
  lef_free();
  s->via_name.clear();
}

void def_components(void *user, double n) {
  Ymessage_print2(YMSG_PLAIN, nullptr, "    components:%d\n", Yscale_to_int(n));
  DefComponents &components = state_of(user)->components;
  // The count comes from the file and only sizes the reservation. It is capped at 1e9 before the
  // cast, since a double too large for size_t has no defined conversion.
  if (n > 0) def_components_reserve(components, static_cast<size_t>(std::min(n, 1e9)));
  // The rows must exist before the bands are made from them, and def_component_place looks rows up
  // in those bands.
  convert_sites_to_rows();
  Yrow_bands_make(&components.rows);
}

void def_component(void *user, char *instance, char *model) {
  DefReadState *s = state_of(user);
  // One unknown macro stops only its own entry.
  Ystructure_abortG = 0;
  s->instance = nullptr;
  if (!instance || !model) return;
  bool existed;
  YINST *inst = def_component_instance(s->components, instance, model, instarrayG != nullptr, &existed);
  s->instance = inst;
  if (!inst) return;
  // A component that is already in the database keeps its position for now; it is only set up so
  // that nets in its entry can be bound to it.
  if (existed) {
    Ystructure_sigbind_setup(inst, inst->model);
    return;
  }
  // Makes def_components_end finish the instances. The x below marks the component as unplaced
  // until a placement replaces it.
  s->sections |= 0x10;
  inst->x = DEF_UNPLACED_X;
}

void def_component_net(void *user, char *net) {
  // Set before the checks, so even a net on a component that could not be made turns off the
  // binding in add_net.
  comp_net_flagG = 1;
  DefReadState *s = state_of(user);
  if (!s->instance || !net) return;
  Ystructure_signal_pins(net);
}

// The DEF gives the lower left corner of the cell as turned, the database keeps the centre. A 20
// by 10 cell at (100, 200) gets the centre (110, 205), but with an orientation of 4 or more width
// and height change places and it becomes (105, 210).
void def_component_place(void *user, int status, double x, double y, YORIENT orient) {
  DefReadState *s = state_of(user);
  YINST *inst = s->instance;
  if (!inst) return;
  if (swapped()) std::swap(x, y);
  double left, bottom, right, top;
  model_bbox(inst->model, &left, &bottom, &right, &top, 0);
  double w = right - left, h = top - bottom;
  // model_bbox returns an inverted box in that case, so both sizes are hugely negative. Zero puts
  // the centre on the placed point.
  if (w < 0 || h < 0) w = h = 0;  // a model without a boundary
  if (orient >= 4) std::swap(w, h);
  inst->x = x + w / 2;
  inst->y = y + h / 2;
  inst->orient = (unsigned char)(orient & 7);
  ++Ystructure_inst_changesG;
  int type = inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL);
  // Pads get neither a row nor a constraint here. They are counted, and def_pad_sides works out
  // their sides at the end of the design.
  if (type == YMODEL_PAD) {
    s->placed_pads++;
    return;
  }
  int row = 0;
  if (type <= 64) {
    // The row is looked up at the cell's middle height rather than at its bottom, which may lie
    // exactly on the border of two rows. A result of 0 means no row.
    row = Yrow_bands_find(&s->components.rows, Yscale_to_int(x), Yscale_to_int(inst->y));
    inst->row = row;
  }
  // An unplaced component keeps the position just stored but is not fixed to it.
  if (status == YDEF_UNPLACED) return;
  Ystructure_fix_init(inst);
  Ystructure_fix_type(status);
  // A cell turned across its row (FE, FW, W, E) is not as high as the row:
  // the row would centre it, so it keeps the point it was placed at.
  if (row > 0 && orient < 4)
    Ystructure_fix_loc(x, nullptr, row, "BLOCK");
  else
    Ystructure_fix_loc(x, nullptr, y, nullptr);
  // The location above is the placed corner, not the centre kept in the instance, hence left and
  // bottom.
  Ystructure_fix_relative("L", "B");
  Ystructure_fix_orient(orient);
  Ystructure_fix_end();
}

void def_component_end(void *user) {
  DefReadState *s = state_of(user);
  if (s->instance) Ystructure_inst_end();
  s->instance = nullptr;
}

void def_components_end(void *user) {
  DefReadState *s = state_of(user);
  if (s->sections & 0x10) def_instances_end(s->components);
  s->sections &= ~0x10;
}

void def_nets(void *, double n) { Ymessage_print2(YMSG_PLAIN, nullptr, "    nets:%d\n", Yscale_to_int(n)); }

// Only the parser's pointer is kept, not a copy, so def_net_end has to clear it when the net
// closes.
void def_net(void *user, char *name, int) { state_of(user)->net_name = name; }

void def_net_end(void *user) { state_of(user)->net_name = nullptr; }

// An empty text counts as all digits, so in add_net a bare "J" or "IH" is treated like "J12" or
// "IH12".
bool all_digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Binds one pin of the current net. Connections that belong to no component, or that the design
// does not need, leave early and silently; only a component that is really missing is reported.
void add_net(void *user, char *component, char *pin) {
  DefReadState *s = state_of(user);
  if (comp_net_flagG || !s->net_name || !component || !pin) return;
  std::string_view inst_name(component), pin_name(pin);
  // "PIN" stands for an I/O pin of the design, whose net def_end_pin binds.
  if (inst_name == "*" || inst_name == "PIN") return;
  // "J12" is skipped, "J1A" is not.
  if (pin_name[0] == 'J' && all_digits(pin_name.substr(1))) return;
  if (pin_name.find('!') != std::string_view::npos) return;
  YINST *inst = def_component_find(s->components, component);
  if (!inst) {
    // Missing components named IH or IV plus digits, such as "IH12", are passed over without a
    // message. The size test protects the look at the second character.
    if (inst_name.size() > 1 && inst_name[0] == 'I' && (inst_name[1] == 'H' || inst_name[1] == 'V') &&
        all_digits(inst_name.substr(2)))
      return;
    Ymessage_print2(YMSG_ERROR, "add_net", "Can't find instance:%s in the component section (around line:%d)\n",
                    component, def_line());
    return;
  }
  if ((inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) == YMODEL_FEED) return;
  // The binding walks the instance's pins after looking the net up: ask for them now.
  if (inst->pins) __builtin_prefetch(inst->pins);
  // An abort left by an earlier entry must not stop this binding.
  Ystructure_abortG = 0;
  Ystructure_sigbind_setup(inst, inst->model);
  Ystructure_signal_bind(s->net_name, pin);
}

void def_mustjoin_net(void *, char *, char *) { Ymessage_print2(YMSG_ERROR, "def_mustjoin_net", "Fixme\n"); }

void def_nets_end(void *user) { def_instances_end(state_of(user)->components); }

void def_constraints(void *) { SAtime_init_nets(); }

void clear_delays(DefReadState *s) {
  for (int i = 0; i < 4; ++i) s->delay[i] = 0, s->delay_given[i] = 0;
}

// Opens a path and clears the delays, so that the four delay statements after it belong to this
// path alone; def_delay_end then closes it.
void add_path_constraints(void *user, char *comp1, char *pin1, char *comp2, char *pin2) {
  DefReadState *s = state_of(user);
  if (!comp1 || !pin1 || !comp2 || !pin2) return;
  SAtime_start_path();
  SAtime_defer_path(0);
  clear_delays(s);
  YGPIN *driver = _SAtime_pp_to_pin(comp1, pin1, 0);
  YGPIN *load = _SAtime_pp_to_pin(comp2, pin2, 0);
  if (!driver) Ymessage_print2(YMSG_ERROR, "add_path_constraints", "Could not find (%s %s) in netlist.\n", comp1, pin1);
  if (!load) Ymessage_print2(YMSG_ERROR, "add_path_constraints", "Could not find (%s %s) in netlist.\n", comp2, pin2);
  // Both pins must be on the same net. A pair on two different nets adds nothing to the path and
  // gives no message.
  if (driver && load && driver->net == load->net) {
    SAtime_add_pp_to_path(comp1, pin1, comp2, pin2);
  }
}

template <int I>
void def_delay(void *user, double n) {
  state_of(user)->delay[I] = n;
  state_of(user)->delay_given[I] = 1;
}

void def_delay_net(void *, char *) { Ymessage_print2(YMSG_ERROR, "def_delay_net", "Fixme\n"); }

void def_delay_end(void *user) {
  DefReadState *s = state_of(user);
  if (!(s->delay_given[0] && s->delay_given[1] && s->delay_given[2] && s->delay_given[3])) {
    Ymessage_print2(YMSG_ERROR, "def_delay_end", "Fixme\n");
  } else if (std::fabs(s->delay[0] - s->delay[1]) < 0.00001 && std::fabs(s->delay[2] - s->delay[3]) < 0.00001) {
    // The path takes one minimum and one maximum, so rise and fall have to agree within 0.00001:
    // 1, 1, 5, 5 ends the path with 1 and 5.
    SAtime_end_path(s->delay[0], s->delay[2], 1, 3, 0);
  }
  clear_delays(s);
}

void def_end_design(void *user) { read_def_end(state_of(user)); }

void def_start(void *) { Ystructure_inst_lpin_search(1); }

}  // namespace

void set_boundary(double left, double bottom, double right, double top) {
  boundaryS[0] = left, boundaryS[1] = bottom, boundaryS[2] = right, boundaryS[3] = top;
}

// Turns each boundary point first and then takes the extremes, so the box fits the oriented model
// around its own origin; callers add the instance position. Points count from 1. Without a model
// or boundary the box stays inverted, left above right, which callers can test for. Each call also
// overwrites the current boundary box through set_boundary.
void model_bbox(YMODEL *model, double *left, double *bottom, double *right, double *top, int orient) {
  constexpr double kFar = 2251799813685248.0;  // 2^51
  *left = *bottom = kFar;
  *right = *top = -kFar;
  if (YBOUN *b = model ? model->boundary : nullptr)
    for (int i = 1; i <= b->count; ++i) {
      double x, y;
      Ytrans_point(b->x[i], b->y[i], orient, &x, &y);
      *left = std::min(*left, x), *right = std::max(*right, x);
      *bottom = std::min(*bottom, y), *top = std::max(*top, y);
    }
  set_boundary(*left, *bottom, *right, *top);
}


int read_def(const char *filename, int squareplus) {
  // The layers, sites and macros come from LEF: without them every
  // statement would only give messages.
  if (Yreadpar_numlayers() <= 0 && (!model_treeG || Yrbtree_size(model_treeG) == 0)) {
    Ymessage_print2(YMSG_ERROR, "read_def", "read_lef must preceed read_def.  Aborted.\n");
    return 1;
  }
  DefReaderCallbacks *cb = Ydef_read_callback_funcs(1);
  // The callbacks keep pointers to this local state, so they must not run after read_def has
  // returned.
  DefReadState state{};
  void **user = cb->userdata;
  cb->start = def_start;
  cb->design = def_design, user[YDEF_DESIGN] = &state;
  // With -multiple the files do not finish the design one by one. Their placed pads are added up
  // below, and read_def_end takes the sum.
  if (!(bmodeG & BMODE_MULTIPLE)) cb->end_design = def_end_design, user[YDEF_END_DESIGN] = &state;
  cb->units = def_units, user[YDEF_UNITS] = &state;
  // ROW and SITE share one action, which needs no state and so gets no userdata.
  cb->row = def_site_row;
  cb->site = def_site_row;
  cb->diearea = def_diearea;
  cb->tracks = def_tracks, user[YDEF_TRACKS] = &state;
  cb->track_layer = def_track_layer, user[YDEF_TRACK_LAYER] = &state;
  cb->tracks_end = def_tracks_end, user[YDEF_TRACKS_END] = &state;
  cb->via = def_via, user[YDEF_VIA] = &state;
  cb->via_rect = def_via_rect;
  cb->via_end = def_via_end, user[YDEF_VIA_END] = &state;
  cb->components = def_components, user[YDEF_COMPONENTS] = &state;
  cb->component_end = def_component_end, user[YDEF_COMPONENT_END] = &state;
  cb->component_net = def_component_net, user[YDEF_COMPONENT_NET] = &state;
  cb->components_end = def_components_end, user[YDEF_COMPONENTS_END] = &state;
  cb->component = def_component, user[YDEF_COMPONENT] = &state;
  cb->component_place = def_component_place, user[YDEF_COMPONENT_PLACE] = &state;
  cb->nets = def_nets;
  cb->net = def_net, user[YDEF_NET] = &state;
  cb->net_end = def_net_end, user[YDEF_NET_END] = &state;
  cb->net_pin = add_net, user[YDEF_NET_PIN] = &state;
  cb->net_mustjoin = def_mustjoin_net;
  cb->nets_end = def_nets_end, user[YDEF_NETS_END] = &state;
  cb->constraints = def_constraints;
  cb->constraint_end = def_delay_end, user[YDEF_CONSTRAINT_END] = &state;
  cb->operand_net = def_delay_net, user[YDEF_OPERAND_NET] = &state;
  cb->operand_path = add_path_constraints, user[YDEF_OPERAND_PATH] = &state;
  cb->risemin = def_delay<0>, user[YDEF_RISEMIN] = &state;
  cb->fallmin = def_delay<1>, user[YDEF_FALLMIN] = &state;
  cb->risemax = def_delay<2>, user[YDEF_RISEMAX] = &state;
  cb->fallmax = def_delay<3>, user[YDEF_FALLMAX] = &state;
  cb->real = def_real, user[YDEF_REAL] = &state;
  def_routing_callbacks(cb, &state);
  def_pin_callbacks(cb, &state);
  int result = Ydef_read(filename, squareplus ? YDEF_NO_EXTENSION : 0, 1);
  if (bmodeG & BMODE_MULTIPLE) earlier_placed_padsS += state.placed_pads;
  // A parse abandoned inside an entry leaves its own copies behind.
  if (lefG && !state.via_name.empty()) lef_free();
  return result;
}

namespace {

bool track_has_layer(const YTRACK *track, int id) {
  // layers[0] holds the count and the ids follow from index 1; a track without a list has no
  // layers.
  for (int i = 1; track->layers && i <= track->layers[0]; ++i)
    if (track->layers[i] == id) return true;
  return false;
}

// A routing layer without an offset rule takes the distance of its first
// crossing track from the first core row, modulo its pitch.
void track_offsets() {
  const YSITE *core = nullptr;
  for (const YSITE *site = Ysite_listG; site && !core; site = site->next)
    if (double x, y, xe, ye; site->def && site->def->type == 2 && find_site_span(site, &x, &y, &xe, &ye) == 1)
      core = site;
  for (int id = 1; id <= Yreadpar_numlayers(); ++id) {
    if (!(Yreadpar_id2type(id) & YLAYER_ROUTING)) continue;
    const char *layer = Yreadpar_id2layer(id);
    int direction = Yreadpar_layer_direction(layer);
    double pitch = Yreadpar_pitch(layer);
    for (const YTRACK *track = Ytrack_listG; track; track = track->next) {
      if (!track_has_layer(track, id)) continue;
      // The track has to run along the layer's direction: constant y for direction 1, constant x
      // for direction 2.
      bool across = direction == 1 ? track->y1 == track->y2 : direction == 2 && track->x1 == track->x2;
      if (!across) continue;
      if (!core) break;
      // The distance is measured across the tracks, in y for direction 1 and in x for direction 2.
      double t = direction == 1 ? track->y1 : track->x1;
      double r = direction == 1 ? core->y : core->x;
      // An offset of -1 means that no rule gave one; a given offset is left alone. The pitch test
      // prevents a division by zero.
      if (_Yreadpar_offset(layer, 0) == -1 && pitch > 0) {
        double d = std::fabs(t - r);
        // A track at 37 and a row at 10 with pitch 8 are 27 apart; three whole pitches are 24, so
        // the offset is 3.
        Yrules_offset(layer, d - pitch * std::trunc(d / pitch));
      }
      // Only the first matching track counts for a layer, even if it changed nothing.
      break;
    }
  }
}

}  // namespace

// End of design: track offsets, the site rows become rows, cover cells,
// the pads' sides.
void read_def_end(DefReadState *state) {
  // Adds the pads of the files read before and empties the sum, so that a later design starts from
  // zero.
  state->placed_pads += earlier_placed_padsS;
  earlier_placed_padsS = 0;
  if (Ytrack_listG && Ysite_listG) track_offsets();
  if (Ysite_listG) convert_sites_to_rows();
  // Needs the rows, because keepouts are masked only when there are some, and must come before the
  // pad sides, because it creates pad instances that need a side too.
  def_cover_cells();
  def_pad_sides(state);
}
