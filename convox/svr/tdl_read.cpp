// Reading a TDL technology: the layers and vias collected in the SVR
// tables, and at the end of the file the routing layers, spacing and width
// rules and vias built into the rule store.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "physical.h"
#include "svr_tables.h"
#include "ygeometry.h"
#include "yrules.h"
#include "yscale.h"
// Last: the token names of the grammar are macros.
#include "tdl_parse.h"

// Collects the layers and vias of a TDL technology in shared tables and turns them into entries of
// the rule store. The grammar's actions work on a current layer: selecting a rule set or a layer
// sets svr_current_layerG, and the spacing, width and via actions that follow apply to it. Layer
// indices are 1-based, so 0 can mean none. svr_build_fh_rules then walks the finished tables, and
// needs the layers and both ends of a via to be known by then.
std::vector<SvrLayer> svr_layersG;
std::map<std::string, SvrVia> svr_viasG;
int svr_tdl_readG = 0;
int svr_current_layerG = 0;
std::vector<SvrPoint> svr_pointsG;

namespace {

double divisorS = 1.0;

// Must stay in strcmp order, because the scanner finds keywords by binary search. The underscore
// sorts after the capitals, so ENDTECH comes before END_OF_FILE.
const SvrKeyword kTdlKeywords[] = {
    {"ALL", ALL}, {"CONTACTMASK", CONTACTMASK}, {"CUTPAD", CUTPAD}, {"ENDPAD", ENDPAD},
    {"ENDSPECSET", ENDSPECSET}, {"ENDTECH", ENDTECH}, {"END_OF_FILE", END_OF_FILE}, {"FIXED", FIXED},
    {"GEN_OPT_FEATURES", GEN_OPT_FEATURES}, {"GEN_UNC_FEATURES", GEN_UNC_FEATURES}, {"GRID", GRID},
    {"GRIDSIZE", GRIDSIZE}, {"LAYER_SPECS", LAYER_SPECS}, {"LINE_PAD", LINE_PAD}, {"LINE_SPECS", LINE_SPECS},
    {"LITERAL", LITERAL}, {"METAL_EDGE", METAL_EDGE}, {"MICRON", MICRON}, {"MIL", MIL}, {"NO", NO},
    {"NO_ADJ_SAME_NET_VIAS", NO_ADJ_SAME_NET_VIAS}, {"NO_OPT_UNC_FEATURES", NO_OPT_UNC_FEATURES},
    {"OBSTRUCTION_BOUNDARY", OBSTRUCTION_BOUNDARY}, {"ONE_PIN_NET_HANDLING", ONE_PIN_NET_HANDLING},
    {"PADNAME", PADNAME}, {"PADSIZE", PADSIZE}, {"PAD_PAD", PAD_PAD}, {"PROGRAMMABLE", PROGRAMMABLE},
    {"SPECSETNAME", SPECSETNAME}, {"STACK_OK", STACK_OK}, {"TECHNAME", TECHNAME},
    {"TECHNOLOGYLIB", TECHNOLOGYLIB}, {"TOLERANCE", TOLERANCE}, {"UNITS", UNITS}, {"VIAPAD", VIAPAD},
    {"VIASTACK", VIASTACK}, {"VIAS_ON_CONTACTS", VIAS_ON_CONTACTS}, {"X_GRID", X_GRID}, {"YES", YES},
    {"Y_GRID", Y_GRID},
};
static_assert(sizeof kTdlKeywords / sizeof kTdlKeywords[0] == 40);

SvrLayer *current() {
  return svr_current_layerG > 0 && svr_current_layerG <= int(svr_layersG.size())
             ? &svr_layersG[svr_current_layerG - 1]
             : nullptr;
}

// Both passes fill the tables: a failed read keeps what it read.
void empty_tables() {
  svr_layersG.clear();
  svr_viasG.clear();
  svr_pointsG.clear();
  svr_current_layerG = 0;
  divisorS = 1.0;
}

}  // namespace

// Gives the TDL writer the same table, so that it can refuse names this reader would take for
// keywords.
const SvrKeyword *tdl_keywords(int *count) {
  *count = int(sizeof kTdlKeywords / sizeof kTdlKeywords[0]);
  return kTdlKeywords;
}

// A divisor of 0 counts as 1, which keeps the division in svr_scale_number defined.
void svr_scale_input(int divisor) { divisorS = divisor ? divisor : 1.0; }
// With a divisor of 1000, the value 2500 becomes 2.5 before Yscale_in converts it; divisorS is a
// double, so no fraction is lost.
double svr_scale_number(int value) { return Yscale_in(value / divisorS); }
void svr_points_start() { svr_pointsG.clear(); }
void svr_point_add(double x, double y) { svr_pointsG.push_back({std::trunc(x), std::trunc(y)}); }

void add_svr_layer(const char *name, const char *set) {
  SvrLayer layer;
  layer.name = name;
  layer.set = set;
  svr_layersG.push_back(layer);
}

void start_new_svr_layer(const char *set) {
  // Cleared first, so that after an unknown set the following values are dropped by current()
  // instead of landing on the previous layer.
  svr_current_layerG = 0;
  for (size_t k = 0; k < svr_layersG.size(); ++k)
    if (!strcasecmp(svr_layersG[k].set.c_str(), set)) {
      svr_current_layerG = int(k + 1);
      return;
    }
}

void svr_line_pad(double value) {
  if (SvrLayer *l = current()) l->line_pad = value;
}
void svr_pad_pad(double value) {
  if (SvrLayer *l = current()) l->pad_pad = value;
}
void svr_line_spec(double first, double second) {
  if (SvrLayer *l = current()) l->widths.push_back(first), l->seconds.push_back(second);
}

// The first mention of a via records the current layer as its first, a later mention as its
// second. A via named under layer 1 and then under layer 2 ends up joining 1 and 2.
void svr_add_via(const char *name) {
  auto [via, fresh] = svr_viasG.try_emplace(name);
  if (fresh) via->second.first = svr_current_layerG;
  else via->second.second = svr_current_layerG;
}

void svr_pad_size(const char *name, double x, double y) {
  // A pad size for a via that no rule set has named is ignored.
  auto via = svr_viasG.find(name);
  if (via != svr_viasG.end()) via->second.x = x, via->second.y = y;
}

// A failed search leaves the current layer as it was, unlike start_new_svr_layer.
int svr_layer(const char *name) {
  for (size_t k = 0; k < svr_layersG.size(); ++k)
    if (!strcasecmp(svr_layersG[k].name.c_str(), name)) return svr_current_layerG = int(k + 1);
  return 0;
}

void svr_build_fh_rules() {
  if (!Yrules_exist()) Yrules_init();
  for (size_t j = 1; j <= svr_layersG.size(); ++j)
    Yrules_layer(svr_layersG[j - 1].name.c_str(), nullptr, "DEFAULT_COLOR", "DEFAULT", 20.0, 1e-15,
                 j % 2 ? "horizontal" : "vertical", "ROUTING");
  for (const SvrLayer &l : svr_layersG) {
    // One spacing per layer has to satisfy both rules, so the larger wins: 3 and 4 give 4. The
    // width comes from the first LINE_SPECS pair.
    Yrules_spacing(l.name.c_str(), l.name.c_str(), std::max(l.line_pad, l.pad_pad));
    if (!l.widths.empty()) Yrules_width(l.name.c_str(), l.widths[0]);
  }
  for (const auto &[name, via] : svr_viasG) {
    // A via named under a single layer has no second end; index 0 would also reach before the
    // start of the table below.
    if (via.first <= 0 || via.second <= 0) continue;
    const char *a = svr_layersG[via.first - 1].name.c_str(), *b = svr_layersG[via.second - 1].name.c_str();
    // The pad is centred on the via's origin: 4 by 6 gives a box from (-2, -3) to (2, 3), the same
    // on both layers.
    double hx = via.x / 2, hy = via.y / 2;
    Yrules_via_geometry(a, -hx, -hy, hx, hy);
    Yrules_via_geometry(b, -hx, -hy, hx, hy);
    Yrules_via(name.c_str(), a, b, 0, 0, -1.0);
  }
  Yrules_end(1);
  geomG = Ygeometry_start(geomG, std::max<int>(int(svr_layersG.size()), 1), 0);
}

int TDL_yylex() { return SDL_yylex(); }

int read_tdl(const char *path) {
  // The scanner stores an integer or a text pointer through this address, so it must be the value
  // the TDL parser reads.
  static YYSTYPE *slot = &TDL_yylval;
  SvrRead format = {"fhread_tdl", kTdlKeywords, int(sizeof kTdlKeywords / sizeof kTdlKeywords[0]),
                    slot, DSTRING, INTEGER, STRING, TDL_yyparse,
                    [] {
                      // Runs once the file is open, so a file that cannot be opened leaves the
                      // earlier tables alone. The same emptying runs again before the building
                      // pass, since the checking pass has filled them.
                      empty_tables();
                      svr_tdl_readG = 1;
                    },
                    empty_tables};
  return svr_read(format, path);
}
