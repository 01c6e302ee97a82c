// CDL chip descriptions: the reader checks a file against the grammar and
// changes nothing; the writer describes the design's die, grid and site
// definitions in thousandths of a micron.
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
// Last: the token names of the grammar are macros.
#include "cdl_parse.h"

namespace {

// Checks CDL text with a generated grammar and writes a CDL description of the current design.
// Reading hands this keyword table to the shared reader svr_read and puts the global point list
// back afterwards. Writing gathers and checks the names first, then opens the file and prints
// header, layers, grid and one block per site definition. The largest routing pitches, found while
// the layers are printed, set the grid steps and the matrix counts, so the layers have to come
// before both.
const SvrKeyword kCdlKeywords[] = {
    {"ALL", ALL}, {"CELLGRID", CELLGRID}, {"CELLNAME", CELLNAME}, {"CELLNET", CELLNET}, {"CHIPNAME", CHIPNAME},
    {"CHIP_PHYS_TYPE", CHIP_PHYS_TYPE}, {"CONTACT", CONTACT}, {"CUTOUT", CUTOUT}, {"DELAY", DELAY},
    {"DFUNITS", DFUNITS}, {"ENDCELL", ENDCELL}, {"ENDNET", ENDNET}, {"END_OF_FILE", END_OF_FILE},
    {"EXCLUDE", EXCLUDE}, {"GATE_ARRAY", GATE_ARRAY}, {"GLOBALNET", GLOBALNET}, {"HORIZONTAL", HORIZONTAL},
    {"LAYERS", LAYERS}, {"LOGOFFSET", LOGOFFSET}, {"LOGSIZE", LOGSIZE}, {"MATRIXPOS", MATRIXPOS},
    {"MATRIXSIZE", MATRIXSIZE}, {"MICRON", MICRON}, {"MIL", MIL}, {"OBST", OBST}, {"OFFSET", OFFSET},
    {"OPTPAD", OPTPAD}, {"OPTSEG", OPTSEG}, {"OPTTARGET", OPTTARGET}, {"OPTVIA", OPTVIA},
    {"ORIENTFIRST", ORIENTFIRST}, {"PAD", PAD}, {"PLACEMENT", PLACEMENT}, {"POS", POS}, {"SEG", SEG},
    {"SIZE", SIZE}, {"TARGET", TARGET}, {"TECHNOLOGY", TECHNOLOGY}, {"UNCPAD", UNCPAD}, {"UNCSEG", UNCSEG},
    {"UNCVIA", UNCVIA}, {"UNITS", UNITS}, {"USAGE_TYPE", USAGE_TYPE}, {"VERTICAL", VERTICAL}, {"VIA", VIA},
    {"X", X}, {"Y", Y},
};
constexpr int kCdlCount = int(sizeof kCdlKeywords / sizeof kCdlKeywords[0]);
// Adding or removing a keyword must change this number as well.
static_assert(kCdlCount == 47);

// What the check pass would otherwise leave in the number grammar's state.
std::vector<SvrPoint> savedS;
// There is one buffer for the whole program, so a read must not start inside another.
void keep_points() { savedS = svr_pointsG; }

// Sizes and positions are pairs in which the period separates x from y: "0.2000" is x 0 and y
// 2000, not a fraction. nx and ny are the repeat counts over the die.
void site_block(FILE *fp, const YSITEDEF *site, const char *suffix, double v, double h, long nx, long ny) {
  fprintf(fp, "CELLNAME: %s%s;\n", site->name, suffix);
  fprintf(fp, "SIZE: %ld.%ld;\n", svr_out(site->width), svr_out(site->height));
  fputs("OFFSET: 0.0;\n", fp);
  if (v > 0 && h > 0) {  // the matrix counts divide by the pitches
    // Counts whole pitches in the cell: a width of 2.0 at a pitch of 0.5 gives 8/2 = 4 columns.
    // The fraction is cut off.
    fprintf(fp, "MATRIXSIZE: %ld.%ld;\n", long(site->width / v), long(site->height / h));
    fprintf(fp, "MATRIXPOS: 0.0+0 @ 1-%ld!%d.1-%ld!%d;\n", nx, 1, ny, 1);
    fprintf(fp, "MATRIXPOS: 0.%ld+6 @ 1-%ld!%d.1-%ld!%d;\n", svr_out(site->height), nx, 1, ny, 1);
  }
  fputs("ENDCELL;\n\n", fp);
}

}  // namespace

int CDL_yyparse();
// The scanner is shared with other formats; the keywords handed over in read_cdl make it deliver
// this grammar's tokens.
int CDL_yylex() { return SDL_yylex(); }

int read_cdl(const char *path) {
  static YYSTYPE *slot = &CDL_yylval;
  keep_points();
  // Checking needs one pass: nothing is built.
  SvrRead format = {"fhread_cdl", kCdlKeywords, kCdlCount, slot, DSTRING, INTEGER, STRING, CDL_yyparse,
                    nullptr, nullptr};
  int status = svr_read(format, path);
  // Restored whatever the status, so a failed check leaves the points as they were too.
  svr_pointsG = savedS;
  return status;
}

int write_cdl(const char *path) {
  const char *design = cktNameG ? cktNameG : "DESIGN";
  // The list borrows its pointers from the layer table and the design, which must not change until
  // the names are checked.
  std::vector<const char *> names = {design};
  std::vector<int> routing;
  for (int id = 1; id <= Yreadpar_numlayers(); ++id)
    if (Yreadpar_id2type(id) & YLAYER_ROUTING) routing.push_back(id);
  if (svr_tdl_readG)
    for (const SvrLayer &l : svr_layersG) names.push_back(l.name.c_str());
  else
    for (int id : routing) names.push_back(Yreadpar_id2layer(id));
  for (YSITEDEF *s = Yblk_sitedef_enum(1); s; s = Yblk_sitedef_enum(0)) names.push_back(s->name);
  // Tested before the file is opened, so a refused name leaves an existing file at that path
  // untouched.
  if (!svr_names_fit("icwrite_cdl", names.data(), int(names.size()), kCdlKeywords, kCdlCount)) {
    Ymessage_print2(YMSG_ERROR, "icwrite_cdl", "Nothing written to %s.\n", path);
    return 1;
  }
  FILE *fp = Yfile_open(path, "w", YFILE_REPORT);
  if (!fp) return 1;
  fprintf(fp, "DFUNITS:  MICRON = 1000;\nCHIPNAME: %s;\nUNITS: MICRON = 1000;\nTECHNOLOGY: %s;\nCHIP_PHYS_TYPE: %s;\n",
          design, design, design);
  fputs("LAYERS: ", fp);
  double h = 0, v = 0;
  if (svr_tdl_readG) {
    for (size_t k = 0; k < svr_layersG.size(); ++k) {
      const SvrLayer &l = svr_layersG[k];
      fprintf(fp, k ? ", %s" : "%s", l.name.c_str());
      // The first spacing of a layer counts for both directions, so h and v end equal here. A
      // layer without one adds nothing.
      if (!l.seconds.empty()) h = std::max(h, l.seconds[0]), v = std::max(v, l.seconds[0]);
    }
    fputs(";\nORIENTFIRST: VERTICAL;\n", fp);
  } else {
    for (size_t k = 0; k < routing.size(); ++k) {
      const char *name = Yreadpar_id2layer(routing[k]);
      fprintf(fp, k ? ", %s" : "%s", name);
      double p = Yreadpar_pitch(name);
      int d = Yreadpar_idlayer_direction(routing[k]);
      // Direction 1 counts toward h, 2 toward v, and -1 toward both. Pitches 0.2 and 0.4 in
      // direction 1 and 0.3 in direction 2 give h = 0.4 and v = 0.3.
      if (d == 1 || d == -1) h = std::max(h, p);
      if (d == 2 || d == -1) v = std::max(v, p);
    }
    // Without a routing layer the -1 selects VERTICAL.
    int first = routing.empty() ? -1 : Yreadpar_idlayer_direction(routing[0]);
    fputs(first == 2 || first == -1 ? ";\nORIENTFIRST: VERTICAL;\n" : ";\nORIENTFIRST: HORIZONTAL;\n", fp);
  }
  double die[4];
  svr_die(die);
  // The die comes as both x limits, then both y limits, not as two corners.
  const double left = die[0], right = die[1], bottom = die[2], top = die[3];
  // A square centred on the origin that covers the die: x from -10 to 30 and y from -5 to 20 give
  // max(60, 40), so a side of 60 before conversion.
  long size = svr_out(std::max(2 * std::max(right, -left), 2 * std::max(top, -bottom)));
  fprintf(fp, "LOGSIZE: %ld.%ld;\n", size, size);
  // Steps along x use v, the pitch of vertical tracks, and steps along y use h.
  fprintf(fp, "LOGOFFSET: 0.0;\nCELLGRID:\nX:\n  %ld-%ld! %ld ;\n", svr_out(left), svr_out(right), svr_out(v));
  fprintf(fp, "Y:\n  %ld-%ld! %ld ;\n\n", svr_out(bottom), svr_out(top), svr_out(h));
  long nx = 0, ny = 0;
  if (v > 0 && h > 0) {
    nx = long((right - left) / v), ny = long((top - bottom) / h);
  } else {
    // Not fatal: site_block leaves out the matrix lines and the file is still completed. If both
    // pitches are missing, x is the one named.
    Ymessage_print2(YMSG_ERROR, "icwrite_cdl",
                    "No routing pitch in %s: the cells of %s are written without their matrix.\n",
                    v > 0 ? "y" : "x", path);
  }
  std::vector<YSITEDEF *> sites;
  // Collected first because the number of sites decides whether the extra block below is written.
  for (YSITEDEF *s = Yblk_sitedef_enum(1); s; s = Yblk_sitedef_enum(0)) sites.push_back(s);
  for (YSITEDEF *s : sites) site_block(fp, s, "", v, h, nx, ny);
  if (sites.size() == 1) site_block(fp, sites[0], "_FAKE", v, h, nx, ny);
  fputs("END_OF_FILE;\n", fp);
  Yfile_close(fp);
  return 0;
}
