// The LEF writer: the technology's layers and vias, the site definitions
// with an optional ARRAY of the site rows, and the models as macros with
// their pins, ports and obstructions, as LEF 5.3 statements in user units;
// the statements the stores keep as their text are written as they were read.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "netlist.h"
#include "physical.h"
#include "rows.h"
#include "rules.h"
#include "ybuster.h"
#include "ymessage.h"
#include "ysafefile.h"
#include "ystring.h"

namespace {

constexpr int kMasterslice = YLAYER_BASE | YLAYER_BOUNDARY | YLAYER_NWELL | YLAYER_PWELL | YLAYER_PDIFF | YLAYER_NDIFF;

void number(FILE *f, double v) { Yscale_out_fp(f, v, YSCALE_BLANK_AFTER); }
std::string text(double v) {
  char buffer[64];
  return Yscale_out_string(buffer, v, 0);
}

// Whether a kept statement begins with that keyword.
bool statement_of(const char *text, const char *keyword) {
  size_t n = strlen(keyword);
  return !Ystrnicmp(text, keyword, (int)n) && (text[n] == ' ' || text[n] == '\n' || !text[n]);
}

// The technology's MANUFACTURINGGRID as read, null when none was read.
const char *kept_grid() {
  const char *grid = nullptr;
  for (const KeptText *t = Yreadpar_kept_texts(nullptr); t; t = t->next)
    if (statement_of(t->text, "MANUFACTURINGGRID")) grid = t->text;
  return grid;
}

// The technology's statements kept as read: its VIARULE blocks, or all others.
void write_technology_texts(FILE *f, bool viarules) {
  for (const KeptText *t = Yreadpar_kept_texts(nullptr); t; t = t->next)
    if (statement_of(t->text, "VIARULE") == viarules && !statement_of(t->text, "MANUFACTURINGGRID"))
      fprintf(f, viarules ? "%s\n\n" : "%s\n", t->text);
}

// A grid read as MANUFACTURINGGRID is written so, after the units.
void write_header(FILE *f) {
  fputs("VERSION 5.3 ;\n", f);
  fputs("NAMESCASESENSITIVE ON ;\n", f);
  const char *kept = kept_grid();
  if (const char *grid = Yscale_manufacturing_grid(nullptr); grid && !kept)
    fprintf(f, "MINFEATURE %s %s ;\n", grid, grid);
  fputs("UNITS\n  DATABASE MICRONS 1000 ;\nEND UNITS\n", f);
  if (kept) fprintf(f, "%s\n", kept);
}

// The layer's statements kept as read and its END.
void write_layer_end(FILE *f, const char *name) {
  for (const KeptText *t = Yreadpar_kept_texts(name); t; t = t->next) fprintf(f, "    %s\n", t->text);
  fprintf(f, "END %s\n\n", name);
}

void write_routing_layer(FILE *f, int id, const char *name) {
  double w = Yreadpar_width(name);
  if (w == -1) Ymessage_print2(YMSG_ERROR, "Ylef_output_technology", "Width for %s not defined in .par file.\n", name);
  fprintf(f, "LAYER %s\n    TYPE ROUTING ;\n    WIDTH ", name);
  number(f, w);
  fputs(";\n    SPACING ", f);
  number(f, Yreadpar_spacing(name, name));
  fputs(";\n", f);
  int verbose = Yreadpar_verbose(0);
  double pitch = Yreadpar_pitch(name);
  Yreadpar_verbose(verbose);
  if (pitch != 0) {
    fputs("    PITCH ", f);
    number(f, pitch);
    fputs(";\n", f);
  }
  int direction = Yreadpar_idlayer_direction(id);
  if (direction == YDIR_HORIZONTAL) fputs("    DIRECTION HORIZONTAL ;\n", f);
  if (direction == YDIR_VERTICAL) fputs("    DIRECTION VERTICAL ;\n", f);
  // A layer without capacitance or resistance gets no statement of 0.  The
  // file states no capacitance unit: its values are in picofarads, as a
  // reader takes them without one.
  if (double cap = Yreadpar_idlayer_cap(id); cap != 0)
    fprintf(f, "    CAPACITANCE CPERSQDIST %4.4e ;\n", cap / Yscale_capG * LEF_CAPACITANCE_SCALE);
  if (double res = Yreadpar_idlayer_res(id); res != 0) fprintf(f, "    RESISTANCE RPERSQ %4.4e ;\n", res);
  double edge = _Yreadpar_edge_capacitance(name, 0);
  if (edge != -1) fprintf(f, "    EDGECAPACITANCE %4.4e ;\n", edge / Yscale_capG * LEF_CAPACITANCE_SCALE);
  write_layer_end(f, name);
}

bool has_cut(const char *via) {
  double x1, y1, x2, y2;
  for (const char *layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1); layer;
       layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0)) {
    int id = _Yreadpar_layer2id(layer, 0);
    if (id > 0 && (Yreadpar_id2type(id) & YLAYER_CUT)) return true;
  }
  return false;
}

void write_technology(FILE *f) {
  write_technology_texts(f, false);
  for (int id = 1; id <= Yreadpar_numlayers(); ++id) {
    const char *name = Yreadpar_id2layer(id);
    int type = Yreadpar_id2type(id);
    if (!name || type < 0) continue;
    const char *kind = (type & YLAYER_ROUTING) ? nullptr
                       : (type & kMasterslice)  ? "MASTERSLICE"
                       : (type & YLAYER_CUT)    ? "CUT"
                       : (type & (YLAYER_NIMPLANT | YLAYER_PIMPLANT)) ? "IMPLANT"
                                                                       : "";
    if (!kind) {
      write_routing_layer(f, id, name);
    } else if (*kind) {
      fprintf(f, "LAYER %s\n    TYPE %s ;\n", name, kind);
      // Their width and spacing as read, when the file gave them.
      if (double w = _Yreadpar_width(name, 0); w >= 0) fprintf(f, "    WIDTH %s ;\n", text(w).c_str());
      if (double sp = _Yreadpar_spacing(name, name, 0); sp >= 0) fprintf(f, "    SPACING %s ;\n", text(sp).c_str());
      write_layer_end(f, name);
    }
  }
  // A via without a cut of its own gets a cut layer of its name.  One with a
  // cut layer gets none: readers take a layer and a via of one name as a
  // clash and drop the via.
  int vias = Yreadpar_numvias();
  for (int id = 1; id <= vias; ++id) {
    const char *via = Yreadpar_viaId2name(id);
    if (_Yreadpar_layer2id(via, 0) <= 0 && !has_cut(via)) fprintf(f, "LAYER %s\n    TYPE CUT ; \nEND %s\n\n", via, via);
  }
  for (int id = 1; id <= vias; ++id) {
    const char *via = Yreadpar_viaId2name(id);
    fprintf(f, "VIA %s DEFAULT\n", via);
    double x1, y1, x2, y2;
    for (const char *layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1); layer;
         layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0)) {
      fprintf(f, "    LAYER %s ;\n        RECT ", layer);
      for (double v : {x1, y1, x2, y2}) number(f, v);
      fputs(";\n", f);
    }
    fprintf(f, "END %s\n\n", via);
  }
  write_technology_texts(f, true);
}

// " X", " Y" and " R90" as the allowed orientations give them (FS, FN and W).
std::string symmetry_words(const int *allowed) {
  std::string words;
  if (allowed[1]) words += " X";
  if (allowed[2]) words += " Y";
  if (allowed[6]) words += " R90";
  return words;
}

void write_sites(FILE *f) {
  for (YSITEDEF *d = Yblk_sitedef_enum(1); d; d = Yblk_sitedef_enum(0)) {
    fprintf(f, "SITE %s\n  CLASS %s ;\n", d->name, d->type == YMODEL_PAD ? "PAD" : "CORE");
    // A site with orientations of its own has a SYMMETRY.
    if (std::any_of(d->orient, d->orient + 8, [](char o) { return o != 0; })) {
      int allowed[8];
      std::copy(d->orient, d->orient + 8, allowed);
      fprintf(f, "  SYMMETRY%s ;\n", symmetry_words(allowed).c_str());
    }
    fprintf(f, "  SIZE %s BY %s ;\nEND %s\n\n", text(d->width).c_str(), text(d->height).c_str(), d->name);
  }
  if (!(bmodeG & BMODE_GATE_ARRAY) || !Ysite_listG) return;
  fputs("ARRAY array1\n", f);
  for (const YSITE *s = Ysite_listG; s; s = s->next)
    fprintf(f, "  CANPLACE %s %s %s %s DO %d BY %d STEP %s %s ;\n", s->def ? s->def->name : "", text(s->x).c_str(),
            text(s->y).c_str(), Ydef_orient(s->orient & 7), s->count_x, s->count_y, text(s->step_x).c_str(),
            text(s->step_y).c_str());
  fputs("END array1\n\n", f);
}

// The macro being written: its box and the shift that puts the box at (0, 0).
struct Macro {
  YMODEL *model;
  double left, bottom, right, top;
  double dx() const { return -left; }
  double dy() const { return -bottom; }
};

// "<indent>RECT x1 y1 x2 y2" shifted to the macro's box; a port's line has
// two blanks before its semicolon, an obstruction's one.
void write_rect(FILE *f, const Macro &m, const char *indent, double x1, double y1, double x2, double y2,
                bool obstruction) {
  fprintf(f, "%sRECT ", indent);
  number(f, std::min(x1, x2) + m.dx());
  number(f, std::min(y1, y2) + m.dy());
  number(f, std::max(x1, x2) + m.dx());
  if (obstruction) {
    Yscale_out_fp(f, std::max(y1, y2) + m.dy(), 0);
  } else {
    number(f, std::max(y1, y2) + m.dy());
  }
  fputs(" ;\n", f);
}

// A polygon cut into rectangles; those thinner than min_size are skipped.
void write_cut(FILE *f, const Macro &m, const char *indent, const double *x, const double *y, int n,
               double min_size, bool obstruction) {
  Ybuster_init();
  for (int i = 1; i <= n; ++i) Ybuster_addpt(x[i], y[i]);
  Ybuster_reorder();
  while (YBUSTBOX *b = Ybuster()) {
    double x1 = b->pt[1].x, y1 = b->pt[1].y, x2 = b->pt[3].x, y2 = b->pt[3].y;
    if (std::fabs(x2 - x1) < min_size || std::fabs(y2 - y1) < min_size) continue;
    write_rect(f, m, indent, x1, y1, x2, y2, obstruction);
  }
}

void write_polygon(FILE *f, const Macro &m, const double *x, const double *y, int n) {
  std::string line = "        POLYGON";
  fputs(line.c_str(), f);
  size_t width = line.size();
  for (int i = 1; i <= n; ++i) {
    std::string point = " " + text(x[i] + m.dx() + (Ytrans_xflagG ? 1.0 : 0.0)) + " " +
                        text(y[i] + m.dy() + (Ytrans_yflagG ? 1.0 : 0.0));
    if (width > 79) fputc('\n', f), width = 0;
    fputs(point.c_str(), f);
    width += point.size();
  }
  fputs(" ;\n", f);
}

// A square of the layer's width centred on the point, pushed inside the box.
void write_square(FILE *f, const Macro &m, const char *indent, int layer, double x, double y, bool obstruction) {
  const char *name = Yreadpar_id2layer(layer);
  double w = name ? Yreadpar_width(name) : -1;
  if (w == -1) {
    Ymessage_print2(YMSG_ERROR, "Ylef_model", "Width for %s not defined in .par file.  Offending model:%s\n",
                    name ? name : "", m.model->name);
    return;
  }
  double x1 = x - w / 2, y1 = y - w / 2, x2 = x + w / 2, y2 = y + w / 2;
  auto inside = [](double &lo, double &hi, double low, double high) {
    if (lo < low) hi += low - lo, lo = low;
    if (hi > high) lo -= hi - high, hi = high;
  };
  inside(x1, x2, m.left, m.right);
  inside(y1, y2, m.bottom, m.top);
  write_rect(f, m, indent, x1, y1, x2, y2, obstruction);
}

// A port's own points: a polygon, the two corners of a rectangle, or a point.
void write_points(FILE *f, const Macro &m, int layer, const double *x, const double *y, int n) {
  if (n > 3 && (bmodeG & BMODE_LEF_POLYGONS))
    write_polygon(f, m, x, y, n);
  else if (n > 3)
    write_cut(f, m, "        ", x, y, n, 1e-5, false);
  else if (n == 2)
    write_rect(f, m, "        ", x[1], y[1], x[2], y[2], false);
  else if (n >= 1)
    write_square(f, m, "        ", layer, x[1], y[1], false);
}

const char *layer_name(int layer) { return layer >= 1 ? _Yreadpar_id2layer(layer, 0) : nullptr; }

void write_port(FILE *f, const Macro &m, const YMPIN *pin, const YPORT *port) {
  const char *name = layer_name(port->layer);
  if (!name) {
    Ymessage_print2(YMSG_ERROR, "Ylef_model", "Port %s of pin %s of model %s has no layer.  Skipped.\n",
                    port->name ? port->name : "", pin->name, m.model->name);
    return;
  }
  fprintf(f, "      LAYER  %s ;\n", name);
  write_points(f, m, port->layer, port->x, port->y, port->numpts);
  int last = port->layer;
  for (const YPGEOM *g = port->pgeom; g; g = g->next) {
    const char *layer = layer_name(g->layer);
    if (!layer) {
      Ymessage_print2(YMSG_ERROR, "Ylef_model", "A shape of pin %s of model %s has no layer.  Skipped.\n",
                      pin->name, m.model->name);
      continue;
    }
    if (g->layer != last) fprintf(f, "      LAYER  %s ;\n", layer), last = g->layer;
    if (g->kind == 1) {
      for (int i = 1; i <= g->count; ++i)
        write_rect(f, m, "        ", g->rect[i].x1, g->rect[i].y1, g->rect[i].x2, g->rect[i].y2, false);
    } else {
      write_points(f, m, g->layer, g->x, g->y, g->count);
    }
  }
}

// The antenna areas of the pin's ports, by port: the store keeps no antenna
// size of a port, so no ANTENNASIZE is written.
void write_port_antenna(FILE *f, const YMPIN *pin) {
  double gate = 0, diff = 0;
  int ports = 0;
  for (const YPORT *p = pin->ports; p; p = p->next) {
    ++ports;
    if (p->gate_area > 0) gate += p->gate_area;
    if (p->diff_area > 0) diff += p->diff_area;
  }
  if (ports && (gate > 0 || diff > 0)) {
    char buffer[64];
    fputs("    ", f);
    if (gate > 0) fprintf(f, " AntennaGateArea %s ;", Yscale_out_area(buffer, gate / ports, 0));
    if (diff > 0) fprintf(f, " AntennaDiffArea %s ;", Yscale_out_area(buffer, diff / ports, 0));
    fputs("\n", f);
  }
}

void write_pin(FILE *f, const Macro &m, const YMPIN *pin) {
  fprintf(f, "   PIN %s\n", pin->name);
  switch (pin->type & 0xf) {
    case YPIN_INPUT: fputs("     DIRECTION INPUT ;\n", f); break;
    case YPIN_OUTPUT: fputs("     DIRECTION OUTPUT ;\n", f); break;
    case YPIN_BIDIRECTIONAL:
    case YPIN_FEED: fputs("     DIRECTION INOUT ;\n", f); break;
    case YPIN_POWER: fputs("     USE POWER ;\n", f); break;
    case YPIN_GROUND: fputs("     USE GROUND ;\n", f); break;
    default: break;
  }
  // Statements read with the pin stand for its antenna areas.
  if (const std::vector<std::string> *texts = lef_kept_texts(m.model->name, pin->name)) {
    for (const std::string &t : *texts) fprintf(f, "     %s\n", t.c_str());
  } else {
    write_port_antenna(f, pin);
  }
  fputs("     PORT\n", f);
  for (const YPORT *p = pin->ports; p; p = p->next) write_port(f, m, pin, p);
  fprintf(f, "       END\n     END %s\n", pin->name);
}

// The site definition of the model's type whose height is nearest its own.
void output_matching_site(FILE *f, const YMODEL *model, double w, double h) {
  int type = model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL);
  int wanted = type > 64 ? model->type : YMODEL_STANDARD;
  YSITEDEF *best = nullptr, *any = Yblk_sitedef_enum(1);
  long difference = INT_MAX;
  for (YSITEDEF *d = any; d; d = Yblk_sitedef_enum(0)) {
    if (d->type != wanted) continue;
    long dh = (long)std::fabs(d->height - h);
    if (dh < difference) best = d, difference = dh;
  }
  if (!any) return;
  if (!best) {
    Ymessage_print2(YMSG_WARNING, "output_matching_site", "No site matches model:%s.\n", model->name);
    return;
  }
  int count = best->width > 0 ? (int)(w / best->width) : 0;
  fprintf(f, "   SITE %s ", best->name);
  number(f, 0);
  fprintf(f, "0 N DO %d BY 1 STEP ", count);
  number(f, best->width);
  number(f, best->height);
  fputs(";\n", f);
}

void write_obstructions(FILE *f, const Macro &m) {
  bool any = false;
  for (int layer = 1; layer <= Yreadpar_numlayers(); ++layer) {
    bool layer_started = false;
    for (const YKEEPOUT *k = m.model->keepouts; k; k = k->next) {
      if (k->layer != layer) continue;
      if (!any) fputs("   OBS\n", f), any = true;
      if (!layer_started) fprintf(f, "    LAYER %s ;\n", Yreadpar_id2layer(layer)), layer_started = true;
      if (!(k->flags & YKEEPOUT_POLYGON)) {
        write_rect(f, m, "     ", k->rect->x1, k->rect->y1, k->rect->x2, k->rect->y2, true);
        continue;
      }
      const YBOUN *p = k->poly;
      if (p->count > 4)
        write_cut(f, m, "     ", p->x, p->y, p->count, 1e-5, true);
      else if (p->count == 4)
        write_rect(f, m, "     ", p->x[1], p->y[1], p->x[3], p->y[3], true);
      else if (p->count == 2)
        write_rect(f, m, "     ", p->x[1], p->y[1], p->x[2], p->y[2], true);
      else if (p->count >= 1)
        write_square(f, m, "     ", layer, p->x[1], p->y[1], true);
    }
  }
  if (any) fputs("   END\n", f);
}

void write_macro(FILE *f, YMODEL *model) {
  if (model->type == YMODEL_GROUP) return;  // a hierarchical netlist model
  Macro m{model, 0, 0, 0, 0};
  model_bbox(model, &m.left, &m.bottom, &m.right, &m.top, 0);
  if (m.right < m.left) m.left = m.bottom = m.right = m.top = 0;  // no boundary
  double w = m.right - m.left, h = m.top - m.bottom;
  fprintf(f, "MACRO %s\n", model->name);
  switch (model->type) {
    case YMODEL_STANDARD: fputs("   CLASS CORE ;\n", f); break;
    case YMODEL_HARDCELL: fputs("   CLASS BLOCK ;\n", f); break;
    case YMODEL_PAD: fputs("   CLASS PAD ;\n", f); break;
    case YMODEL_COVERCELL: fputs("   CLASS COVER ;\n", f); break;
    // The core kinds the reader gives a type of their own.
    case YMODEL_FEED: fputs("   CLASS CORE FEEDTHRU ;\n", f); break;
    case YMODEL_SPACER: fputs("   CLASS CORE SPACER ;\n", f); break;
    case YMODEL_ANTENNA: fputs("   CLASS CORE ANTENNACELL ;\n", f); break;
    default: break;
  }
  if (model->foreign) {
    double x = model->foreign_x, y = model->foreign_y;
    if (bmodeG & BMODE_FOREIGN_CENTRE) x += std::trunc(w) / 2, y += std::trunc(h) / 2;
    fprintf(f, "   FOREIGN %s %s %s ; \n", model->foreign, text(x).c_str(), text(y).c_str());
  }
  fprintf(f, "   SIZE %s BY %s ; \n", text(w).c_str(), text(h).c_str());
  // A model that allows fewer than every orientation has a SYMMETRY.
  if (std::any_of(model->orient, model->orient + 8, [](int o) { return !o; }))
    fprintf(f, "   SYMMETRY%s ;\n", symmetry_words(model->orient).c_str());
  output_matching_site(f, model, w, h);
  if (const std::vector<std::string> *texts = lef_kept_texts(model->name, nullptr))
    for (const std::string &t : *texts) fprintf(f, "   %s\n", t.c_str());
  for (const YMPIN *pin = model->pins; pin; pin = pin->next)
    if (!(pin->type & YPIN_LOGICALPINONLY)) write_pin(f, m, pin);
  write_obstructions(f, m);
  fprintf(f, "END %s\n\n", model->name);
}

// A cover model <name>_COVER of a model <name> that exists is not written.
bool skipped_model(const YMODEL *model) {
  if (!strcmp(model->name, "FH_SOURCE") || !strcmp(model->name, "FH_LOAD")) return true;
  if (model->type != YMODEL_COVERCELL) return false;
  const char *cover = strrchr(model->name, '_');
  if (!cover || strcmp(cover, "_COVER") != 0) return false;
  std::string base(model->name, cover - model->name);
  return Ystructure_model_find(base.c_str()) != nullptr;
}

// The models to write, in tree order; null after the message when there are none.
YRBTREE *macro_tree(int used_only) {
  if (!model_treeG) {
    Ymessage_print2(YMSG_ERROR, "write_lef", "No valid model information.  Aborted.\n");
    return nullptr;
  }
  if (!used_only) return model_treeG;
  if (!ICused_model_treeG) {
    Ymessage_print2(YMSG_WARNING, "write_lef", "used models requested but netlist was not output first.\n");
    Ymessage_print2(YMSG_WARNING, "write_lef", "All cells will be output.\n");
    return model_treeG;
  }
  if (ICmodel_requiredG) {
    YHASHENTRY *cursor = nullptr;
    for (;;) {
      void *key = nullptr;
      void *value = Yhash_enumeratekRE(ICmodel_requiredG, &key, &cursor);
      if (!key) break;
      YMODEL *model = reinterpret_cast<intptr_t>(value) > 0 ? Ystructure_model_find(static_cast<const char *>(key)) : nullptr;
      if (model && !Yrbtree_search(ICused_model_treeG, model)) Ynetlist_add_used_model(model);
    }
  }
  return ICused_model_treeG;
}

}  // namespace

int write_lef(const char *filename, int used_only, YHASH *models) {
  YSAFEFILE file;
  FILE *f = Ysafe_open(file, filename, "write_lef");
  if (!f) {
    Ymessage_print2(YMSG_ERROR, "write_lef", "Could not open file:%s\n", filename);
    return 1;
  }
  write_header(f);
  if (Yreadpar_numlayers() < 1 || !Yreadpar_id2layer(1)) {
    Ymessage_print2(YMSG_ERROR, "write_lef", "No technology is present.  Aborted.\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "Has the .par or equivalent file been read?\n");
    return 1;
  }
  if (bmodeG & BMODE_TECHNOLOGY) write_technology(f);
  if (bmodeG & BMODE_SITES) write_sites(f);
  if (bmodeG & BMODE_MACROS) {
    YRBTREE *tree = macro_tree(used_only);
    if (!tree) return 1;
    for (void *p = Yrbtree_enumerate(tree, 1); p; p = Yrbtree_enumerate(tree, 0)) {
      auto *model = static_cast<YMODEL *>(p);
      if (skipped_model(model) || (models && !Yhash_find(models, model))) continue;
      write_macro(f, model);
    }
  }
  fputs("END LIBRARY\n", f);
  if (Ysafe_close(file, "write_lef")) return 1;
  Ymessage_print2(YMSG_PLAIN, "write_lef", "%s written.\n", filename);
  return 0;
}
