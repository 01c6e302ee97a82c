// icgds: the console's handle on the in-memory GDS library: structures are
// created, deleted, renamed, listed, dumped, edited and searched, converted
// into models, and points translated between the GDS and design frames.
// One string command; its second word picks one of 29 subcommands, tried in
// a fixed order.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editing.h"
#include "foreign_command.h"
#include "gds.h"
#include "quaddle.h"
#include "structure.h"
#include "yhash.h"
#include "yscale.h"
#include "ystring.h"

namespace {

using foreign::built;

constexpr const char *kRoutine = "icgds";
constexpr double kFar = 8796093022208.0;  // 2^43

template <class... A>
int err(const char *format, A... args) {
  Ymessage_print2(YMSG_ERROR, kRoutine, format, args...);
  return TCL_ERROR;
}

gds_structure *find_struct(const char *name, const char *message = "Could not find structure name:%s\n") {
  gds_structure *s = gds_find_struct(name);
  if (!s) err(message, name);
  return s;
}

// A coordinate word in user units, or with raw a GDS integer.
bool coordinate(const char *word, bool raw, double *value) {
  char *end = nullptr;
  double v = raw ? static_cast<double>(strtol(word, &end, 10)) : strtod(word, &end);
  if (end == word || *end) return !err("Incorrect coordinate:%s\n", word);
  *value = raw ? gds_scale_input(v) : Yscale_in(v);
  return true;
}

bool layer_pair(const char *word, int *layer, int *datatype) {
  return lookup_layer_datatype(word, layer, datatype) != 0;
}

gds_layer_entry *layer_entry(const char *word) {
  int layer = 0, datatype = 0;
  gds_layer_entry *e = layer_pair(word, &layer, &datatype) ? gds_find_layertype(layer, datatype) : nullptr;
  if (!e) err("Layer not defined:%s\n", word);
  return e;
}

int result_bit(Tcl_Interp *interp, int value) {
  Tcl_AppendResult(interp, value ? "1" : "0", nullptr);
  return TCL_OK;
}

// x y pairs of a list from element `from` on: the odd count is told before
// the short one.
bool point_pairs(const SplitList &l, int from, bool raw, std::vector<double> &xs, std::vector<double> &ys) {
  int n = l.count - from;
  if (n % 2) return !err("Improperly specified coordinates: %d\n", n);
  if (n < 4) return !err("Insufficent number of coordinates given.  Must be at least 4.\n");
  for (int i = from; i + 1 < l.count; i += 2) {
    double x = 0, y = 0;
    if (!coordinate(l[i], raw, &x) || !coordinate(l[i + 1], raw, &y)) return false;
    xs.push_back(x), ys.push_back(y);
  }
  return true;
}

int polygon_kind(int kind) { return kind == 0 ? GDS_BOUNDARY : kind == 1 ? GDS_PATH : kind; }

int add_object(Tcl_Interp *interp, gds_structure *s, const char *list_text, bool raw) {
  SplitList l(interp, list_text);
  if (!l.ok || l.count < 3) return err("Incorrectly supplied list for object.\n");
  int kind = polygon_kind(gds_type2obj(l[1]));
  if (kind == GDS_BOUNDARY || kind == GDS_PATH) {
    int layer = 0, datatype = 0;
    if (!layer_pair(l[0], &layer, &datatype)) return TCL_ERROR;
    SplitList props(interp, l[2]);
    if (!props.ok) return err("trouble splitting properties:%s\n", l[2]);
    std::vector<double> xs, ys;
    if (!point_pairs(l, 3, raw, xs, ys)) return TCL_ERROR;
    gds_add_polygon(s, kind, layer, datatype, static_cast<int>(xs.size()), xs.data(), ys.data(), props.count,
                    props.words);
    return TCL_OK;
  }
  if (kind == GDS_TEXT) {
    if (l.count < 5) return err("Incorrect number arguments given to text type.\n");
    int layer = 0, datatype = 0;
    if (!layer_pair(l[0], &layer, &datatype)) return TCL_ERROR;
    double x = 0, y = 0, magnification = -1.0;
    if (!coordinate(l[3], raw, &x) || !coordinate(l[4], raw, &y)) return TCL_ERROR;
    const char *presentation = nullptr;
    int strans = 0;
    std::unique_ptr<SplitList> text_props, props;
    if (l.count > 5) {
      text_props = std::make_unique<SplitList>(interp, l[5]);
      if (!text_props->ok) return err("trouble splitting text properties:%s\n", l[5]);
      if (text_props->count != 6) return err("text properties should have 6 arguments:%s\n", l[5]);
      presentation = (*text_props)[1];
      strans = atoi((*text_props)[3]);
      magnification = atof((*text_props)[5]);
    }
    if (l.count > 6) {
      props = std::make_unique<SplitList>(interp, l[6]);
      if (!props->ok) return err("trouble splitting properties:%s\n", l[6]);
    }
    gds_add_text(s, layer, datatype, l[2], x, y, presentation, strans, magnification, props ? props->count : 0,
                 props ? props->words : nullptr);
    return TCL_OK;
  }
  if (kind == GDS_SREF) {
    if (l.count != 7) return err("Incorrect number arguments given to sref type.\n");
    double x = 0, y = 0;
    if (!coordinate(l[3], raw, &x) || !coordinate(l[4], raw, &y)) return TCL_ERROR;
    gds_add_placement(s, l[0], x, y, atoi(l[5]), atof(l[6]));
    return TCL_OK;
  }
  return err("unsupported object type:%d\n", kind);
}

// A placement list {name - - x y strans angle}.
struct Placement {
  std::string name;
  double x = 0, y = 0, angle = 0;
  int strans = 0;
};
bool placement(Tcl_Interp *interp, const char *text, bool raw, Placement *p, const char *message) {
  SplitList l(interp, text);
  if (!l.ok || l.count != 7) return !err(message);
  p->name = l[0];
  p->strans = atoi(l[5]);
  p->angle = atof(l[6]);
  return coordinate(l[3], raw, &p->x) && coordinate(l[4], raw, &p->y);
}

int delete_cmd(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 3) return err("Wrong # of options to %s delete command.\n", kRoutine);
  if (argc == 3) {
    gds_structure *s = find_struct(argv[2]);
    if (!s) return TCL_ERROR;
    gds_free_struct(s);
    return TCL_OK;
  }
  const char *third = argv[2];
  if (!strncmp(third, "place", 5)) {
    if (argc != 5 && argc != 6) return err("Wrong # of options to %s delete placement command.\n", kRoutine);
    gds_structure *s = find_struct(argv[3]);
    Placement p;
    bool raw = argc == 6 && !strcmp(argv[5], "-raw");
    if (!s || !placement(interp, argv[4], raw, &p, "Incorrectly supplied list for placement.\n")) return TCL_ERROR;
    if (!built(kRoutine, "GDS library maintenance (gds_delete_placement)", foreign_workersG.gds_delete_placement))
      return TCL_ERROR;
    return result_bit(interp, foreign_workersG.gds_delete_placement(s, p.name.c_str(), p.x, p.y, p.strans, p.angle));
  }
  if (!strncmp(third, "layer", 4)) {
    if (argc != 4 && argc != 5) return err("Not enough arguments to %s delete layer command.\n", kRoutine);
    gds_layer_entry *e = layer_entry(argv[3]);
    gds_structure *s = argc == 5 ? find_struct(argv[4]) : nullptr;
    if (!e || (argc == 5 && !s)) return TCL_ERROR;
    gds_delete_layer(s, e);
    return TCL_OK;
  }
  bool poly = !strncmp(third, "poly", 4);
  int at = poly ? 3 : 2;
  if (poly && argc != 5 && argc != 6) return err("Wrong # of options to %s delete polygon command.\n", kRoutine);
  if (!poly && argc > 5) return err("Unknown option to the %s delete command.\n", kRoutine);
  gds_structure *s = find_struct(argv[at]);
  if (!s) return TCL_ERROR;
  bool raw = argc == at + 3 && !strcmp(argv[at + 2], "-raw");
  SplitList l(interp, argv[at + 1]);
  if (!l.ok || l.count == 0) return err("Incorrectly supplied list for object.\n");
  if (l.count <= 3) return err("Not enough arguments to %s delete polygon command.\n", kRoutine);
  int layer = 0, datatype = 0;
  if (!layer_pair(l[0], &layer, &datatype)) return TCL_ERROR;
  std::vector<double> xs, ys;
  for (int i = 3; i + 1 < l.count; i += 2) {
    double x = 0, y = 0;
    if (!coordinate(l[i], raw, &x) || !coordinate(l[i + 1], raw, &y)) return TCL_ERROR;
    xs.push_back(x), ys.push_back(y);
  }
  int kind = polygon_kind(gds_type2obj(l[1]));
  return result_bit(interp, gds_delete_object(s, kind, layer, datatype, static_cast<int>(xs.size()), xs.data(),
                                              ys.data(), l[2]));
}

int extract_cmd(int argc, const char **argv) {
  bmodeG |= 1u << 30;
  umodeG &= ~((1u << 9) | (1u << 10));
  int no_offset = 0;
  const char *name = nullptr;
  for (int i = 2; i < argc; ++i) {
    const char *w = argv[i];
    if (!strncmp(w, "-no", 3)) no_offset = 1;
    else if (!strncmp(w, "-con", 4)) bmodeG |= 1u << 30;
    else if (!strncmp(w, "-dont_connect", 4)) bmodeG &= ~(1u << 30);
    else if (!strncmp(w, "-quiet_boundary", 4)) umodeG |= 1u << 9;
    else if (!strncmp(w, "-undefined_ignored", 4)) umodeG |= 1u << 10;
    else name = w;
  }
  if (!name) return err("struct name not specified in %s extract command.\n", kRoutine);
  gds_structure *s = find_struct(name, "could not find structure:%s\n");
  if (!s) return TCL_ERROR;
  if (!built(kRoutine, "GDS model extraction (gds_extract_single_model)", foreign_workersG.gds_extract_single_model))
    return TCL_ERROR;
  // A structure that could not be converted is the command's failure, and
  // so is one whose conversion reported errors (a boundary layer missing):
  // a script must be able to stop on it.
  ErrorWatch errors;
  if (foreign_workersG.gds_extract_single_model(s, no_offset))
    return err("could not convert structure:%s\n", name);
  if (errors.grew()) return err("Errors were reported converting structure:%s\n", name);
  return TCL_OK;
}

int find_cmd(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 3) return err("Not enough arguments to the icgds find command.\n");
  SplitList names(interp, argv[2]);
  if (!names.ok) return err("Incorrectly supplied structure.\n");
  gds_structure *s = nullptr;
  if (names.count == 1 && !(s = find_struct(names[0]))) return TCL_ERROR;
  double area[4] = {-kFar, -kFar, kFar, kFar};
  int mode = 0x102, depth = -1, layer = 0;
  unsigned filter[1] = {0};
  bool filtered = false, raw = false;
  for (int i = 3; i < argc; ++i) {
    const char *w = argv[i];
    if (!strcmp(w, "-pt") || !strcmp(w, "-area")) {
      bool pt = w[1] == 'p';
      if (++i >= argc) return err(pt ? "Not enough arguments to the -pt option\n" : "Not enough arguments to the -area option\n");
      SplitList l(interp, argv[i]);
      if (!l.ok) return err("Incorrectly supplied point.\n");
      if (l.count != (pt ? 2 : 4)) return err(pt ? "Improperly supplied point list.\n" : "Improperly supplied area point list.\n");
      double v[4];
      for (int k = 0; k < l.count; ++k)
        if (!coordinate(l[k], raw, &v[k])) return TCL_ERROR;
      if (pt) area[0] = v[0] - 1, area[1] = v[1] - 1, area[2] = v[0] + 1, area[3] = v[1] + 1;
      else memcpy(area, v, sizeof v);
    } else if (!strcmp(w, "-filter")) {
      if (++i >= argc) return err("Not enough arguments to the -filter option\n");
      SplitList l(interp, argv[i]);
      if (!l.ok) return TCL_ERROR;
      if (l.count == 0) return err("Improperly supplied filte list.\n");
      if (const char *bad = element_filter_mask(l, &filter[0])) return err("unknown filter type:%s\n", bad);
      filtered = true;
    } else if (!strcmp(w, "-layer")) {
      if (++i >= argc) return err("Not enough arguments to the -layer option\n");
      gds_layer_entry *e = layer_entry(argv[i]);
      if (!e) return TCL_ERROR;
      layer = e->index;
    } else if (!strcmp(w, "-id")) mode |= 0x200;
    else if (!strcmp(w, "-draw")) mode |= 0x001;
    else if (!strcmp(w, "-depth")) {
      if (++i >= argc) return err("Not enough arguments to the -depth option\n");
      depth = atoi(argv[i]);
    } else if (!strcmp(w, "-raw")) mode |= 0x004, raw = true;
    else if (!strcmp(w, "-graphics")) mode |= 0x080;
    else return err("Unknown option:%s\n", w);
  }
  Tcl_ResetResult(interp);
  gds_find_objects(interp, s, area, filtered ? filter : nullptr, mode, depth, layer);
  return TCL_OK;
}

int flatten_labels_cmd(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc <= 3) return err("Wrong number of arguments for icgds flatten_labels command.\n");
  gds_structure *s = find_struct(argv[2]);
  if (!s) return TCL_ERROR;
  foreign::NameTable labels;
  if (!labels.add_list(interp, argv[3])) return TCL_ERROR;
  YHASH *layers = nullptr;
  struct FreeLayers {
    YHASH *&h;
    ~FreeLayers() {
      if (h) Yhash_free(h);
    }
  } release{layers};
  int verbose = 0;
  for (int i = 4; i < argc; ++i) {
    if (!strncmp(argv[i], "-layers", 4)) {
      if (++i >= argc) return err("Not enough arguments to -layers option.\n");
      SplitList l(interp, argv[i]);
      if (!l.ok) return TCL_ERROR;
      if (!layers) layers = Yhash_init(8);
      for (int k = 0; k < l.count; ++k) {
        gds_layer_entry *e = layer_entry(l[k]);
        if (!e) return TCL_ERROR;
        Yhash_insert(layers, e, e);
      }
    } else if (!strcmp(argv[i], "-verbose")) verbose = 1;
    else return err("unknown option:%s\n", argv[i]);
  }
  gds_flatten_labels(s, labels.get(), layers, verbose);
  return TCL_OK;
}

// A label list {layer - text x y [{PRESENT p STRANS t ANGLE a MAG m}]}.
struct Label {
  std::string layer, text;
  double x = 0, y = 0;
};
bool label(Tcl_Interp *interp, const char *text, Label *out, const char *message, const char *presentation_message) {
  SplitList l(interp, text);
  if (!l.ok || (l.count != 5 && l.count != 6)) return !err(message);
  if (l.count == 6) {
    SplitList p(interp, l[5]);
    if (!p.ok) return !err(presentation_message);
  }
  out->layer = l[0], out->text = l[2];
  return coordinate(l[3], false, &out->x) && coordinate(l[4], false, &out->y);
}

int modify_cmd(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 6) return err("Unknown option to the %s modify command.\n", kRoutine);
  gds_structure *s = find_struct(argv[3]);
  if (!s) return TCL_ERROR;
  if (!strncmp(argv[2], "label", 5)) {
    Label was, now;
    if (!label(interp, argv[4], &was, "Incorrectly supplied old label list.\n", "Incorrectly supplied old presentation list.\n") ||
        !label(interp, argv[5], &now, "Incorrectly supplied new label list.\n", "Incorrectly supplied new presentation list.\n"))
      return TCL_ERROR;
    if (!built(kRoutine, "GDS library maintenance (gds_modify_label)", foreign_workersG.gds_modify_label))
      return TCL_ERROR;
    return result_bit(interp, foreign_workersG.gds_modify_label(s, was.layer.c_str(), was.text.c_str(), was.x, was.y,
                                                                now.layer.c_str(), now.x, now.y));
  }
  if (!strncmp(argv[2], "place", 5)) {
    Placement was, now;
    if (!placement(interp, argv[4], false, &was, "Incorrectly supplied old list for placement.\n") ||
        !placement(interp, argv[5], false, &now, "Incorrectly supplied new list for placement.\n"))
      return TCL_ERROR;
    if (!built(kRoutine, "GDS library maintenance (gds_modify_placement)", foreign_workersG.gds_modify_placement))
      return TCL_ERROR;
    return result_bit(interp, foreign_workersG.gds_modify_placement(s, was.name.c_str(), was.x, was.y, was.strans,
                                                                    was.angle, now.x, now.y, now.strans, now.angle));
  }
  return err("Unknown option to the %s modify command.\n", kRoutine);
}

int property_cmd(Tcl_Interp *interp, int argc, const char **argv) {
  YHASH *table = gdS ? gdS->property_names : nullptr;
  Tcl_ResetResult(interp);
  if (!table) return TCL_OK;
  char text[128];
  if (argc == 2) {
    const char *name = nullptr;
    for (void *v = Yhash_enumeratek(table, &name, 1); v; v = Yhash_enumeratek(table, &name, 0)) {
      snprintf(text, sizeof text, "%ld %s", reinterpret_cast<long>(v), name);
      Tcl_AppendElement(interp, text);
    }
    return TCL_OK;
  }
  if (argc == 4) {
    long value = strtol(argv[3], nullptr, 10);
    Yhash_delete(table, argv[2]);
    Yhash_insert(table, argv[2], reinterpret_cast<void *>(value));
  }
  if (void *v = Yhash_find(table, argv[2])) {
    snprintf(text, sizeof text, "%ld", reinterpret_cast<long>(v));
    Tcl_SetResult(interp, text, TCL_VOLATILE);
  }
  return TCL_OK;
}

int prerouting_cmd(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 4) return err("Wrong number of arguments to icgds prerouting command\n");
  gds_structure *s = find_struct(argv[2]);
  if (!s) return TCL_ERROR;
  int depth = -1, default_off = 0, wire = 0, skip_referenced = 1;
  unsigned verbose_before = bmodeG & (1u << 17);
  YHASH *cells = nullptr;
  struct Release {
    YHASH *&cells;
    unsigned verbose_before;
    ~Release() {
      if (cells) Yhash_free(cells);
      if (!verbose_before) bmodeG &= ~(1u << 17);
    }
  } release{cells, verbose_before};
  for (int i = 3; i < argc; ++i) {
    const char *w = argv[i];
    if (!strncmp(w, "-cell", 5)) {
      if (++i >= argc) return err("Missing argument to -cells option\n");
      SplitList l(interp, argv[i]);
      if (!l.ok || l.count == 0) return err("Incorrectly supplied list for -cells option.\n");
      if (!cells) cells = Yhash_init_pointer(l.count);  // keyed by the structure records
      for (int k = 0; k < l.count; ++k) {
        gds_structure *c = gds_find_struct(l[k]);
        if (!c) return err("Could not find structure name in cell list:%s\n", l[k]);
        Yhash_insert(cells, c, c);
      }
    } else if (!strncmp(w, "-max_", 5)) {
      if (++i >= argc) return err("Missing argument to -max_depth option\n");
      depth = atoi(argv[i]);
    } else if (!strncmp(w, "-verb", 5)) bmodeG |= 1u << 17;
    else if (!strncmp(w, "-use_referenced", 5)) skip_referenced = 0;
    else if (!strncmp(w, "-wire", 5)) wire = 1;
    else if (!strncmp(w, "-default", 5)) default_off = 1;
    else return err("Unknown option to icgds prerouting command:%s\n", w);
  }
  if (!built(kRoutine, "GDS prerouting extraction (gds_extract_prerouting)", foreign_workersG.gds_extract_prerouting))
    return TCL_ERROR;
  Tcl_ResetResult(interp);
  // The structures of the models the design places keep their shapes out.
  if (skip_referenced) determine_referenced_models(1, 0, 1);
  foreign_workersG.gds_extract_prerouting(interp, s, cells, depth, default_off, wire, skip_referenced);
  return TCL_OK;
}

int translate_cmd(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 8 && argc != 9) return err("Wrong number of arguments to icgds translate command\n");
  bool user = false;
  if (argc == 9) {
    if (!strcmp(argv[8], "-user")) user = true;
    else if (strcmp(argv[8], "-raw")) return err("unknown option to icgds translate command:%s\n", argv[8]);
  }
  double ox = 0, oy = 0, x = 0, y = 0;
  if (!coordinate(argv[2], !user, &ox) || !coordinate(argv[3], !user, &oy) || !coordinate(argv[6], !user, &x) ||
      !coordinate(argv[7], !user, &y))
    return TCL_ERROR;
  unsigned strans = atoi(argv[4]) ? 0x8000 : 0;
  int code = gds_translate_pt(ox, oy, strans, atof(argv[5]), nullptr, &x, &y);
  char bx[64], by[64], text[160];
  snprintf(text, sizeof text, "%s %s %d", gds_scale_string(bx, x, 0, !user), gds_scale_string(by, y, 0, !user), code);
  Tcl_SetResult(interp, text, TCL_VOLATILE);
  return TCL_OK;
}

int inst_cmd(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc != 7) return err("Wrong number of arguments to icgds instance command\n");
  YINST *inst = Ystructure_inst_find(argv[2]);
  if (!inst) {
    char *end = nullptr;
    long n = strtol(argv[2], &end, 10);
    if (end != argv[2] && !*end) {
      if (n < 1 || n > numinstsG) return err("Instance index is out of bounds:%d\n", static_cast<int>(n));
      inst = instarrayG[n];
    }
  }
  if (!inst) return err("Could not find instance:%s\n", argv[2]);
  double ox = 0, oy = 0;
  if (!coordinate(argv[3], true, &ox) || !coordinate(argv[4], true, &oy)) return TCL_ERROR;
  unsigned strans = atoi(argv[5]) ? 0x8000 : 0;
  double angle = atof(argv[6]);
  double l = 0, b = 0, r = 0, t = 0, dx = 0, dy = 0;
  Ystructure_model_bound(inst->model, &l, &b, &r, &t);
  ICbase_calc_model_offset(inst->model, &dx, &dy);
  double x1 = l + dx, y1 = b + dy, x2 = r + dx, y2 = t + dy;
  int code = gds_translate_pt(ox, oy, strans, angle, nullptr, &x1, &y1);
  gds_translate_pt(ox, oy, strans, angle, nullptr, &x2, &y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  char a[64], b2[64], c[64], d[64], text[320];
  snprintf(text, sizeof text, "%s %s %s %s %d", Yscale_out_string(a, x1, 0), Yscale_out_string(b2, y1, 0),
           Yscale_out_string(c, x2, 0), Yscale_out_string(d, y2, 0), code);
  Tcl_SetResult(interp, text, TCL_VOLATILE);
  return TCL_OK;
}

const char *const kUsage[] = {
    "%s begin_conversion : prepares the conversion of single structures.",
    "%s end_conversion [-free] : ends the conversion; -free also frees the library.",
    "%s create [-replace] <structName> : creates a structure.",
    "%s delete <structName> : deletes a structure.",
    "%s delete placement <structName> {placement list} [-raw] : deletes a placement.",
    "%s delete polygon <structName> {object list} [-raw] : deletes a polygon.",
    "%s delete layer <gdslayer> [<structName>] : deletes a layer of a structure or of all structures.",
    "%s exists <structName> : returns 1 when the structure exists.",
    "%s extract [-no_offset] [-connected_pins] [-dont_connect] [-quiet_boundary] [-undefined_ignored] <structName> : "
    "converts a structure into a model.",
    "%s find {structNames} [-pt {x y}] [-area {x1 y1 x2 y2}] [-filter {boundary path sref aref text}] [-layer "
    "<gdslayer>] [-id] [-draw] [-depth <integer>] [-raw] [-graphics] : returns the objects found.",
    "%s flatten_labels <structName> {labels} [-layers {gdslayers}] [-verbose] : copies labels of lower cells up.",
    "%s free [quadtree] : frees the library or the edit quadtree.",
    "%s add <structName> {object list} [-raw] : adds an object to a structure.",
    "%s lookup <layer> [-colon_style] : returns the gds layer and datatype.",
    "%s mcr [-omit_text] [-raw] <structName> : returns the minimum containing rectangle.",
    "%s modify {label|place} <structName> {old list} {new list} : modifies a label or a placement.",
    "%s object <id> ... : edits an object returned by the find command.",
    "%s property [<attribute> [<integer>]] : lists or sets the property table.",
    "%s rename <oldName> <newName> : renames a structure.",
    "%s dump [-placement] [-unresolved] [-path] [-raw] [-hierarchy] [-primitives] <structName> : dumps a structure.",
    "%s list : returns the structure names.",
    "%s number : returns the number of structures.",
    "%s preprocess_cmd [script] : sets the script run before a structure is converted.",
    "%s parse <gdslayer> : returns the layer and datatype.",
    "%s prerouting <structName> [-cells {cells}] [-max_depth <integer>] [-verbose] [-use_referenced] [-wire] "
    "[-default] : extracts prerouting.",
    "%s reorigin <structName> <x> <y> : moves the structure so that (x, y) becomes the origin.",
    "%s merge_layers <gdslayer1> <gdslayer2> [<structName>] : moves the shapes of layer 1 to layer 2.",
    "%s translate <xorigin> <yorigin> <trans> <angle> <x> <y> [-user|-raw] : translates a point.",
    "%s inst <instance> <xorigin> <yorigin> <trans> <angle> : returns the translated instance box.",
    "%s label <structName> <instName> <structRef> <x> <y> <trans> <angle> : labels a placement.",
    "%s shortchecker <structName> : checks the structure for shorts.",
    "%s sort <structName> : sorts the elements of a structure.",
};

int gds_usage() {
  Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  int margin = Ymessage_margin(0), indent = Ymessage_indent(4);
  for (const char *line : kUsage) Ymessage_print3(YMSG_ERROR, nullptr, (std::string(line) + "\n").c_str(), kRoutine);
  Ymessage_margin(margin);
  Ymessage_indent(indent);
  return TCL_ERROR;
}

// The subcommands in their order; chars 0 matches the whole word.
struct Subcommand {
  const char *name;
  size_t chars;
};
const Subcommand kSubcommands[] = {
    {"begin_conversion", 5}, {"end_conversion", 3}, {"create", 0},       {"delete", 0},        {"exists", 0},
    {"extract", 0},          {"find", 0},           {"flatten_labels", 4}, {"free", 0},        {"add", 0},
    {"lookup", 0},           {"mcr", 0},            {"modify", 0},       {"object", 3},        {"property", 4},
    {"rename", 0},           {"dump", 0},           {"list", 0},         {"number", 0},        {"preprocess_cmd", 4},
    {"parse", 4},            {"prerouting", 4},     {"reorigin", 0},     {"merge_layers", 0},  {"translate", 0},
    {"inst", 4},             {"label", 0},          {"shortchecker", 5}, {"sort", 0},
};

}  // namespace

namespace foreign {

// The subcommand a word selects, 1..29, or 0.
int gds_subcommand(const char *word) {
  int n = 0;
  for (const Subcommand &s : kSubcommands) {
    ++n;
    // "convert" is the other name of extract.
    if (n == 6 && !strcmp(word, "convert")) return n;
    if (s.chars ? !strncmp(word, s.name, s.chars) : !strcmp(word, s.name)) return n;
  }
  return 0;
}

int gds_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2 || !strcmp(argv[1], "-help")) return gds_usage();
  int sub = gds_subcommand(argv[1]);
  if (!sub) return err("Unknown option to %s command.\n", kRoutine);
  gds_init();
  Tcl_ResetResult(interp);
  ForeignWorkers &w = foreign_workersG;
  char text[256];
  switch (sub) {
    case 1:
      if (!built(kRoutine, "GDS model extraction (gds_process_start)", w.gds_process_start)) return TCL_ERROR;
      w.gds_process_start();
      return TCL_OK;
    case 2:
      if (!built(kRoutine, "GDS model extraction (gds_process_end)", w.gds_process_end)) return TCL_ERROR;
      w.gds_process_end();
      if (argc > 2) gds_free_all();
      return TCL_OK;
    case 3: {
      bool replace = false;
      const char *name = nullptr;
      for (int i = 2; i < argc; ++i) {
        if (!strncmp(argv[i], "-repl", 5)) replace = true;
        else name = argv[i];
      }
      if (!name) return err("No structure name supplied.\n");
      unsigned before = umodeG & 0xa;
      if (replace) umodeG |= 0xa;
      else umodeG &= ~0xau;
      gds_struct(Ystrclone(name));
      gds_end_struct();
      umodeG = (umodeG & ~0xau) | before;
      return TCL_OK;
    }
    case 4:
      return delete_cmd(interp, argc, argv);
    case 5:
      if (argc != 3) return err("wrong number of arguments to %s exists command.\n", kRoutine);
      return result_bit(interp, gds_find_struct(argv[2]) != nullptr);
    case 6:
      return extract_cmd(argc, argv);
    case 7:
      return find_cmd(interp, argc, argv);
    case 8:
      return flatten_labels_cmd(interp, argc, argv);
    case 9:
      if (argc == 3 && !strncmp(argv[2], "quad", 4)) gds_free_edit_quadtree();
      else gds_free_all();
      return TCL_OK;
    case 10: {
      if (argc != 4 && argc != 5) return err("Wrong number of arguments for icgds add command.\n");
      gds_structure *s = find_struct(argv[2]);
      if (!s) return TCL_ERROR;
      return add_object(interp, s, argv[3], argc == 5 && !strcmp(argv[4], "-raw"));
    }
    case 11: {
      if (argc < 3) return err("wrong number of layer given to icgds lookup command.\n");
      int layer = 0, datatype = 0;
      if (!layer_pair(argv[2], &layer, &datatype)) return TCL_ERROR;
      snprintf(text, sizeof text, argc > 3 && !strcmp(argv[3], "-colon_style") ? "%ld:%ld" : "%ld %ld",
               static_cast<long>(layer), static_cast<long>(datatype));
      Tcl_SetResult(interp, text, TCL_VOLATILE);
      return TCL_OK;
    }
    case 12: {
      int omit = 0, raw = 0;
      const char *name = nullptr;
      for (int i = 2; i < argc; ++i) {
        if (!strncmp(argv[i], "-omit", 5)) omit = 1;
        else if (!strcmp(argv[i], "-raw")) raw = 1;
        else name = argv[i];
      }
      if (!name) return err("Structure name not specified.\n");
      gds_structure *s = find_struct(name);
      if (!s) return TCL_ERROR;
      if (!built(kRoutine, "GDS structure extent (gds_struct_mcr)", w.gds_struct_mcr)) return TCL_ERROR;
      double r[4];
      w.gds_struct_mcr(s, nullptr, r, omit);
      char a[64], b[64], c[64], d[64];
      snprintf(text, sizeof text, "%s %s %s %s", gds_scale_string(a, r[0], 0, raw), gds_scale_string(b, r[1], 0, raw),
               gds_scale_string(c, r[2], 0, raw), gds_scale_string(d, r[3], 0, raw));
      Tcl_SetResult(interp, text, TCL_VOLATILE);
      return TCL_OK;
    }
    case 13:
      return modify_cmd(interp, argc, argv);
    case 14: {
      if (argc <= 2) return err("Not enough arguments to the icgds object command.\n");
      long id = strtol(argv[2], nullptr, 10);
      gds_element *e = gdS && gdS->object_ids && Yhash_find(gdS->object_ids, reinterpret_cast<void *>(id))
                           ? reinterpret_cast<gds_element *>(id)
                           : nullptr;
      if (!e)
        return err("object:%d is not a valid object. Valid objects are returned by the icgds find command.\n",
                   static_cast<int>(id));
      return gds_edit_object(interp, e, argc, argv) ? TCL_ERROR : TCL_OK;
    }
    case 15:
      return property_cmd(interp, argc, argv);
    case 16: {
      if (argc != 4) return err("Wrong number of arguments for rename command.\n");
      gds_structure *s = find_struct(argv[2]);
      if (!s) return TCL_ERROR;
      if (gds_find_struct(argv[3]))
        return err("Structure named:%s already exists.  You must delete it before proceeding with rename command\n",
                   argv[3]);
      if (!built(kRoutine, "GDS library maintenance (gds_modify_structname)", w.gds_modify_structname))
        return TCL_ERROR;
      return result_bit(interp, w.gds_modify_structname(s, argv[3]));
    }
    case 17: {
      int mode = 2, placements = 0;
      const char *name = nullptr;
      for (int i = 2; i < argc; ++i) {
        const char *a = argv[i];
        if (!strncmp(a, "-plac", 5)) placements = 1;
        else if (!strncmp(a, "-unres", 6)) mode |= 0x8;
        else if (!strncmp(a, "-path", 4)) mode = 1;
        else if (!strncmp(a, "-raw", 4)) mode |= 0x4;
        else if (!strncmp(a, "-hier", 4)) mode |= 0x40;
        else if (!strncmp(a, "-prim", 5)) mode |= 0x10;
        else name = a;
      }
      if (!name) return err("Structure name not specified.\n");
      gds_structure *s = find_struct(name);
      if (!s) return TCL_ERROR;
      if (mode & 0x40) gds_dump_struct_hierarchy(interp, s, placements, mode);
      else gds_dump_struct(interp, s, placements, mode);
      return TCL_OK;
    }
    case 18:
      gds_list_structs(interp);
      return TCL_OK;
    case 19:
      gds_number_structs(interp);
      return TCL_OK;
    case 20:
      if (argc > 2) gds_init()->preprocess = argv[2];
      Tcl_AppendElement(interp, gds_init()->preprocess.c_str());
      return TCL_OK;
    case 21: {
      if (argc < 3) return err("Not enough arguments to the icgds parse command.\n");
      int layer = 0, datatype = 0;
      if (!parse_layer_datatype(argv[2], &layer, &datatype)) return err("Incorrect gds layer:%s\n", argv[2]);
      snprintf(text, sizeof text, "%d %d", layer, datatype);
      Tcl_SetResult(interp, text, TCL_VOLATILE);
      return TCL_OK;
    }
    case 22:
      return prerouting_cmd(interp, argc, argv);
    case 23: {
      if (argc != 5) return err("Wrong number of arguments to icgds reorigin command\n");
      gds_structure *s = find_struct(argv[2]);
      double x = 0, y = 0;
      if (!s || !coordinate(argv[3], false, &x) || !coordinate(argv[4], false, &y)) return TCL_ERROR;
      gds_reorigin_struct(s, x, y);
      return TCL_OK;
    }
    case 24: {
      if (argc != 4 && argc != 5) return err("Not enough arguments to %s merge_layer command.\n", kRoutine);
      gds_layer_entry *from = layer_entry(argv[2]), *to = from ? layer_entry(argv[3]) : nullptr;
      gds_structure *s = argc == 5 ? find_struct(argv[4]) : nullptr;
      if (!from || !to || (argc == 5 && !s)) return TCL_ERROR;
      gds_merge_layers(s, from, to);
      return TCL_OK;
    }
    case 25:
      return translate_cmd(interp, argc, argv);
    case 26:
      return inst_cmd(interp, argc, argv);
    case 27: {
      if (argc != 9) return err("Wrong number of arguments to icgds label command\n");
      gds_structure *s = find_struct(argv[2]);
      double x = 0, y = 0;
      if (!s || !coordinate(argv[5], true, &x) || !coordinate(argv[6], true, &y)) return TCL_ERROR;
      if (!built(kRoutine, "GDS library maintenance (gds_label_inst)", w.gds_label_inst)) return TCL_ERROR;
      return result_bit(interp, w.gds_label_inst(s, argv[3], argv[4], x, y, atoi(argv[7]) ? 0x8000 : 0, atof(argv[8])));
    }
    case 28: {
      if (argc != 3) return err("Wrong number of arguments to icgds shortchecker command\n");
      gds_structure *s = find_struct(argv[2]);
      if (!s) return TCL_ERROR;
      if (!built(kRoutine, "GDS short checker (gds_detect_shorts)", w.gds_detect_shorts)) return TCL_ERROR;
      w.gds_detect_shorts(interp, s);
      return TCL_OK;
    }
    default: {
      if (argc != 3) return err("Wrong number of arguments to icgds sort command\n");
      gds_structure *s = find_struct(argv[2]);
      if (!s) return TCL_ERROR;
      gds_sort_struct(s);
      return TCL_OK;
    }
  }
}

}  // namespace foreign

const char *element_filter_mask(const SplitList &words, unsigned *mask) {
  static const struct {
    const char *word;
    int kind;
  } kKinds[] = {{"bo", GDS_BOUNDARY}, {"pa", GDS_PATH}, {"sr", GDS_SREF}, {"ar", GDS_AREF}, {"te", GDS_TEXT}};
  for (int k = 0; k < words.count; ++k) {
    int kind = -1;
    for (const auto &f : kKinds)
      if (!strncmp(words[k], f.word, 2)) kind = f.kind;
    if (kind < 0) return words[k];
    *mask |= 1u << kind;
  }
  return nullptr;
}
