// Writing the technology as a TDL file in thousandths of a micron: the
// routing layers with their rule sets (grid, spacing, vias, line
// width) and the pads of the vias.  The technology comes from the rule
// store also after a TDL read, so that the file always holds it whole.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "physical.h"
#include "svr_tables.h"
#include "yfile.h"
#include "ymessage.h"
#include "yrow.h"
#include "yrules.h"

// Writes the routing layers and vias of the rule store as TDL text that the TDL reader can take
// back. All names are checked against the reader's keyword table before the file is opened, so a
// refused name leaves an existing file untouched. The text then follows a fixed order: header,
// list of layers with their rule sets, one rule set per layer, and one pad block per via that
// joins two layers. Lengths pass through svr_out on their way into the file, and the die that
// svr_die supplies bounds the grids of layers without usable tracks.
const SvrKeyword *tdl_keywords(int *count);

namespace {

// The direction of a track set: 2 when its points share x, 1 when they share y.
int track_direction(const YTRACK *t) {
  if (std::fabs(t->x1 - t->x2) < 0.00001) return 2;
  if (std::fabs(t->y1 - t->y2) < 0.00001) return 1;
  return 0;
}

// Element 0 of the list holds the number of layer ids that follow it.
bool holds(const YTRACK *t, int id) {
  if (!t->layers) return false;
  for (int k = 1; k <= t->layers[0]; ++k)
    if (t->layers[k] == id) return true;
  return false;
}

// Prefers the first track set of the wanted direction that holds the layer; failing that, it spans
// the die at the layer's routing pitch.
void grid_line(FILE *fp, int id, const char *name, int d, const double die[4]) {
  for (const YTRACK *t = Ytrack_listG; t; t = t->next) {
    if (track_direction(t) != d || !holds(t, id)) continue;
    double a = d == 1 ? t->y1 : t->x1;
    // A track set without a step gives no grid, so the pitch is used instead.
    if (t->step == 0) break;
    // Start, end and step: tracks from 0 with step 2 and count 10 run from 0 to 20, each number
    // then converted by svr_out.
    fprintf(fp, "GRID       : %ld-%ld!%ld;\n", svr_out(a), svr_out(a + t->step * t->count), svr_out(t->step));
    return;
  }
  if (d != 1 && d != 2) {
    Ymessage_print2(YMSG_ERROR, "icwrite_tdl", "Unknown direction for layer:%d\n", id);
    return;
  }
  double p = Yreadpar_pitch(name);
  if (p == 0) {  // a grid of step 0 would never end
    Ymessage_print2(YMSG_ERROR, "icwrite_tdl", "No routing pitch for layer:%s: its GRID line is left out.\n", name);
    return;
  }
  if (d == 1) fprintf(fp, "GRID       : %ld-%ld!%ld;\n", svr_out(die[0]), svr_out(die[1]), svr_out(p));
  else fprintf(fp, "GRID       : %ld-%ld!%ld;\n", svr_out(die[2]), svr_out(die[3]), svr_out(p));
}

}  // namespace

int write_tdl(const char *path) {
  std::vector<int> routing;
  for (int id = 1; id <= Yreadpar_numlayers(); ++id)
    if (Yreadpar_id2type(id) & YLAYER_ROUTING) routing.push_back(id);
  std::vector<const char *> names;
  for (int id : routing) names.push_back(Yreadpar_id2layer(id));
  for (int v = 1; v <= Yreadpar_numvias(); ++v) names.push_back(Yreadpar_viaId2name(v));
  // The design name goes out as TECHNAME, so it must pass the same check.
  names.push_back(cktNameG ? cktNameG : "DESIGN");
  int count = 0;
  const SvrKeyword *table = tdl_keywords(&count);
  if (!svr_names_fit("icwrite_tdl", names.data(), int(names.size()), table, count)) {
    Ymessage_print2(YMSG_ERROR, "icwrite_tdl", "Nothing written to %s.\n", path);
    return 1;
  }
  FILE *fp = Yfile_open(path, "w", YFILE_REPORT);
  if (!fp) return 1;
  fprintf(fp,
          "TECHNOLOGYLIB:  TECH_LIBRARY;\nUNITS: MICRON = 1000;\nTECHNAME: %s;\nCONTACTMASK: PROGRAMMABLE;\n"
          "NO_ADJ_SAME_NET_VIAS:  NO;\nOBSTRUCTION_BOUNDARY:  METAL_EDGE;\nONE_PIN_NET_HANDLING:  GEN_UNC_FEATURES;\n",
          cktNameG ? cktNameG : "DESIGN");
  double die[4];
  svr_die(die);
  // The earlier TDL read affects just this remark, not the data written.
  fputs(svr_tdl_readG ? "(* Converted from .tdl file. *)\n" : "(* Converted from Zorvex .par file. *)\n", fp);
  for (size_t k = 0; k < routing.size(); ++k) {
    const char *name = Yreadpar_id2layer(routing[k]);
    // The first layer opens the statement and later ones continue it after a comma; the semicolon
    // follows the loop.
    fprintf(fp, k ? ",\n               %s = %s_RULES" : "LAYER_SPECS:   %s = %s_RULES", name, name);
  }
  fputs(";\nENDTECH;\n\n", fp);
  for (int id : routing) {
    const char *name = Yreadpar_id2layer(id);
    double w = Yreadpar_width(name), sp = Yreadpar_spacing(name, name);
    fprintf(fp, "SPECSETNAME: %s_RULES;\n", name);
    grid_line(fp, id, name, Yreadpar_idlayer_direction(id), die);
    fprintf(fp, "LINE_PAD   :%ld;\nPAD_PAD    :%ld;\n", svr_out(sp), svr_out(sp));
    int written = 0;
    for (int v = 1; v <= Yreadpar_numvias(); ++v) {
      int a = 0, b = 0;
      const char *via = Yreadpar_viaId2name(v);
      // A via is listed under both of its layers. The reader depends on this, as it takes the
      // first mention for one end and the second for the other.
      if (!Yreadpar_vianame2layers(via, &a, &b) || (a != id && b != id)) continue;
      fprintf(fp, written++ ? ",%s+0" : "VIAPAD:   %s+0", via);
    }
    if (written) fputs(";\n", fp);
    fprintf(fp, "LINE_SPECS: %ld&%ld;\nENDSPECSET;\n\n", svr_out(w), svr_out(sp));
  }
  for (int v = 1; v <= Yreadpar_numvias(); ++v) {
    int a = 0, b = 0;
    const char *via = Yreadpar_viaId2name(v);
    if (!Yreadpar_vianame2layers(via, &a, &b) || a <= 0 || b <= 0) continue;
    fprintf(fp, "PADNAME:  %s;\n", via);
    double width = 0, height = 0, x1, y1, x2, y2;
    bool any = false;
    // The flag is 1 to start the walk over the via's rectangles and 0 to go on with it.
    for (int first = 1; Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, first); first = 0) {
      any = true;
      // Width and height grow separately: rectangles of 4 by 2 and 3 by 5 give a pad of 4 by 5.
      width = std::max(width, x2 - x1), height = std::max(height, y2 - y1);
    }
    // The dot separates two integers and is no decimal point: 400 by 600 is written 400.600.
    if (any) fprintf(fp, "PADSIZE:  %ld.%ld;\n", svr_out(width), svr_out(height));
    fputs("ENDPAD;\n\n", fp);
  }
  fputs("END_OF_FILE;\n", fp);
  Yfile_close(fp);
  return 0;
}
