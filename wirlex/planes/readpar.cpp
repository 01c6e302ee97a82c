// The router's parameters: defaults, the database scale, the router's lines
// of the parameter file, and the processing step that reports the options
// and builds the technology record from the design rules.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "native.h"
#include "pads.h"
#include "planes.h"
#include "rules.h"
#include "structure.h"
#include "yfile.h"
#include "ylex.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yrandom.h"
#include "ystring.h"

int rmodeG, umodeG, vmodeG, emodeG;
ReadparState *readparG;
char *cktNameG;
double bend_costG, via_costG, search_cost_factorG, hcost_factorG, attractor_costG;
double row_sepG, dominator_thresholdG;
float simplify_obstacle_factorG;
int traditionalG, max_RR_levelG, max_unc_levelG, target_densityG, expansion_limitG;
int via_expand_limitG, processor_limitG, compact_dirG, densityG, layer_assignment_sortG;
int graphicsG, verify_tilesG;
char *script_fileG, *wait_markerG;

namespace {

constexpr int kRouterProgram = 5;  // ULMA

// ---- switch keys

enum SwitchAction { SET_WORD, SET_BIT, CLEAR_BIT_WHEN_ON, CHECK_PORTS };

struct SwitchKey {
  const char *name;
  int prefix;  // 0: exact
  SwitchAction action;
  int *word;
  int bit;
};

const SwitchKey kSwitches[] = {
    {"graphics", 0, SET_WORD, &graphicsG, 0},
    {"traditional", 0, SET_WORD, &traditionalG, 0},
    {"maze_route", 0, SET_BIT, &rmodeG, RMODE_MAZE_ROUTE},
    {"add_doglegs", 0, SET_BIT, &rmodeG, RMODE_ADD_DOGLEGS},
    {"ignore_nonrouting", 8, SET_BIT, &vmodeG, VMODE_IGNORE_NONROUTING},
    {"graphics_wait", 0, SET_BIT, &rmodeG, RMODE_WAIT_AT_END},
    {"vertical_region", 0, SET_BIT, &rmodeG, RMODE_VERTICAL_REGION},
    {"fast", 0, SET_BIT, &umodeG, UMODE_FAST},
    {"fast_expand", 0, SET_BIT, &vmodeG, VMODE_FAST_EXPAND},
    {"undersized_via_fix", 5, SET_BIT, &vmodeG, VMODE_UNDERSIZED_VIA_FIX},
    {"contract", 8, SET_BIT, &umodeG, UMODE_CONTRACT_FEEDS},
    {"report_p", 8, SET_BIT, &emodeG, EMODE_REPORT_PIN_ERRORS},
    {"report_e", 8, SET_WORD, &verify_tilesG, 0},
    {"paranoid", 8, SET_BIT, &umodeG, UMODE_PARANOID},
    {"beautify_after_preroute", 0, SET_BIT, &rmodeG, RMODE_BEAUTIFY_AFTER_PREROUTE},
    {"no_vertical_jogs", 0, SET_BIT, &rmodeG, RMODE_NO_VERTICAL_JOGS},
    {"fix_undersize_pins", 0, SET_BIT, &rmodeG, RMODE_FIX_UNDERSIZE_PINS},
    {"route_undersize_pins", 0, SET_BIT, &rmodeG, RMODE_ROUTE_UNDERSIZE_PINS},
    {"check_ports", 0, CHECK_PORTS, nullptr, 0},
    {"contiguous_pad_groups", 0, SET_BIT, &SApad_modeG, 0x8},
    {"allow_pad_overlap", 0, SET_BIT, &SApad_modeG, 0x20},
    {"corner_pads", 0, CLEAR_BIT_WHEN_ON, &SApad_modeG, 0x40},
    {"pad_new_algorithm", 9, SET_BIT, &SApad_modeG, 0x800},
};

bool key_is(const char *key, const char *name, int prefix = 0) {
  return prefix ? std::strncmp(key, name, prefix) == 0 : std::strcmp(key, name) == 0;
}

void apply_switch(const SwitchKey &k, int on) {
  switch (k.action) {
    case SET_WORD: *k.word = on ? 1 : 0; break;
    case SET_BIT: *k.word = on ? (*k.word | k.bit) : (*k.word & ~k.bit); break;
    case CLEAR_BIT_WHEN_ON: *k.word = on ? (*k.word & ~k.bit) : (*k.word | k.bit); break;
    case CHECK_PORTS: Ystructure_check_ports(on ? 1 : 0); break;
  }
}

// ---- valued keys

void unknown_option(const char *format, const char *word) { Ymessage_print2(YMSG_ERROR, "readparam", format, word); }

// The index of a word in a list of names, -1 when it is none of them.
int word_index(const char *word, std::initializer_list<const char *> names) {
  int i = 0;
  for (const char *n : names) {
    if (!std::strcmp(word, n)) return i;
    i++;
  }
  return -1;
}

void replace_copy(char **slot, const char *text) {
  if (*slot) Ymalloc_free(*slot);
  *slot = Ystrclone(text);
}

// Applies one valued key; false when the key is none of them.
bool apply_valued(char **w, int count, int line) {
  const char *key = w[0];
  const char *value = count >= 2 ? w[1] : "";
  ReadparState &s = *readparG;
  // Keys that take exactly one value reject other counts under `name`.
  auto one_value = [&](const char *name) {
    if (count == 2) return true;
    par_value_error(name, line);
    return false;
  };
  if (key_is(key, "background")) {
    if (count >= 2) ICcolors_background(w[1]);
  } else if (key_is(key, "design_style")) {
    if (!one_value(key)) return true;
    if (!Ystricmp(value, "gate_array") || !Ystricmp(value, "gate_array_with_sites"))
      rmodeG |= RMODE_GATE_ARRAY;
    else if (!Ystricmp(value, "stdcell"))
      rmodeG &= ~RMODE_GATE_ARRAY;
    else
      unknown_option("Unknown option to design_style:%s\n", value);
  } else if (key_is(key, "region_type")) {
    if (!one_value(key)) return true;
    if (!Ystricmp(value, "virtual_channel"))
      rmodeG |= RMODE_VIRTUAL_CHANNEL;
    else if (!Ystricmp(value, "entire") || !Ystricmp(value, "pad") || !Ystricmp(value, "top"))
      rmodeG &= ~RMODE_VIRTUAL_CHANNEL;
    else
      unknown_option("Unknown option to region_type:%s\n", value);
  } else if (key_is(key, "route_script")) {
    if (one_value(key)) replace_copy(&script_fileG, value);
  } else if (key_is(key, "max_compaction_depth")) {
    if (one_value(key)) max_RR_levelG = std::atoi(value);
  } else if (key_is(key, "dominator_threshold")) {
    if (!one_value(key)) return true;
    double v = std::atof(value);
    dominator_thresholdG = *value && value[std::strlen(value) - 1] == 't' ? -v : v;
  } else if (key_is(key, "max_unconnected_depth")) {
    if (one_value(key)) max_unc_levelG = std::atoi(value);
  } else if (key_is(key, "expansion_limit")) {
    if (one_value(key)) expansion_limitG = std::atoi(value);
  } else if (key_is(key, "density")) {
    if (one_value(key)) densityG = std::atoi(value);
  } else if (key_is(key, "grid")) {
    if (count < 5) {
      par_value_error("grid", line);
      return true;
    }
    double xg = std::atof(w[1]), xo = std::atof(w[2]), yg = std::atof(w[3]), yo = std::atof(w[4]);
    if (xg < 0 || yg < 0) {
      par_value_error("grid", line);
      return true;
    }
    s.xgrid = xg, s.xoffset = xo, s.ygrid = yg, s.yoffset = yo;
    s.given |= 0xf;
  } else if (key_is(key, "gridto")) {
    if (count < 2) {
      par_value_error("grid", line);
      return true;
    }
    if (!std::strncmp(value, "foreign_origin", 3))
      s.alignment = 2;
    else if (!std::strncmp(value, "center", 3))
      s.alignment = 0;
    else if (!std::strncmp(value, "lowerleft", 3))
      s.alignment = 1;
    else {
      unknown_option("Unknown gridto alignment:%s\n", value);
      return true;
    }
    s.given |= 0x10;
  } else if (key_is(key, "graph_compact_dir")) {
    if (!one_value(key)) return true;
    int i = word_index(value, {"top", "bottom", "min_wire", "max_space", "max_reliability"});
    if (i >= 0)
      compact_dirG = i;
    else
      unknown_option("Unknown option to graph_compact_dir:%s\n", value);
  } else if (key_is(key, "assign")) {
    if (!one_value(key)) return true;
    static const int codes[] = {0, 1, 2, 4};
    int i = word_index(value, {"ltos", "right", "stol", "left"});
    if (i >= 0)
      layer_assignment_sortG = codes[i];
    else
      unknown_option("Unknown option to assign:%s\n", value);
  } else if (key_is(key, "via_cost")) {
    if (one_value(key)) via_costG = std::atoi(value);
  } else if (key_is(key, "simplify_obstacle_factor")) {
    simplify_obstacle_factorG = static_cast<float>(std::atof(value));
  } else if (key_is(key, "target_density")) {
    if (one_value(key)) target_densityG = std::atoi(value);
  } else if (key_is(key, "scale")) {
    double v = std::atof(value);
    Yscale_set(v, Yscale_determine_power(v));
  } else if (!Ystrnicmp(key, "spacing", 7)) {
    if (!one_value("spacing_check")) return true;
    if (!Ystrnicmp(value, "manh", 4))
      emodeG &= ~EMODE_EUCLIDEAN;
    else if (!Ystrnicmp(value, "eucl", 4))
      emodeG |= EMODE_EUCLIDEAN;
    else
      Ymessage_print2(YMSG_ERROR, "readparam", "Unknown option to spacing_check:%s on line:%d\n", value, line);
  } else if (key_is(key, "row_separation")) {
    row_sepG = std::atof(value);
  } else if (key_is(key, "wait_marker")) {
    if (one_value("marker") && !wait_markerG) wait_markerG = Ystrclone(value);
  } else if (key_is(key, "core_to_padspace")) {
    double *c = SAcore_to_padspaceG;  // left, right, bottom, top
    auto in = [&](int i) { return Yscale_in(std::atof(w[i])); };
    if (count == 2)
      c[0] = c[1] = c[2] = c[3] = in(1);
    else if (count == 3)
      c[0] = c[1] = in(1), c[2] = c[3] = in(2);
    else if (count == 5)
      c[0] = in(1), c[2] = in(2), c[1] = in(3), c[3] = in(4);
    else
      par_value_error("minimum space between core and pads", line);
  } else if (key_is(key, "minimum_pad_space")) {
    if (count == 2)
      SApad_min_padspace(Yscale_in(std::atof(value)));
    else
      par_value_error("minimum space between pads", line);
  } else if (key_is(key, "pad_prune", 9)) {
    if (!one_value(key)) return true;
    SApad_pruneG = std::atoi(value);
    if (SApad_pruneG < 0) {
      Ymessage_print2(YMSG_ERROR, "readparam", "Illegal value of pad pruning: %d\n", SApad_pruneG);
      SApad_pruneG = 0;
    }
  } else if (key_is(key, "padspacing")) {
    if (!one_value(key)) return true;
    if (SApad_method(value)) {
      Ymessage_print2(YMSG_ERROR, "readparam", "Unexpected padspacing keyword in the .par file\n");
      s.error = 1;
    }
  } else if (key_is(key, "random.seed") || key_is(key, "random_seed")) {
    if (one_value("random_seed")) s.seed = static_cast<unsigned int>(std::strtoul(value, nullptr, 10));
  } else {
    return false;
  }
  return true;
}

// ---- the option report

const char *on_off(bool on) { return on ? "on" : "off"; }

void option(const char *label, const char *value) { Ymessage_print2(YMSG_PLAIN, nullptr, "%-28s: %s\n", label, value); }
void option(const char *label, bool on) { option(label, on_off(on)); }
void option(const char *label, const std::string &value) { option(label, value.c_str()); }
void option(const char *label, int value) { Ymessage_print2(YMSG_PLAIN, nullptr, "%-28s: %d\n", label, value); }

std::string units(double v) {
  char b[64];
  return Yscale_out_string(b, v, 0);
}

void report_grid() {
  if (!FHunlap_gengrid_data()) {
    Ymessage_print(YMSG_PLAIN, nullptr, "xgrid                      : 1 (no grid)\n");
    Ymessage_print(YMSG_PLAIN, nullptr, "ygrid                      : 1 (no grid)\n");
    return;
  }
  double xp, xo, yp, yo;
  _Ygrid_getx(&Ygrid0G, &xp, &xo);
  if (xp < 1.0) {
    Ymessage_print2(YMSG_WARNING, "readpar", "Xgrid is zero.  Defaulting to 1.\n");
    _Ygrid_setx(&Ygrid0G, xp = 1.0, xo = 0);
  }
  _Ygrid_gety(&Ygrid0G, &yp, &yo);
  if (yp < 1.0) {
    Ymessage_print2(YMSG_WARNING, "readpar", "Ygrid is zero.  Defaulting to 1.\n");
    _Ygrid_sety(&Ygrid0G, yp = 1.0, yo = 0);
  }
  std::string a = units(xp), b = units(xo), c = units(yp), d = units(yo);
  Ymessage_print2(YMSG_PLAIN, nullptr, "xgrid                      : %s\n", a.c_str());
  Ymessage_print2(YMSG_PLAIN, nullptr, "xoffset                    : %s\n", b.c_str());
  Ymessage_print2(YMSG_PLAIN, nullptr, "ygrid                      : %s\n", c.c_str());
  Ymessage_print2(YMSG_PLAIN, nullptr, "yoffset                    : %s\n", d.c_str());
  Ymessage_print2(YMSG_PLAIN, nullptr, "grid                       : %s %s %s %s\n", a.c_str(), b.c_str(), c.c_str(),
                  d.c_str());
  int al = readparG->alignment;
  Ymessage_print2(YMSG_PLAIN, nullptr, "gridto                     : %s\n",
                  al == 1 ? "lowerleft" : al == 2 ? "foreign_origin" : "center");
}

void report_options() {
  char b[96];
  Ymessage_print(YMSG_PLAIN, nullptr, "Options specified:\n");
  option("allow_pad_overlap", (SApad_modeG & 0x20) != 0);
  option("background", ICcolors_reverse(-1) ? "black" : "white");
  option("beautify_after_preroute", (rmodeG & RMODE_BEAUTIFY_AFTER_PREROUTE) != 0);
  option("check_ports", Ystructure_check_ports(-1) != 0);
  option("contiguous_pad_groups", (SApad_modeG & 0x8) != 0);
  option("contract_feeds", (umodeG & UMODE_CONTRACT_FEEDS) != 0);
  const double *c = SAcore_to_padspaceG;
  std::snprintf(b, sizeof b, "%s %s %s %s", units(c[0]).c_str(), units(c[2]).c_str(), units(c[1]).c_str(),
                units(c[3]).c_str());
  option("core_to_padspace", b);
  option("corner_pads", !(SApad_modeG & 0x40));
  if (densityG < 0)
    option("density", "unspecified");
  else
    option("density", densityG);
  if (dominator_thresholdG < 0) {
    std::snprintf(b, sizeof b, "%.0ft", -dominator_thresholdG);
    option("dominator_threshold", b);
  } else {
    option("dominator_threshold", units(dominator_thresholdG).c_str());
  }
  option("expansion_limit", expansion_limitG);
  option("fast", (umodeG & UMODE_FAST) != 0);
  if (vmodeG & VMODE_FAST_EXPAND) option("fast_expand", true);
  option("fix_undersize_pins", (rmodeG & RMODE_FIX_UNDERSIZE_PINS) != 0);
  option("graphics", graphicsG != 0);
  option("graph_compact_dir", compact_dir_name());
  report_grid();
  option("ignore_nonrouting", (vmodeG & VMODE_IGNORE_NONROUTING) != 0);
  option("max_compaction_depth", max_RR_levelG);
  option("max_unconnected_depth", max_unc_levelG);
  option("maze_route", (rmodeG & RMODE_MAZE_ROUTE) != 0);
  option("minimum_pad_space", SAmin_pad_spacingG < 0 ? std::string("calculated") : units(SAmin_pad_spacingG));
  option("pad_new_algorithm", (SApad_modeG & 0x800) != 0);
  option("pad_prune", SApad_pruneG);
  option("paranoid_samenet_rules", (umodeG & UMODE_PARANOID) != 0);
  Ymessage_print2(YMSG_PLAIN, nullptr, "%-28s: %u\n", "random_seed", readparG->seed);
  option("region_type", rmodeG & RMODE_VIRTUAL_CHANNEL ? "virtual_channel" : "entire");
  option("report_errors", verify_tilesG != 0);
  option("report_pin_errors", (emodeG & EMODE_REPORT_PIN_ERRORS) != 0);
  option("route_script", script_fileG ? script_fileG : "none");
  option("route_undersize_pins", (rmodeG & RMODE_ROUTE_UNDERSIZE_PINS) != 0);
  if (row_sepG >= 0) {
    Ymessage_print2(YMSG_PLAIN, nullptr, "%-28s: %.2f\n", "row_separation", row_sepG);
    row_sepG = Yscale_in(row_sepG);
  } else {
    option("row_separation", "unspecified (calculated)");
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, "%-28s: %.2f (%.2f effective)\n", "scale", Yscale_get() / 100, Yscale_get());
  option("spacing_check", emodeG & EMODE_EUCLIDEAN ? "euclidean" : "manhattan");
  if (target_densityG > -1000)
    option("target_density", target_densityG);
  else
    option("target_density", "default (minimum_area)");
  option("traditional", traditionalG != 0);
  option("undersized_via_fix", (vmodeG & VMODE_UNDERSIZED_VIA_FIX) != 0);
  option("vertical_region", (rmodeG & RMODE_VERTICAL_REGION) != 0);
  if (via_costG < 0) {
    option("via_cost", "(default)");
  } else {
    std::snprintf(b, sizeof b, "%.0f", via_costG);
    option("via_cost", b);
  }
  option("wait_marker", wait_markerG ? wait_markerG : "none");
  Ymessage_print(YMSG_PLAIN, nullptr, "\n");
}

}  // namespace

const char *compact_dir_name() {
  switch (compact_dirG) {
    case 0: return "top";
    case 2: return "min_wire";
    case 3: return "max_space";
    case 4: return "max_reliability";
    default: return "bottom";
  }
}

void par_value_error(const char *key, int line) {
  Ymessage_print2(YMSG_ERROR, "readpar", "The value for %s was not properly entered", key);
  Ymessage_print2(YMSG_ERROR, nullptr, " on line:%d in the .par file\n", line);
  readparG->error = 1;
}

void read_scale() {
  Yscale_modifier(100.0);
  Yscale_set(1000.0, 3);
  std::string stat = std::string(cktNameG ? cktNameG : "") + ".stat";
  if (FILE *f = Yfile_open(stat.c_str(), "r", 0)) {
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
      int n = 0;
      char **words = Ystrparser2(line, " :\t\n", nullptr, &n);
      bool found = n >= 2 && !std::strcmp(words[0], "scale");
      if (found) {
        double v = std::atof(words[1]);
        Yscale_set(v, Yscale_determine_power(v));
        break;
      }
    }
    Yfile_close(f);
  }
  int power = -1;
  double v = Yreadpar_scale_option(cktNameG, kRouterProgram, &power);
  if (v > 0) Yscale_set(v, power);
}

void init_parameters() {
  readparG = YCALLOC(1, ReadparState);
  readparG->seed = Yrandom_seed();
  read_scale();
  bend_costG = -1.0;
  traditionalG = 0;
  max_RR_levelG = 1;
  max_unc_levelG = 5;
  target_densityG = -1000;
  via_costG = -1.0;
  expansion_limitG = 20000;
  via_expand_limitG = -1;
  search_cost_factorG = -1.0;
  simplify_obstacle_factorG = 3.0f;
  hcost_factorG = 1.0;
  attractor_costG = 1.0;
  row_sepG = -1.0;
  dominator_thresholdG = -3.0;
  processor_limitG = INT_MAX;
  compact_dirG = 3;
  densityG = -1;
  SAchipaspectG = 1.0;
  SAmin_pad_spacingG = -1.0;
  rmodeG &= ~(RMODE_BEAUTIFY_AFTER_PREROUTE | RMODE_ADD_DOGLEGS | RMODE_WAIT_AT_END | RMODE_FIX_UNDERSIZE_PINS |
              RMODE_VERTICAL_REGION | RMODE_ROUTE_UNDERSIZE_PINS);
  umodeG = (umodeG | UMODE_FAST) & ~UMODE_PARANOID;
  emodeG |= EMODE_EUCLIDEAN;
  vmodeG = (vmodeG | VMODE_REQUIRED_PENDING | VMODE_COVER_PINS_OUT | VMODE_VERTICAL_CONTOURS |
            VMODE_UNDERSIZED_VIA_FIX) &
           ~VMODE_FAT_WIRE;
  SApad_modeG |= 0x8;
  Ystructure_check_ports(0);
  Yscale_adjust_for_epsilon(1);
}

void readparam(int program) {
  YLEX *handle = Yreadpar_init(cktNameG, program, 0);
  if (handle) readparG->found = 1;
  Ymessage_print(YMSG_PLAIN, nullptr, "\n\n");
  if (!handle) return;
  char *line = nullptr;
  int number = 0, count = 0, on = 0, all = 0;
  while (char **w = Yreadpar_next(handle, &line, &number, &count, &on, &all)) {
    readparG->found = 1;
    if (count < 1) continue;
    bool matched = false;
    for (const SwitchKey &k : kSwitches)
      if (key_is(w[0], k.name, k.prefix)) {
        apply_switch(k, on);
        matched = true;
        break;
      }
    if (matched || apply_valued(w, count, number) || all) continue;
    Ymessage_print2(YMSG_ERROR, "readparam", "unexpected keyword in the %s.par file at line:%d\n\t%s\n", cktNameG,
                    number, line ? line : "");
    Ymessage_error_count();
    readparG->error = 1;
  }
}

int process_readpar() {
  ReadparState &s = *readparG;
  if (s.error) {
    Ymessage_print2(YMSG_ERROR, "process_readpar", "Errors found in the .par file.  Must exit\n\n");
    Yprogram_exit(1);
  }
  if (!s.found) {
    Ymessage_print2(YMSG_ERROR, "process_readpar", "No parameter files found. Must exit\n\n");
    Yprogram_exit(1);
  }
  if (s.given & 0x5) {
    double xg = s.xgrid, xo = s.xoffset, yg = s.ygrid, yo = s.yoffset;
    if (s.given & 0x1) xg = Yscale_in(xg);
    if (s.given & 0x2) xo = Yscale_in(xo);
    if (s.given & 0x4) yg = Yscale_in(yg);
    if (s.given & 0x8) yo = Yscale_in(yo);
    _Ygrid_setx(&Ygrid0G, xg, xo);
    _Ygrid_sety(&Ygrid0G, yg, yo);
    FHunlap_gengrid_init(xg, xo, yg, yo, (s.given & 0x10) ? s.alignment : 0);
    SApad_grid_init(xg, xo, yg, yo);
  }
  Yset_random_seed(s.seed);
  umodeG &= ~UMODE_PARANOID;
  report_options();
  build_routing_layers();
  RouterTech *t = router_tech();
  via_costG = via_costG < 0 ? 7 * t->max_pitch : via_costG * t->max_pitch;
  build_via_lists();
  build_spacing_rules();
  if (bend_costG < 0) bend_costG = 3 * t->max_pitch;
  t->big_cost = 100 * t->max_pitch;
  if (search_cost_factorG < 0) search_cost_factorG = 1.0;
  finish_routing_layers();
  Ymalloc_free(readparG);
  readparG = nullptr;
  return 0;
}

void readpar() {
  init_parameters();
  readparam(kRouterProgram);
  if (Yrules_delayed(-1))
    Yreadpar_install_user_func(process_readpar);
  else
    process_readpar();
}

int output_cover_pins(int value) {
  if (value >= 1) vmodeG |= VMODE_COVER_PINS_OUT;
  if (value == 0) vmodeG &= ~VMODE_COVER_PINS_OUT;
  return vmodeG & VMODE_COVER_PINS_OUT;
}
