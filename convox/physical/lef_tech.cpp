// What the technology statements of a LEF file do: grid and scales, layers
// and their rules, vias (the via builder the DEF and router-file readers
// share), via-generation rules and same-net spacings.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "physical.h"
#include "rules.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"
#include "ytile.h"

namespace {

// Gathers the values of one LEF layer or via in the shared reader state and files them as rules
// when the statement ends. A layer runs from start_layer through the value setters to end_layer,
// which decides whether it is new, updated or ignored; a spacing table is read word by word in
// between and turned into ranges at its own end. A via runs from lef_start_via through a layer
// name and its rectangles to lef_end_via. Grid settings, technology texts, via-generation rules
// and same-net spacings are passed on at once.
constexpr double kUnbounded = YRULES_RANGE_UNBOUNDED;  // 2^51

// Adds at the head, so a list is later filed in the reverse of the order read.
void push_entry(LefSpacingEntry **list, double value, double other) {
  LefSpacingEntry *entry = YMALLOC(1, LefSpacingEntry);
  *entry = {value, other, *list};
  *list = entry;
}

// Leaves the list head null, so the same field can be filled again for the next layer.
void free_entries(LefSpacingEntry **list) {
  while (LefSpacingEntry *entry = *list) {
    *list = entry->next;
    YFREE(entry);
  }
}

// The statements of the layer being read kept as read, filed at its END.
std::vector<std::string> layer_textsS;

// The entries of the layer's run-length table whose spacing rises with the
// run: each holds for its row's widths along runs of at least its length.
struct RunRange {
  // low and high bound the wire width; run is the shortest parallel run at which the spacing
  // applies.
  double spacing, low, high, run;
};
std::vector<RunRange> run_rangesS;

// A statement of the owner (a layer, null the technology) is kept once: a
// file read again, or a layer read again to update it, adds no copies.
void keep_text(const char *owner, const char *text) {
  for (const KeptText *t = Yreadpar_kept_texts(owner); t; t = t->next)
    if (!strcmp(t->text, text)) return;
  Yrules_kept_text(owner, text);
}

// Needs a live lefG. Each range's spacing is a heap double, which Ymalloc_free releases along with
// the store.
void free_ranges() {
  if (lefG->ranges) Yinterval_free(lefG->ranges, Ymalloc_free, nullptr);
  lefG->ranges = nullptr;
}

// The id of the layer whose name equals the given one ignoring case, 0 when none.
int layer_nocase(const char *name) {
  for (int id = 1, n = Yreadpar_numlayers(); id <= n; ++id) {
    const char *layer = _Yreadpar_id2layer(id, 0);
    if (layer && !Ystricmp(layer, name)) return id;
  }
  return 0;
}

// Compares only the first four letters, ignoring case. Other text gives -1, which merge_layer's
// test for a positive value turns away.
int direction_bits(const char *text) {
  if (!Ystrnicmp(text, "hori", 4)) return YDIR_HORIZONTAL;
  if (!Ystrnicmp(text, "vert", 4)) return YDIR_VERTICAL;
  return -1;
}

// A repeated LAYER with the merge option: its values update the layer.
void merge_layer(const char *name, int id) {
  LefReaderState *s = lefG;
  // Zero is what start_layer leaves behind, so a value the statement did not give keeps the one
  // the layer already has.
  if (s->resistance != 0) Yrules_modify_idlayer(id, YLAYER_MOD_RESISTANCE, &s->resistance);
  if (s->capacitance != 0) Yrules_modify_idlayer(id, YLAYER_MOD_CAPACITANCE, &s->capacitance);
  if (s->direction && direction_bits(s->direction) > 0)
    Yrules_modify_idlayer(id, YLAYER_MOD_DIRECTION, direction_bits(s->direction));
  if (!s->type) return;
  // Types match by prefix, so both "ROUT" and "ROUTING" select the routing bit. No match leaves 0,
  // which is reported instead of being written to the layer.
  int bits = !Ystrnicmp(s->type, "ROUT", 4) ? YLAYER_ROUTING
             : !Ystrnicmp(s->type, "CUT", 3) ? YLAYER_CUT
             : !Ystrnicmp(s->type, "BASE", 4) ? YLAYER_BASE
             : !Ystrnicmp(s->type, "NIMPLANT", 8) ? YLAYER_NIMPLANT
                                              : 0;
  if (bits)
    Yrules_modify_idlayer(id, YLAYER_MOD_TYPE, bits);
  else
    Ymessage_print2(YMSG_ERROR, "lef_end_layer", "layer:%s type:%s is not valid\n", name, s->type);
}

// A layer rule: built on a new layer, overwritten or built on an existing one.
void layer_rule(const char *name, bool existing, int code, int (*build)(const char *, double), double value) {
  if (existing)
    Yrules_modify_layer(name, code, &value);
  else
    build(name, value);
}

// Gives the two-layer spacing call the name-and-value signature that layer_rule expects of a
// builder.
int same_layer_spacing(const char *name, double value) { return Yrules_spacing(name, name, value); }

// The rules of the layer just read, in their fixed order.
void file_layer_rules(const char *name, bool existing) {
  // Each test matches the reset value of its field: fields reset to 0 are filed when nonzero,
  // while offset, thickness and edge capacitance are reset to -1 and filed even at 0.
  LefReaderState *s = lefG;
  if (s->width != 0) layer_rule(name, existing, YLAYER_MOD_WIDTH, Yrules_width, s->width);
  if (s->spacing != 0) layer_rule(name, existing, YLAYER_MOD_SPACING, same_layer_spacing, s->spacing);
  if (s->pitch != 0) layer_rule(name, existing, YLAYER_MOD_PITCH, Yrules_pitch, s->pitch);
  if (s->offset >= 0) layer_rule(name, existing, YLAYER_MOD_OFFSET, Yrules_offset, s->offset);
  if (s->thickness >= 0) layer_rule(name, existing, YLAYER_MOD_THICKNESS, Yrules_thickness, s->thickness);
  if (s->min_area > 0) layer_rule(name, existing, YLAYER_MOD_MINAREA, Yrules_minarea, s->min_area);
  if (s->antenna_area_ratio > 0)
    layer_rule(name, existing, YLAYER_MOD_ANTENNA_AREA, Yrules_antenna_area_ratio, s->antenna_area_ratio);
  if (s->antenna_cumarea_ratio > 0)
    layer_rule(name, existing, YLAYER_MOD_ANTENNA_CUMAREA, Yrules_antenna_cumarea_ratio, s->antenna_cumarea_ratio);
  for (LefSpacingEntry *e = s->enclosed_areas; e; e = e->next) Yrules_minenclosedarea(name, e->value, e->other);
  free_entries(&s->enclosed_areas);
  // Here the entry's second number is a layer id, put there by lef_cut_spacing, and has to be
  // turned back into a name.
  for (LefSpacingEntry *e = s->cut_spacings; e; e = e->next)
    if (const char *second = _Yreadpar_id2layer((int)e->other, 0)) Yrules_spacing(name, second, e->value);
  free_entries(&s->cut_spacings);
  if (s->wire_extension != 0) Yrules_wire_extension(name, s->wire_extension);
  if (s->edge_capacitance >= 0) Yrules_edge_capacitance(name, s->edge_capacitance);
  if (s->ranges) {
    // A range reaching 100000 user units or more is filed as open-ended. With a scale of 1000, for
    // instance, an upper width of 100000000 or above becomes kUnbounded.
    double limit = 100000.0 * Yscale_get();
    double low, high;
    for (void *d = Yinterval_enumerate2(s->ranges, 1, &low, &high); d;
         d = Yinterval_enumerate2(s->ranges, 0, &low, &high))
      Yrules_spacing_range(name, name, *static_cast<double *>(d), low, high >= limit ? kUnbounded : high);
    free_ranges();
  }
  for (const RunRange &r : run_rangesS) Yrules_spacing_range_run(name, name, r.spacing, r.low, r.high, r.run);
  run_rangesS.clear();
  if (s->length_threshold >= 0 && s->threshold_spacing >= 0)
    Yrules_spacing_range(name, name, s->threshold_spacing, s->threshold_spacing, s->length_threshold);
  // An existing layer may already hold some of these texts from an earlier read, so they go
  // through the duplicate check; a new layer's texts are filed directly.
  for (const std::string &text : layer_textsS) {
    if (existing)
      keep_text(name, text.c_str());
    else
      Yrules_kept_text(name, text.c_str());
  }
  layer_textsS.clear();
}

}  // namespace

// ---------------------------------------------------------------- preparation and units

void Start_Scale() {
  // An existing model tree means the setup has been done, so repeated calls have no effect.
  if (model_treeG) return;
  Yrules_init();
  Ystructure_lib_func(lef_line);
  Ystructure_init(cktNameG, init_functionG);
}

void lef_add_cap_scale(double value) { lef_init()->cap_scale = value; }
void lef_add_res_scale(double value) { lef_init()->res_scale = value; }
void Add_Delay_To_Scale(double) {}

void lef_scale_distance(double value) {
  // The grid is the reciprocal of the units value: 2000 gives "5.000e-04". Once lef_min_feature
  // has set a grid, that one stays.
  if ((umodeG & UMODE_NO_SCALING) || found_min_featureG) return;
  char text[64];
  snprintf(text, sizeof text, "%4.3e", 1.0 / value);
  Yscale_manufacturing_grid(text);
}

// The finer of the two features becomes the grid, so 0.005 and 0.01 give "5.0000e-03". The flag
// then stops lef_scale_distance from replacing it.
void lef_min_feature(double a, double b) {
  char text[64];
  snprintf(text, sizeof text, "%4.4e", std::min(a, b));
  Yscale_manufacturing_grid(text);
  found_min_featureG = 1;
}

double lef_scale_data(double value) { return Yscale_in(value); }
double lef_scale_area_data(double value) { return Yscale_area_in(value); }

// ---------------------------------------------------------------- layers

void start_layer(const char *) {
  LefReaderState *s = lef_init();
  s->width = s->spacing = s->pitch = s->resistance = s->capacitance = s->wire_extension = 0;
  s->offset = s->thickness = s->min_area = s->edge_capacitance = -1;
  s->length_threshold = s->threshold_spacing = -1;
  s->direction = nullptr;
  layer_textsS.clear();
  run_rangesS.clear();
  free_entries(&s->enclosed_areas);
  free_entries(&s->cut_spacings);
}

void lef_layer_pitch(double value) { lef_init()->pitch = value; }
void lef_layer_width(double value) { lef_init()->width = value; }
void lef_layer_offset(double value) { lef_init()->offset = value; }
void lef_layer_thickness(double value) { lef_init()->thickness = value; }
void lef_wire_extension(double value) { lef_init()->wire_extension = value; }
void lef_layer_min_area(double value) { lef_init()->min_area = value; }
// The scale in force now is applied, so a scale statement has to come before the layers it
// governs; one read later does not change stored values.
void lef_layer_resistance(double value) { lef_init()->resistance = value / lefG->res_scale; }
void lef_layer_capacitance(double value) { lef_init()->capacitance = value / lefG->cap_scale; }
void lef_edge_capacitance(double value) { lef_init()->edge_capacitance = value / lefG->cap_scale; }
void lef_antenna_area_ratio(double value) { lef_init()->antenna_area_ratio = value; }
void lef_antenna_cumarea_ratio(double value) { lef_init()->antenna_cumarea_ratio = value; }
// Keeps the pointer, not a copy, so the text must stay valid for as long as the state may use it.
void layer_type(const char *text) { lef_init()->type = text; }

void lef_layer_type_word(const char *word) {
  if (!Ystricmp(word, "IMPLANT")) {
    layer_type("NIMPLANT");
    return;
  }
  Ymessage_print2(YMSG_ERROR, "lef_layer_type", "Unknown layer type:%s on line:%d\n", word, lef_line());
}

// Held back until end_layer, because only then is it known whether the layer is filed at all and
// under which name.
void lef_layer_text(const char *text) { layer_textsS.emplace_back(text); }
void lef_technology_text(const char *text) { keep_text(nullptr, text); }

// Only a lowercase h counts as horizontal. BMODE_SWAP exchanges the axes, so "horizontal" is then
// stored as "vertical". The stored literals need no freeing.
void lef_layer_direction(const char *text) {
  bool horizontal = text[0] == 'h';
  if (bmodeG & BMODE_SWAP) horizontal = !horizontal;
  lef_init()->direction = horizontal ? "horizontal" : "vertical";
}

void lef_layer_spacing(double spacing, double low, double high) {
  LefReaderState *s = lef_init();
  if (low < 0) {
    s->spacing = spacing;
    return;
  }
  if (high < 0) high = kUnbounded;
  if (std::fabs(s->spacing) < 1e-5) {
    s->spacing = spacing;
    return;
  }
  s->spacing = std::min(s->spacing, spacing);
  if (low > 0) {
    if (!s->ranges) s->ranges = Yinterval_init(nullptr, nullptr);
    // Every range gets its own allocation, because free_ranges releases the values one by one.
    double *value = YMALLOC(1, double);
    *value = spacing;
    Yinterval_insert2(s->ranges, low, high, value);
  }
}

void lef_layer_spacing_threshold(double spacing, double length) {
  LefReaderState *s = lef_init();
  s->threshold_spacing = spacing;
  s->length_threshold = length;
}

// The other layer must already have an id, since the entry stores that id rather than the name.
void lef_cut_spacing(const char *second, double spacing) {
  int id = _Yreadpar_layer2id(second, 0);
  if (id < 1) {
    Ymessage_print2(YMSG_ERROR, "lef_cut_spacing", "second cut layer:%s must already be defined.\n", second);
    return;
  }
  push_entry(&lef_init()->cut_spacings, spacing, id);
}

void lef_layer_enclosedarea(double area, double width) { push_entry(&lef_init()->enclosed_areas, area, width); }

namespace {

// Where a SPACINGTABLE statement stands: 0 before its first WIDTH, 1 before
// a row's width, 2 among a row's spacings; -1 another statement.
int tableS = -1;
bool run_lengthsS;            // a PARALLELRUNLENGTH table
std::vector<double> runsS;    // its run lengths
struct TableRow {
  double width;
  std::vector<double> spacings;  // one per run length
};
std::vector<TableRow> rowsS;

}  // namespace

// Begins every statement with empty table data, so rows of an earlier table cannot mix with this
// one.
void lef_layer_statement(const char *word) {
  tableS = Ystricmp(word, "SPACINGTABLE") ? -1 : 0;
  run_lengthsS = false;
  runsS.clear();
  rowsS.clear();
}

// Steps through the table one word at a time. For PARALLELRUNLENGTH 0 0.5 WIDTH 0 0.1 0.1 WIDTH
// 0.3 0.1 0.2, scaling aside, the runs become {0, 0.5} and the rows {0: 0.1, 0.1} and {0.3: 0.1,
// 0.2}. Each WIDTH makes the next number a row width and the numbers after it spacings.
void lef_layer_word(const char *word, double number, int is_number) {
  if (tableS < 0) return;
  if (!is_number) {
    if (!Ystricmp(word, "WIDTH")) tableS = 1;
    if (tableS == 0 && !Ystricmp(word, "PARALLELRUNLENGTH")) run_lengthsS = true;
    return;
  }
  double value = lef_scale_data(number);
  if (tableS == 0) {
    if (run_lengthsS) runsS.push_back(value);
    return;
  }
  if (tableS == 1) {
    tableS = 2;
    rowsS.push_back({value, {}});
    return;
  }
  TableRow &row = rowsS.back();
  // The table's first spacing feeds the base at once, so it counts even for a table that yields no
  // ranges. It also means lef_layer_spacing normally finds a base already set when the rows are
  // filed and stores the first row as a range if its width is above 0.
  if (rowsS.size() == 1 && row.spacings.empty()) {
    LefReaderState *s = lef_init();
    s->spacing = std::fabs(s->spacing) < 1e-5 ? value : std::min(s->spacing, value);
  }
  row.spacings.push_back(value);
}

// Each row of a run-length table becomes a width range up to the next
// row's width with the row's spacing at the shortest run; where the
// spacing rises along the row, the range takes the larger spacing for runs
// of at least that column's length too.  So the router keeps wide metal
// exactly as far from its neighbours as the table asks, short runs and
// long ones.
void lef_layer_statement_end() {
  if (tableS < 0 || !run_lengthsS) return;
  tableS = -1;
  // One row without spacings drops the whole table's ranges, and row.spacings[0] below relies on
  // this check.
  for (const TableRow &row : rowsS)
    if (row.spacings.empty()) return;
  // Widths must rise strictly, or a row's upper bound would fall below its own width.
  for (size_t i = 1; i < rowsS.size(); i++)
    if (rowsS[i].width <= rowsS[i - 1].width) {
      Ymessage_print2(YMSG_ERROR, "lef_layer_spacingtable", "the widths of a spacing table must rise; its ranges are ignored.\n");
      return;
    }
  double grid = Yscale_mgrid_value(0);
  for (size_t i = 0; i < rowsS.size(); i++) {
    const TableRow &row = rowsS[i];
    // Stops one grid step short of the next row, so that no width on the grid belongs to two rows.
    // With a grid of 0.005 and rows at 0 and 0.3, the first ends at 0.295; the last row passes -1
    // for no upper bound.
    double high = i + 1 < rowsS.size() ? rowsS[i + 1].width - grid : -1;
    lef_layer_spacing(row.spacings[0], row.width, high);
    double reached = row.spacings[0];
    for (size_t j = 1; j < row.spacings.size() && j < runsS.size(); j++) {
      // Only a rise above the largest spacing so far needs an entry. Spacings 0.1, 0.1, 0.2, 0.2
      // at runs 0, 0.5, 1, 2 give a single entry: 0.2 from run 1. Columns beyond the given run
      // lengths are left out.
      if (row.spacings[j] <= reached) continue;
      reached = row.spacings[j];
      run_rangesS.push_back({reached, row.width, high < 0 ? kUnbounded : high, runsS[j]});
    }
  }
}

// Ends in one of three ways: the values are filed on a new layer, filed on an existing one, or
// dropped. An existing layer that comes with a type is updated only under UMODE_MERGE_LAYERS.
void end_layer(char *name) {
  LefReaderState *s = lef_init();
  if (!s->type) {
    // No TYPE yet in this file: only an existing layer is updated.
    if (_Yreadpar_layer2id(name, 0) < 1) {
      // start_layer does not clear the width ranges, so every exit that files nothing must drop
      // them here, or they would be filed with the next layer. The other lists are emptied by
      // start_layer.
      free_ranges();
      return;
    }
    file_layer_rules(name, true);
    return;
  }
  // An aliased layer is created under its target name. If a layer of that name exists in any
  // letter case, the statement is dropped, even when merging is on.
  if (const char *target = alias_find(ALIAS_LAYER, name)) {
    if (layer_nocase(target)) {
      free_ranges();
      return;
    }
    name = const_cast<char *>(target);
  }
  if (alias_exists(ALIAS_LAYER, name) && layer_nocase(name)) {
    free_ranges();
    return;
  }
  int id = _Yreadpar_layer2id(name, 0);
  bool existing = id >= 1;
  if (!existing) {
    // Resistance, capacitance, direction and type go in with the layer itself; the remaining
    // values follow through file_layer_rules, which needs the layer to exist.
    Yrules_layer(name, nullptr, "DEFAULT_COLOR", "DEFAULT", s->resistance, s->capacitance, s->direction, s->type);
  } else if (!(umodeG & UMODE_MERGE_LAYERS)) {
    Ymessage_print2(YMSG_WARNING, "lef_end_layer", "Layer %s already defined.  Ignored.\n", name);
    free_ranges();
    return;
  } else {
    merge_layer(name, id);
  }
  file_layer_rules(name, existing);
}

// ---------------------------------------------------------------- vias

void lef_start_via() {
  LefReaderState *s = lef_init();
  // The vector follows the layer count, so layers defined after the first
  // via still take shapes.
  int layers = std::max(Yreadpar_numlayers(), 0);
  // The previous via's planes are freed before the vector may be replaced, since the vector holds
  // the only pointers used to free them.
  for (int i = 1; i <= s->via_layers; ++i)
    if (s->via_shapes[i]) {
      Ytile_free(s->via_shapes[i]);
      s->via_shapes[i] = nullptr;
    }
  if (!s->via_shapes || layers > s->via_layers) {
    if (s->via_shapes) YFREE(s->via_shapes);
    s->via_shapes = YCALLOC(layers + 1, YTILEPLANE *);
    s->via_layers = layers;
  }
  s->via_resistance = -1;
}

void lef_via_default() { lef_init()->via_default = 1; }
void lef_via_topofstackonly() { lef_init()->via_topofstackonly = 1; }
void lef_via_resistance(double value) { lef_init()->via_resistance = value; }

void lef_via_layer(const char *name) { lef_init()->geometry_layer = Yreadpar_layer2id(alias_layer(name)); }

// Draws on the layer last named by lef_via_layer. Rectangles on an unknown layer, or before
// lef_start_via has made the vector, are ignored.
void lef_via_rect(double x1, double y1, double x2, double y2) {
  LefReaderState *s = lef_init();
  int layer = s->geometry_layer;
  if (layer < 1 || layer > s->via_layers) return;
  YTILEPLANE *&plane = s->via_shapes[layer];
  if (!plane) plane = _Ytile_init(nullptr, 0, 0, 0);
  // The corners may come in any order: (2, 3) and (0, 1) are stored as 0, 1, 2, 3.
  YRECT rect = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  // The 1 is only a mark for solid metal; next_solid tells it from empty space by being nonnull.
  Ytile_add(plane, &rect, reinterpret_cast<void *>(1));
}

namespace {

// The solid tiles of a via layer's store, one per call (previous null starts).
YTILE *next_solid(YTILEPLANE *plane, YTILE *previous) {
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  YTILE *tile = previous;
  while ((tile = _Ytile_enumerate(plane, &all, tile)) && !tile->data) {
  }
  return tile;
}

}  // namespace

void lef_end_via(const char *name) {
  LefReaderState *s = lef_init();
  // Both flags are taken and cleared before any early return, so a rejected via cannot pass them
  // on to the next one.
  int is_default = s->via_default, top_only = s->via_topofstackonly;
  s->via_default = s->via_topofstackonly = 0;
  double resistance = s->via_resistance;
  int layer1, layer2;
  if (!name || _Yreadpar_vianame2layers(name, &layer1, &layer2, 0)) return;  // the first definition stays
  // Layer ids are walked upwards, so lower and upper are the first two routing or base layers with
  // shapes. A via on routing, cut and routing layers gives used 3 and routing 2; one on base, cut
  // and routing layers finds both ends but only one routing layer, and is ignored below.
  int used = 0, lower = 0, upper = 0, routing = 0;
  for (int id = 1; id <= s->via_layers; ++id) {
    if (!s->via_shapes[id] || !next_solid(s->via_shapes[id], nullptr)) continue;
    ++used;
    int type = Yreadpar_id2type(id);
    if (type & YLAYER_ROUTING) ++routing;
    if (type & (YLAYER_ROUTING | YLAYER_BASE)) {
      if (!lower)
        lower = id;
      else if (!upper)
        upper = id;
    }
  }
  if (!lower || !upper) {
    Ymessage_print2(YMSG_ERROR, "end_via", "Could not find routing layers of via:%s\n", name);
    return;
  }
  if (routing < 2) {
    Ymessage_print2(YMSG_WARNING, "end_via", "Not enough routing layers for via:%s.  Ignored.\n", name);
    return;
  }
  // The geometry calls carry no via name, so all shapes are sent before Yrules_via supplies the
  // name and layer pair.
  for (int id = 1; id <= s->via_layers; ++id) {
    if (!s->via_shapes[id]) continue;
    const char *layer = Yreadpar_id2layer(id);
    for (YTILE *tile = next_solid(s->via_shapes[id], nullptr); tile; tile = next_solid(s->via_shapes[id], tile)) {
      YRECT r;
      Ytile_rect(tile, &r);
      Yrules_via_geometry(layer, r.x1, r.y1, r.x2, r.y2);
    }
  }
  Yrules_via(name, Yreadpar_id2layer(lower), Yreadpar_id2layer(upper), is_default, top_only, resistance);
  // Three layers make a plain via; shapes on a fourth or more mark a non-default via as a pattern.
  if (used >= 4 && !is_default) Yreadpar_via_pattern(name, 1);
}

// ---------------------------------------------------------------- via rules

void lef_start_viarule_generate(const char *name) {
  // These handlers only forward their arguments. Unlike the layer setters they do not create the
  // reader state, so without one they do nothing.
  if (lefG) Yrules_viarule_init(name);
}
void lef_viarule_layername(const char *name) {
  if (lefG) Yrules_viarule_layer(name);
}
void lef_viarule_direction(int direction) {
  if (lefG) Yrules_viarule_direction(direction);
}
void lef_viarule_range(double min, double max) {
  if (lefG) Yrules_viarule_range(min, max);
}
void lef_viarule_overhang(double value) {
  if (lefG) Yrules_viarule_overhang(value);
}
void lef_viarule_metal_overhang(double value) {
  if (lefG) Yrules_viarule_metal_overhang(value);
}
void lef_viarule_cut_rect(double x1, double y1, double x2, double y2) {
  if (lefG) Yrules_viarule_cut_rect(x1, y1, x2, y2);
}
void lef_viarule_cut_spacing(double x, double y) {
  if (lefG) Yrules_viarule_cut_spacing(x, y);
}
void lef_viarule_end(const char *name) {
  if (lefG) Yrules_viarule_end(name);
}

// ---------------------------------------------------------------- same-net spacing

void lef_same_net_rules(const char *layer1, const char *layer2, double spacing, int stack) {
  // A negative result means the pair has no rule yet. Otherwise the stored rule stays: with 0.3
  // stored, 0.35 only draws a warning, and differences under 1e-5 pass silently. The stack
  // argument is not compared.
  double existing = _Yreadpar_spacing_samenet(layer1, layer2, 0);
  if (existing < 0) {
    Yrules_spacing_samenet(layer1, layer2, spacing, stack);
    return;
  }
  if (std::fabs(existing - spacing) >= 1e-5) {
    // Two buffers are needed because both formatted numbers are used in the same message.
    char given[64], stored[64];
    Ymessage_print2(YMSG_WARNING, "lef_samenet_rules", "rule inconsistency %s vs %s\n",
                    Yscale_out_string(given, spacing, 0), Yscale_out_string(stored, existing, 0));
  }
}
