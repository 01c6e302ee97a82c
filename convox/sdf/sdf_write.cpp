// Writing the routed nets' parasitics: SDF INTERCONNECT delays (or the
// timing engine's cell delays), Tcl report elements per path or per layer,
// lumped capacitances per net, and the capacitance report file.
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>

#include "rc.h"
#include "satime.h"
#include "sdf.h"
#include "structure.h"
#include "ycluster.h"
#include "yfile.h"
#include "ymessage.h"
#include "yrules.h"
#include "yscale.h"
#include "ysystem.h"
#include "zsa.h"

// Turns the routed nets' resistances and capacitances into an SDF file, Tcl list elements or an
// array indexed by net number, as sdf_output_routes is asked. That entry point takes the nets in
// number order, builds an RcNet for those it does not skip, and passes it to per_path, per_layer
// or the lumped sum; para_detail adds a text report on the side. For a file, write_header and
// write_trailer enclose the body and must get the same flags, or the parentheses do not balance.
// With SDF_STA the body comes from write_sta_body, which walks the instances after the nets are
// done.
extern char *cktNameG;
const char *verilog_replace_name(const char *text);
int verilog_dictionary_exists();

namespace {

constexpr char kRoutine[] = "sdf_output_routes";

const char *design() { return cktNameG ? cktNameG : ""; }

bool layer_reported(int layer) { return (Yreadpar_id2type(layer) & (YLAYER_ROUTING | YLAYER_CUT)) != 0; }

std::string out_string(double x) {
  char b[64];
  return Yscale_out_string(b, x, 0);
}

std::string printf_text(const char *fmt, double v) {
  char b[64];
  snprintf(b, sizeof b, fmt, v);
  return b;
}

// The rename context of one call.
struct Remap {
  Tcl_Interp *interp = nullptr;
  std::string filter;
  bool dictionary = false;
  std::string result;
};

// Without a filter or an interpreter the name goes through the Verilog dictionary, if there is
// one, and is then escaped. The pointer returned may lead into a buffer that the next call
// overwrites, so a caller needing two names must copy the first.
const char *sdf_remap(void *data, const char *name, const char *kind) {
  auto *ctx = static_cast<Remap *>(data);
  if (ctx->filter.empty() || !ctx->interp) {
    const char *n = ctx->dictionary ? verilog_replace_name(name) : name;
    return sdf_escape_name(n);
  }
  Tcl_Obj *words[3] = {Tcl_NewStringObj(ctx->filter.c_str(), -1), Tcl_NewStringObj(name, -1),
                       Tcl_NewStringObj(kind, -1)};
  for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
  int code = Tcl_EvalObjv(ctx->interp, 3, words, TCL_EVAL_GLOBAL);
  for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
  if (code == TCL_OK) {
    ctx->result = Tcl_GetStringResult(ctx->interp);
    if (ctx->result.size() > 1 && ctx->result.front() == '{' && ctx->result.back() == '}')
      ctx->result = ctx->result.substr(1, ctx->result.size() - 2);
    return ctx->result.c_str();
  }
  Ymessage_print2(YMSG_ERROR, "sdf_remap", "%s\n", Tcl_GetStringResult(ctx->interp));
  if (Tcl_Eval(ctx->interp, "set errorInfo\n") == TCL_OK && *Tcl_GetStringResult(ctx->interp))
    Ymessage_print2(YMSG_ERROR, "sdf_remap", "stack trace:%s\n", Tcl_GetStringResult(ctx->interp));
  return ctx->result = name, ctx->result.c_str();
}

// Picks the largest of us, ns, ps and fs that gives at least 1 and prints no decimals: 1e-10
// passes the 1e-12 test and becomes "100ps". Below 1e-15 the text is "1ns".
std::string time_scale_text(double t) {
  char b[64];
  if (t >= 1e-6) snprintf(b, sizeof b, "%.0fus", t / 1e-6);
  else if (t >= 1e-9) snprintf(b, sizeof b, "%.0fns", t / 1e-9);
  else if (t >= 1e-12) snprintf(b, sizeof b, "%.0fps", t / 1e-12);
  else if (t >= 1e-15) snprintf(b, sizeof b, "%.0ffs", t / 1e-15);
  else snprintf(b, sizeof b, "1ns");
  return b;
}

// Without SDF_STA this leaves DELAYFILE, CELL, DELAY and ABSOLUTE open so that INTERCONNECT lines
// can follow directly; with it just DELAYFILE stays open, because write_sta_body deals with whole
// cells.
void write_header(FILE *f, int flags, double time_scale) {
  fprintf(f, "(DELAYFILE\n  (SDFVERSION\t\"SDF Interface version 1.2\")\n  (DESIGN\t\"%s\")\n", design());
  fprintf(f, "  (DATE\t\t\"%s\")\n  (VENDOR\t\"Halcyra Inc\")\n  (PROGRAM\t\"convox\")\n", YcurTime(nullptr));
  fprintf(f, "  (VERSION\t\"%s\")\n  (DIVIDER\t%s)\n  (VOLTAGE\t)\n  (PROCESS\t\"????\")\n", "d2.0.0edu40d",
          SAtime_divider(nullptr));
  fprintf(f, "  (TEMPERATURE\t)\n  (TIMESCALE\t%s)\n", time_scale_text(time_scale).c_str());
  if (!(flags & SDF_STA))
    fprintf(f, "  (CELL\n    (CELLTYPE\t\"%s\")\n    (INSTANCE\t)\n    (DELAY\n      (ABSOLUTE\n", design());
}

void write_trailer(FILE *f, int flags) { fputs(flags & SDF_STA ? ")\n" : "      )\n    )\n  )\n)\n", f); }

// The time scale picks the unit and scale multiplies the value: an elmore of 2.5e-12 with a time
// scale of 1e-12 and scale 1 gives "2.5000e+00ps". From 0.001 up, and below 1e-15, no unit is
// printed.
std::string delay_text(double elmore, double time_scale, double scale) {
  double v = scale * elmore;
  if (time_scale >= 0.001) return printf_text("%4.4e", v);
  if (time_scale >= 1e-6) return printf_text("%4.4eus", v / 1e-6);
  if (time_scale >= 1e-9) return printf_text("%4.4ens", v / 1e-9);
  if (time_scale >= 1e-12) return printf_text("%4.4eps", v / 1e-12);
  if (time_scale >= 1e-15) return printf_text("%4.4efs", v / 1e-15);
  return printf_text("%4.4e", v);
}

const char *inst_of(YGPIN *g) { return g->inst && g->inst->name ? g->inst->name : ""; }
const char *pin_of(YGPIN *g) { return g->mpin && g->mpin->name ? g->mpin->name : ""; }

// Tcl_AppendElement braces an element that holds spaces, so a call adds one sublist to the result,
// however many words it has.
void append(Tcl_Interp *interp, const std::string &element) {
  Tcl_AppendElement(interp, element.c_str());
}

// An instance pin as SDF names it: instance, divider, pin, each renamed
// (escaped) as the Verilog written names them.
std::string pin_path(YGPIN *g, Remap &ctx) {
  // The instance name is copied into a string before the pin is renamed, since both calls may
  // return the static buffer of sdf_escape_name.
  std::string inst = sdf_remap(&ctx, inst_of(g), "instance");
  return inst + SAtime_divider(nullptr) + sdf_remap(&ctx, pin_of(g), "pin");
}

// Writes an entry per driver and load pair, then compares the loads seen with rc.loads and reports
// those left out, except on global nets. The target is an interpreter when tcl is set and an open
// file otherwise.
void per_path(RcNet &rc, void *target, bool tcl, int flags, double time_scale, double scale, Remap &ctx) {
  auto pairs = sdf_net_paths(rc, tcl);
  std::unordered_set<YGPIN *> reported;
  for (auto &[key, pair] : pairs) {
    const RcPath &p = pair.chosen();
    reported.insert(pair.load);
    if (!tcl) {
      // File delays are in units of the time scale: an elmore of 3e-12 with scale 1 and a time
      // scale of 1e-12 is written as 3. With SDF_CAP_ONLY the division is left out.
      double delay = (flags & SDF_CAP_ONLY) ? scale * p.elmore : scale * p.elmore / time_scale;
      fprintf(static_cast<FILE *>(target), "    (INTERCONNECT %s (%g))\n",
              (pin_path(pair.driver, ctx) + " " + pin_path(pair.load, ctx)).c_str(), delay);
      continue;
    }
    std::string e = std::string(inst_of(pair.driver)) + " " + pin_of(pair.driver) + " " + inst_of(pair.load) + " " +
                    pin_of(pair.load);
    for (size_t layer = 1; layer < rc.area.size(); layer++)
      if (layer_reported(static_cast<int>(layer)))
        e += std::string(" ") + Yreadpar_id2layer(static_cast<int>(layer)) + " " +
             out_string(p.per_layer[layer] / Yscale_get()) + " " + out_string(rc.area[layer] / Yscale_get());
    e += " PATH_RESISTANCE " + printf_text("%4.4e", p.resistance);
    // Elmore delay over resistance: 1e-12 over 200 gives 5.0000e-15. A path without resistance
    // gets 0 instead of a division by zero.
    e += " EFFECTIVE_PATH_CAP " + printf_text("%4.4e", p.resistance != 0 ? p.elmore / p.resistance : 0);
    e += " ELMORE " + delay_text(p.elmore, time_scale, scale);
    append(static_cast<Tcl_Interp *>(target), e);
  }
  YNET *net = netarrayG[rc.net];
  std::vector<YGPIN *> unreported;
  for (const RcPin &l : rc.loads)
    if (!reported.count(l.pin)) unreported.push_back(l.pin);
  if (unreported.empty() || (net->flags & SANET_GLOBAL)) return;
  Ymessage_print2(YMSG_ERROR, kRoutine, "not all loads were output on net:%s (%d).\n", net->name, rc.net);
  for (YGPIN *g : unreported) Ymessage_print2(YMSG_ERROR, nullptr, "(%s %s)\n", inst_of(g), pin_of(g));
}

// Area is divided by the scale twice and perimeter once. With scale 100, a 200 by 100 shape has
// area 20000 and perimeter 600; at 1e-16 per unit area and 2e-17 per unit edge that is 2e-16 plus
// 1.2e-16.
double layer_capacitance(const RcNet &rc, int layer, double scale) {
  return Yreadpar_idlayer_cap(layer) * rc.area[layer] / (scale * scale) +
         rc.perimeter[layer] / scale * sdf_edge_cap(layer);
}

// SDF_VERBOSE puts an option name before the numbers; without it a reader must go by position, so
// the order of the fields is part of the format.
void per_layer(const RcNet &rc, Tcl_Interp *interp, int flags) {
  const bool v = flags & SDF_VERBOSE;
  const double scale = Yscale_get();
  for (size_t layer = 1; layer < rc.area.size(); layer++) {
    int id = static_cast<int>(layer);
    if (!layer_reported(id)) continue;
    double res = Yreadpar_idlayer_res(id);
    std::string e = std::string(Yreadpar_id2layer(id)) + " " + (v ? "-area " : "") + out_string(rc.area[id] / scale) +
                    " " + (v ? "-perimeter " : "") + out_string(rc.perimeter[id]) + " " + (v ? "-length " : "") +
                    out_string(rc.length[id]) + " " + (v ? "-squares " : "") + printf_text("%.0f", rc.squares[id]) +
                    " " + (v ? "-cap " : "") + printf_text("%4.3e", layer_capacitance(rc, id, scale)) + " " +
                    (v ? "-res " : "") + printf_text("%4.3e", (res < 0 ? 0 : res) * rc.squares[id]);
    append(interp, e);
  }
  // Zero counts are written too, because without SDF_VERBOSE a via is known just by its place:
  // counts 4, 0 and 2 for ids 1 to 3 give "ICVIAS 4 0 2".
  std::string vias = "ICVIAS";
  for (size_t id = 1; id < rc.via_counts.size(); id++) {
    vias += " ";
    if (v) vias += std::string(Yreadpar_viaId2name(static_cast<int>(id))) + " ";
    vias += std::to_string(rc.via_counts[id]);
  }
  append(interp, vias);
}

// "(%.2f pF)" or "(%.2f fF)" by the technology's capacitance unit.
std::string cap_text(double c) {
  // The comparison is strict, so a unit of exactly 1e-12 still prints fF: 2.5e-15 becomes "(2.50
  // fF)".
  return Yscale_capG > 1e-12 ? printf_text("(%.2f pF)", c / 1e-12) : printf_text("(%.2f fF)", c / 1e-15);
}

// Goes over the layers twice, first tile by tile for area capacitance, then for edges. It does not
// ask layer_reported, so its total can differ from the lumped array's value.
void para_detail(FILE *f, const RcNet &rc) {
  double scale = Yscale_get(), area_total = 0, edges = 0, upper = 0;
  for (size_t layer = 1; layer < rc.area.size(); layer++) {
    int id = static_cast<int>(layer);
    double ca = Yreadpar_idlayer_cap(id), ce = sdf_edge_cap(id), sum = 0;
    bool any = false;
    for (const RcTile &t : rc.tiles) {
      if (t.layer != id) continue;
      if (!any) fprintf(f, "\nLayer %s (%d) cap:%g %s edge_layer:%g %s\n", Yreadpar_id2layer(id), id, ca,
                        cap_text(ca).c_str(), ce, cap_text(ce).c_str());
      any = true;
      // The squared scale brings the tile's area to real units: 200 by 50 at scale 100 is one unit
      // of area, so c equals ca.
      double w = t.rect.x2 - t.rect.x1, h = t.rect.y2 - t.rect.y1, c = w * h * ca / (scale * scale);
      char a[64];
      fprintf(f, "(%s %s) (%s %s) %s %s %s %g %s\n", out_string(t.rect.x1).c_str(), out_string(t.rect.y1).c_str(),
              out_string(t.rect.x2).c_str(), out_string(t.rect.y2).c_str(), out_string(w).c_str(),
              out_string(h).c_str(), Yscale_out_area(a, w * h, 0), c, cap_text(c).c_str());
      sum += c;
    }
    if (!any) continue;
    char a[64];
    fprintf(f, "---------------------------------------\n%s %g %s\n", Yscale_out_area(a, rc.area[id], 0), sum,
            cap_text(sum).c_str());
    area_total += sum;
  }
  fprintf(f, "\nTotal area capacitance:%g %s\nEdge capacitance:\n", area_total, cap_text(area_total).c_str());
  for (size_t layer = 1; layer < rc.perimeter.size(); layer++) {
    int id = static_cast<int>(layer);
    if (rc.perimeter[id] <= 0) continue;
    // quick sums whole tile outlines, counting a shared edge twice: two abutting 10 by 10 tiles
    // give 80, while their joint outline is 60. That is why its capacitance serves as the upper
    // figure.
    double ce = sdf_edge_cap(id), quick = 0;
    for (const RcTile &t : rc.tiles)
      if (t.layer == id) quick += 2 * (t.rect.x2 - t.rect.x1 + t.rect.y2 - t.rect.y1);
    double up = quick * ce / scale, cap = rc.perimeter[id] * ce / scale;
    fprintf(f, "\nLayer %s (%d) edge_layer:%g %s quick_perim:%s upper_cap:%g %s total_perimeter:%s cap:%g %s\n",
            Yreadpar_id2layer(id), id, ce, cap_text(ce).c_str(), out_string(quick).c_str(), up, cap_text(up).c_str(),
            out_string(rc.perimeter[id]).c_str(), cap, cap_text(cap).c_str());
    edges += cap, upper += up;
  }
  fprintf(f, "\nTotal lumped capacitance:%g %s upper_bound:%g %s\n", area_total + edges,
          cap_text(area_total + edges).c_str(), area_total + upper, cap_text(area_total + upper).c_str());
}

// The low four bits of the pin type hold the code compared here. Codes 3 and 4 make a pin a
// driver, and write_sta_body picks its delay pins by the same two, so a change belongs in both
// places.
bool has_driver(YNET *net) {
  for (YGPIN *g = net->pins; g; g = g->netnext)
    if (g->mpin && ((g->mpin->type & 0xf) == 3 || (g->mpin->type & 0xf) == 4)) return true;
  return false;
}

int pin_count(YNET *net) {
  int n = 0;
  for (YGPIN *g = net->pins; g; g = g->netnext) n++;
  return n;
}

// The cell delays and timing checks of the timing engine.
void write_sta_body(FILE *f, double factor, Remap &ctx) {
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || FHisa_zorvex_io(inst, nullptr)) continue;
    // The set is passed back into the call for the next pin of code 3 or 4 and is deleted here. It
    // stays null if the instance has no such pin.
    ZSA_WRITTEN *written = nullptr;
    for (YGPIN *g = inst->pins; g; g = g->next)
      if (g->mpin && ((g->mpin->type & 0xf) == 3 || (g->mpin->type & 0xf) == 4))
        written = zsa_output_sdf_delay_data(f, g, factor, written, sdf_remap, &ctx);
    bool opened = written && !written->empty();
    if (opened) {
      for (YGPIN *g : *written) fprintf(f, "        (PORT %s ( %g ))\n", pin_of(g), 0.0);
      fputs("      )\n    )\n", f);
    }
    delete written;
    int checks = 0;
    for (YGPIN *g = inst->pins; g; g = g->next)
      if (g->mpin && (g->mpin->type & 0xf) == 2) {
        // checks carries the result from pin to pin; a nonzero value also sets opened, so the cell
        // gets closed even when no delays came before.
        checks = zsa_output_sdf_flop_data(f, g, factor, !opened, checks, sdf_remap, &ctx);
        opened = opened || checks;
      }
    if (checks) fputs("    )\n", f);
    if (opened) fputs("  )\n", f);
  }
}

}  // namespace

// Puts a backslash before special characters: "a[3]" becomes "a\[3\]". A name without them comes
// back as the same pointer; otherwise the result lies in one static string that the next such call
// overwrites.
const char *sdf_escape_name(const char *name) {
  static std::string escaped;
  static const char kSpecial[] = "!\"#$%&'()*+,-./:;<=>?@[]^{|}~";
  if (!strpbrk(name, kSpecial)) return name;
  escaped.clear();
  for (const char *p = name; *p; p++) {
    if (strchr(kSpecial, *p)) escaped += '\\';
    escaped += *p;
  }
  return escaped.c_str();
}

void sdf_output_routes(void *target, int flags, int net, double time_scale, double scale, const char *filter) {
  if (!(flags & (SDF_OUT_FILE | SDF_OUT_TCL | SDF_LUMPED_ARRAY))) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown output type.\n");
    return;
  }
  // If several output flags are set, the file wins over Tcl and Tcl over the array. The target
  // must match: a FILE, a Tcl_Interp or an array of double.
  int mode = (flags & SDF_OUT_FILE) ? SDF_OUT_FILE : (flags & SDF_OUT_TCL) ? SDF_OUT_TCL : SDF_LUMPED_ARRAY;
  Remap ctx;
  ctx.interp = mode == SDF_OUT_TCL ? static_cast<Tcl_Interp *>(target) : nullptr;
  ctx.filter = filter ? filter : "";
  ctx.dictionary = verilog_dictionary_exists();
  FILE *file = mode == SDF_OUT_FILE ? static_cast<FILE *>(target) : nullptr;
  if (file) write_header(file, flags, time_scale);
  if (Yreadpar_numlayers() < 1) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "No layers have been defined.\n");
    return;
  }
  FILE *detail = nullptr;
  if (flags & SDF_DETAIL) detail = Yfile_open((std::string(design()) + ".para_detail").c_str(), "w", YFILE_REPORT);
  int first = net ? net : 1, last = net ? net : numnetsG;
  // Net 0 stands for the range 1 to numnetsG. The extra bounds make a net number outside that
  // range run zero times instead of reading outside netarrayG.
  for (int n = first; n <= last && n >= 1 && n <= numnetsG; n++) {
    YNET *record = netarrayG[n];
    if (!record) continue;
    if (detail) fprintf(detail, "Net:%s (%d)\n", record->name, n);
    // Path output needs a driver. A net without one is dropped silently if it has fewer than two
    // pins, else with a message if Ywarnctrl allows it; global nets with two or more pins go on.
    if ((flags & SDF_PER_PATH) && !has_driver(record)) {
      if (pin_count(record) < 2) continue;
      if (!(record->flags & SANET_GLOBAL)) {
        if (Ywarnctrl("convox/sdf_output_routes"))
          Ymessage_print2(YMSG_ERROR, kRoutine, "Net %s has no output pin\n", record->name);
        continue;
      }
    }
    // Without routing or pin shapes a net has no tiles, and its lumped wire
    // capacitance is 0: large unrouted designs skip the build.
    if (mode == SDF_LUMPED_ARRAY && !detail && !(flags & (SDF_PER_PATH | SDF_DRIVER_SHAPES | SDF_LOAD_SHAPES)) &&
        !sdf_net_routed(n))
      continue;
    RcNet rc;
    sdf_build_net(rc, n, flags);
    if (detail) para_detail(detail, rc);
    if (flags & SDF_PER_PATH) {
      if (!(flags & SDF_STA)) per_path(rc, target, mode == SDF_OUT_TCL, flags, time_scale, scale, ctx);
    } else if (mode == SDF_OUT_TCL) {
      per_layer(rc, static_cast<Tcl_Interp *>(target), flags);
    } else if (mode == SDF_LUMPED_ARRAY) {
      double sum = 0;
      for (size_t layer = 1; layer < rc.area.size(); layer++)
        if (layer_reported(static_cast<int>(layer))) sum += layer_capacitance(rc, static_cast<int>(layer), Yscale_get());
      // Adds to the entry instead of setting it, so the caller must fill the array beforehand.
      // Being indexed from net 1, it needs numnetsG + 1 entries for a full run.
      static_cast<double *>(target)[n] += sum;
    }
  }
  // The same factor that per_path applies to file delays without SDF_CAP_ONLY: scale 1 and a time
  // scale of 1e-12 give 1e12. The cells must be written before the trailer closes DELAYFILE.
  if (file && (flags & SDF_PER_PATH) && (flags & SDF_STA)) write_sta_body(file, scale / time_scale, ctx);
  if (file) write_trailer(file, flags);
  if (detail) Yfile_close(detail);
}
