// The checks after the last parameter line, the conversions into internal
// units, the track pitches of the technology and the "Options specified:"
// echo of every setting in force.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "fhunlap.h"
#include "model.h"
#include "params.h"
#include "rules.h"
#include "groute.h"
#include "sapad.h"
#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yposition.h"
#include "yprogram.h"
#include "yrandom.h"
#include "yrow.h"
#include "yscale.h"
#include "ystring.h"
#include "ytechno.h"
#include "ytrans.h"

// Filled by read_radius_factor in the order of the lines, and emptied again by echo_radius when
// two pin ranges conflict.
std::vector<RadiusFactor> radius_factorsG;
// A value of 0 or less means not set; process_readpar then derives one from the layer pitches.
double via_costG;
// Sized to the routing layers plus one, so that slot 0 stays unused. process_readpar first marks
// the keepout layer and, with over-the-cell routing off, then marks every layer.
std::vector<int> cell_blocked_layersG;

namespace {

// The compact_ports request after its layer words and pitch counts have been resolved. An empty
// mode stands for plain "on" and is echoed that way.
struct CompactPorts {
  bool enabled;
  std::string mode;
  double values[2];
  std::vector<int> layers;  // routing indices flagged
};
// Written by make_compact_ports and read by echo_options, so the echo shows the resolved values
// and not the words of the parameter file.
CompactPorts compact_portsG;

// The overload is chosen by the argument's type, but the format is passed on unchecked. It must
// therefore hold one conversion of the same type: %s, %d or a floating one.
void line(const char *format, const char *value) { Ymessage_print2(YMSG_PLAIN, nullptr, format, value); }
void line(const char *format, int value) { Ymessage_print2(YMSG_PLAIN, nullptr, format, value); }
void line(const char *format, double value) { Ymessage_print2(YMSG_PLAIN, nullptr, format, value); }
// Callers pass masked mode words. The conversion to bool turns any non-zero result into on,
// including the negative value that the sign bit gives.
void flag(const char *format, bool on) { line(format, on ? "on" : "off"); }
void plain(const char *text) { Ymessage_print(YMSG_PLAIN, nullptr, text); }

// The routing layers' pitches: the mean of the horizontal and of the
// vertical layers (a layer of no direction counts in both).
void track_pitches() {
  // Pitches are cut to whole units before summing, and the division cuts again: horizontal pitches
  // of 10 and 13 give 23 / 2 = 11.
  int hsum = 0, vsum = 0, hn = 0, vn = 0;
  for (int id = 1; id <= Yreadpar_numlayers(); id++) {
    if (!(Yreadpar_id2type(id) & YLAYER_ROUTING)) continue;
    int pitch = static_cast<int>(Yreadpar_pitch(Yreadpar_id2layer(id)));
    int dir = Yreadpar_idlayer_direction(id);
    if (dir != YDIR_VERTICAL) hsum += pitch, hn++;
    if (dir != YDIR_HORIZONTAL) vsum += pitch, vn++;
  }
  // A computed pitch is at least 1, so 0 can only mean that no layer of that direction was found.
  // process_readpar relies on this when it tests for 0.
  if (vn) vertical_track_pitchG = std::max(vsum / vn, 1);
  if (hn) horizontal_track_pitchG = std::max(hsum / hn, 1);
  // The general track pitch follows the horizontal layers, and without any it keeps its earlier
  // value.
  if (hn) track_pitchG = horizontal_track_pitchG;
}

// Takes a 1-based routing index. Returns 0 without a technology or for an index out of range, and
// callers use that 0 to choose a fallback.
double layer_pitch(int index) {
  if (!techG || index < 1 || index > techG->num_routing) return 0;
  return techG->pitch[index];
}

// Turns the words stored by read_compact_ports into routing indices and lengths. It needs the
// technology, so it runs from process_readpar and not while the lines are being read.
void make_compact_ports() {
  ReadparRecord &p = *parG;
  if (!(p.given & PAR_COMPACT_PORTS)) return;
  CompactPorts &c = compact_portsG;
  c.enabled = true;
  c.mode = p.compact_mode;
  int last = 0;
  for (const std::string &word : p.compact_layers) {
    int id = Yreadpar_layer2id(word.c_str());
    // A word is tried as a layer name first. The layer id is then mapped to a routing index, where
    // 0 means that the layer has none.
    int index = id > 0 && techG ? techG->index_of_layer[id] : 0;
    int n = 0;
    // Only a word that gave no routing layer by name is read as a number, and that number is a
    // routing index, not a layer id.
    if (!index && !word.empty() && std::sscanf(word.c_str(), "%d", &n) == 1) index = n;
    if (!techG || index < 1 || index > techG->num_routing) {
      Ymessage_print2(YMSG_ERROR, "readpar", "layer:%s is out of bounds #layers:%d\n", word.c_str(),
                      techG ? techG->num_routing : 0);
      continue;
    }
    c.layers.push_back(index);
    // Remembers the last accepted layer, whose pitch scales the values below. Rejected words do
    // not change it.
    last = index;
  }
  for (int i = 0; i < 2; i++) {
    // Negative values become 0. A value given in pitches is multiplied by the pitch of the last
    // accepted layer, or of routing layer 1 if there is none: 2 pitches of 150 give 300.
    double v = std::max(p.compact_values[i], 0.0);
    if (p.compact_in_pitches[i]) v *= layer_pitch(last) > 0 ? layer_pitch(last) : layer_pitch(1);
    c.values[i] = v;
  }
  // The router's copy: the layers as a selection by layer id.
  static COMPACT_PORTS ports;
  // The object is static because cportsG keeps its address after the return. Layer ids are stored
  // 3 slots up, so layer 2 sits in slot 5, and the 4 extra slots leave room for the highest id, at
  // num_layers + 3.
  ports = {c.mode, std::vector<char>(static_cast<size_t>((techG ? techG->num_layers : 0) + 4), 0), c.values[0],
           c.values[1]};
  // techG needs no test here, since a layer gets into the list only when a technology exists.
  for (int index : c.layers) ports.layers[static_cast<size_t>(techG->layer_of_index[index] + 3)] = 1;
  cportsG = &ports;
}

// Layer words can be resolved only once the technology is known. An unknown word is reported and
// skipped, and the run goes on.
void resolve_layers() {
  ReadparRecord &p = *parG;
  for (const std::string &word : p.pin_layer_words) {
    if (int id = layer_of_word(word.c_str())) {
      add_pin_layer(id);
    } else {
      Ymessage_print2(YMSG_ERROR, "readparam", "pin layer is unknown or out of bounds: %s\n", word.c_str());
    }
  }
  for (OTCLAYER &e : otc_feed_layersG) {
    // A negative layer marks an entry still known by name only; the others are already resolved.
    // An entry that fails below keeps its negative layer.
    if (e.layer >= 0) continue;
    int id = layer_of_word(e.name.c_str());
    if (id > 0) {
      e.layer = id;
      e.name = Yreadpar_id2layer(id);
      e.disabled = 0;
    } else {
      Ymessage_print2(YMSG_ERROR, "readparam", "over_the_cell_feed_layer is unknown or out of bounds: %s\n",
                      e.name.c_str());
    }
  }
}

// Does nothing unless a pitch was given for at least one axis, so an offset alone has no effect.
// The axis without a pitch is passed on as 0.
void install_grid() {
  ReadparRecord &p = *parG;
  if (!(p.given & (PAR_XGRID | PAR_YGRID))) return;
  double xg = p.given & PAR_XGRID ? Yscale_in(p.grid[0]) : 0, xo = p.given & PAR_XOFFSET ? Yscale_in(p.offset[0]) : 0;
  double yg = p.given & PAR_YGRID ? Yscale_in(p.grid[1]) : 0, yo = p.given & PAR_YOFFSET ? Yscale_in(p.offset[1]) : 0;
  // The same converted numbers go to the general grid, the overlap removal and the pad code.
  // Change them together, or cells and pads will follow different grids.
  _Ygrid_setx(&Ygrid0G, xg, xo);
  _Ygrid_sety(&Ygrid0G, yg, yo);
  FHunlap_gengrid_init(xg, xo, yg, yo, p.given & PAR_GRIDTO ? p.alignment : 0);
  SApad_grid_init(xg, xo, yg, yo);
}

// More than an echo: a pitch below 1 is raised to 1 and stored in Ygrid0G, so the call also
// settles the grid in use.
void echo_grid() {
  ReadparRecord &p = *parG;
  if (!(p.given & (PAR_XGRID | PAR_YGRID))) {
    plain("xgrid                      : 1 (no grid)\n");
    plain("ygrid                      : 1 (no grid)\n");
    return;
  }
  double g[2] = {Ygrid0G.xpitch, Ygrid0G.ypitch};
  static const char *const kZero[] = {"Xgrid is zero.  Defaulting to 1.\n", "Ygrid is zero.  Defaulting to 1.\n"};
  for (int i = 0; i < 2; i++)
    if (g[i] < 1) {
      Ymessage_print(YMSG_WARNING, "readpar", kZero[i]);
      g[i] = 1;
    }
  // Both pitches are written back even if unchanged; the offsets are passed through as they were.
  _Ygrid_setx(&Ygrid0G, g[0], Ygrid0G.xoffset);
  _Ygrid_sety(&Ygrid0G, g[1], Ygrid0G.yoffset);
  line("xgrid                      : %s\n", user_units(g[0]).c_str());
  line("xoffset                    : %s\n", user_units(Ygrid0G.xoffset).c_str());
  line("ygrid                      : %s\n", user_units(g[1]).c_str());
  line("yoffset                    : %s\n", user_units(Ygrid0G.yoffset).c_str());
  // The combined line runs x pitch, x offset, y pitch, y offset.
  std::string all = user_units(g[0]) + " " + user_units(Ygrid0G.xoffset) + " " + user_units(g[1]) + " " + user_units(Ygrid0G.yoffset);
  line("grid                       : %s\n", all.c_str());
  static const char *const kTo[] = {"center\n", "lowerleft\n", "foreign_origin\n"};
  // The alignment is used directly as an index and must be 0, 1 or 2. The line break is part of
  // the table's words.
  line("gridto                     : %s", kTo[p.alignment]);
}

// Ranges of pin counts must not overlap; otherwise every factor is dropped.
void echo_radius() {
  auto &r = radius_factorsG;
  // Each pair is compared once, with both ends of a range included. Ranges 1-10 and 10-20 conflict
  // because they share 10; 1-9 and 10-20 do not.
  for (size_t i = 0; i < r.size(); i++)
    for (size_t j = i + 1; j < r.size(); j++)
      if (r[i].low <= r[j].high && r[j].low <= r[i].high) {
        Ymessage_print(YMSG_ERROR, "display_radius", "Inconsistent radius parameters. \n");
        Ymessage_print2(YMSG_ERROR, nullptr, "\tradius_factor :%1.3f numpins %d %d\n", r[i].factor, r[i].low,
                        r[i].high);
        Ymessage_print(YMSG_ERROR, nullptr, "\t\tconflicts with\n");
        Ymessage_print2(YMSG_ERROR, nullptr, "\tradius_factor :%1.3f numpins %d %d\n", r[j].factor, r[j].low,
                        r[j].high);
        Ymessage_print(YMSG_ERROR, nullptr, "The pin boundaries must not overlap.\n");
        Ymessage_print(YMSG_ERROR, nullptr, "Radius processing ignored.\n\n");
        // Must come after the messages, which still read both entries. The break leaves the inner
        // loop, and the outer one stops by itself because the size is now 0.
        r.clear();
        break;
      }
  if (r.empty()) return plain("radius_factor           : default\n");
  for (const RadiusFactor &f : r) {
    // 1 to 600 is the range read_radius_factor fills in when the line names none, so it is printed
    // without pin counts.
    if (f.low == 1 && f.high == 600)
      line("radius_factor           : %1.3f\n", f.factor);
    else
      Ymessage_print2(YMSG_PLAIN, nullptr, "radius_factor           : %1.3f numpins %d %d\n", f.factor, f.low, f.high);
  }
}

}  // namespace

// Takes either the factor alone or the factor, one word that is not checked, and two pin counts.
// For example, "radius_factor 0.5 numpins 2 10" stores 0.5 for 2 to 10 pins. A line with an error
// is reported and stores nothing.
void read_radius_factor(char **w, int count, int line_number) {
  double f = 0;
  int low = 1, high = 600;
  if (count != 2 && count != 5) return par_value_error("radius_factor", line_number);
  if (std::sscanf(w[1], "%lf", &f) != 1 || f < 0 || f > 1) return par_value_error("invalid radius factor", line_number);
  if (count == 5) {
    if (std::sscanf(w[3], "%d", &low) != 1 || low < 1 || low > 600)
      return par_value_error("invalid lower bound for number of pins for radius factor", line_number);
    if (std::sscanf(w[4], "%d", &high) != 1 || high < 1 || high > 600)
      return par_value_error("invalid upper bound for number of pins for radius factor", line_number);
    if (low > high) return par_value_error("lower bound exceeds upper bound for radius factor", line_number);
  }
  // Overlap with earlier lines is not tested here, because echo_radius compares all ranges once
  // the whole file has been read.
  radius_factorsG.push_back({f, low, high});
}

// Only records the request in parG; layer names and pitches are worked out later by
// make_compact_ports. In "compact_ports on 2t 0.5 m1", the first value is 2 pitches, the second a
// plain 0.5, and m1 is a layer.
void read_compact_ports(char **w, int count, int line_number) {
  ReadparRecord &p = *parG;
  if (count == 2 && !std::strcmp(w[1], "autodetect")) {
    p.given |= PAR_COMPACT_PORTS;
    p.compact_mode.clear();
    p.compact_values[0] = p.compact_values[1] = 0;
    return;
  }
  if (count < 3) return par_value_error("compact_ports", line_number);
  if (!std::strcmp(w[1], "off")) return;
  if (count < 4) return par_value_error("compact_ports", line_number);
  p.given |= PAR_COMPACT_PORTS;
  // The word "on" is stored as an empty mode, the same as for autodetect; any other word is kept
  // as the mode's name.
  p.compact_mode = std::strcmp(w[1], "on") ? w[1] : "";
  for (int i = 0; i < 2; i++) {
    char *end = nullptr;
    p.compact_values[i] = std::strtod(w[i + 2], &end);
    // strtod leaves end at the first character after the number, and a t right there marks a count
    // of pitches. A word with no number gives 0.
    p.compact_in_pitches[i] = end && *end == 't';
  }
  for (int i = 4; i < count; i++) p.compact_layers.push_back(w[i]);
}

// The order matters: technology first, then pitches, defaults and conversions to internal units,
// then the echo, then the settings that depend on the finished values. Fatal errors end the
// program through Yprogram_exit, so the return value is always 0.
int process_readpar() {
  ReadparRecord &p = *parG;
  if (p.error) {
    Ymessage_print(YMSG_ERROR, "readpar", "Errors found in the .par file.  Must exit\n\n");
    Yprogram_exit(1);
  }
  if (!p.lines_read) {
    Ymessage_print(YMSG_ERROR, "process_readpar", "No parameter files found. Must exit\n\n");
    Yprogram_exit(1);
  }
  // Has to precede everything below that reads layers, pitches or techG.
  ICtechno_init(220, (umodeG & 0x1000000) != 0);
  track_pitches();
  // A negative count means that the parameter file gave none; all horizontal layers are then used.
  if (output_density_hlayersG < 0 && techG) output_density_hlayersG = techG->num_horizontal;
  make_compact_ports();
  if (p.given & PAR_DENSITY_PITCH) output_density_pitchG = Yscale_in(p.density_pitch);
  if (vertical_wire_weightG < 0) {
    Ymessage_print(YMSG_WARNING, "readpar", "vertical_wire_weight was NOT found in the .par file\n");
    Ymessage_print(YMSG_WARNING, nullptr, "Assuming 1.0\n");
    vertical_wire_weightG = 1.0;
  }
  // The next few lines settle options that exclude or imply each other. They come before the echo
  // so that it shows what is really in force.
  if (umodeG & UMODE_FLOORPLAN) umodeG &= ~UMODE_DETAIL_ROUTE;
  if (incrementalG) rmodeG &= ~RMODE_IGNORE_FEEDS;
  rmodeG &= ~RMODE_MAZE_ROUTE;
  if (rmodeG & RMODE_GATE_ARRAY) {
    Ymessage_print(YMSG_PLAIN, "process_readpar", "Gate array mode enables fixed width option.\n");
    rmodeG |= RMODE_FIXED_WIDTH;
  }
  // The low four bits hold the overlap mode. In this mode rigid spacers are switched off, and
  // pre-equalizing is switched on unless the file has its own setting for it.
  if ((FHunlap_modeG & 0xf) == 8) {
    Ymessage_print(YMSG_PLAIN, "process_readpar", "Rigid spacers will not be added due to allow_space overlap mode.\n");
    rmodeG &= ~0x10;
    if (!(p.given & PAR_PRE_EQUALIZE)) umodeG |= 0x4000000;
  }
  // A seed from the command line wins over the file's; 0 counts as not given.
  if (randomSeedG == 0) randomSeedG = p.seed;
  Yset_random_seed(static_cast<unsigned>(randomSeedG));
  // Both directions are reported before the program ends, so one run shows every missing pitch.
  if (!vertical_track_pitchG || !horizontal_track_pitchG) {
    if (!vertical_track_pitchG) {
      Ymessage_print(YMSG_ERROR, "readpar", "Vertical track pitch could not be calculated from design rules\n");
      Ymessage_print(YMSG_ERROR, nullptr, "Check the design rules in parameter file\n\n");
    }
    if (!horizontal_track_pitchG) {
      Ymessage_print(YMSG_ERROR, "readpar", "Horizontal track pitch could not be calculated from design rules\n");
      Ymessage_print(YMSG_ERROR, nullptr, "Check the design rules in parameter file\n\n");
    }
    Yprogram_exit(1);
  }
  // The default is a track pitch, already in internal units. Values from the file are converted
  // separately below, so that neither kind is scaled twice or left unscaled.
  if (!(p.given & PAR_CORE_TO_PAD))
    for (double &s : SAcore_to_padspaceG) s = track_pitchG < 1 ? 0 : track_pitchG;
  // Vertical tracks lie side by side along x, so their pitch is the default x spacing; horizontal
  // tracks give the y spacing.
  if (default_xspaceG < 0) default_xspaceG = vertical_track_pitchG;
  if (default_yspaceG < 0) default_yspaceG = horizontal_track_pitchG;
  install_grid();
  if (drc_spacingG > 0) drc_spacingG = Yscale_in(drc_spacingG);
  if (p.given & PAR_CORE_TO_PAD)
    for (double &s : SAcore_to_padspaceG) s = Yscale_in(s);
  cell_blocked_layersG.assign(techG ? techG->num_routing + 1 : 1, 0);
  if (!p.keepout_layer.empty()) {
    const char *name = p.keepout_layer.c_str();
    int id = Yreadpar_layer2id(name);
    // A word that is no layer name is read as a number, here a layer id and not a routing index.
    // If that fails too, -1 leads to the message below.
    if (id <= 0 && std::sscanf(name, "%d", &id) != 1) id = -1;
    if (id < 0 || id > Yreadpar_numlayers())
      Ymessage_print2(YMSG_ERROR, "instance_keepout_layer", "layer: %s out of bounds\n", name);
    else if (techG && id > 0 && techG->index_of_layer[id] > 0)
      cell_blocked_layersG[techG->index_of_layer[id]] = 1;
  }
  resolve_layers();
  // The tolerance is either a number of pitches of routing layer 1 or a length in user units.
  if (p.alignment_tolerance > 0)
    Yposition_tolerance(p.alignment_in_pitches ? p.alignment_tolerance * layer_pitch(1)
                                               : Yscale_in(p.alignment_tolerance));
  // Looks for a script only if none was named. The name is cloned because the global pointer must
  // outlive the local string.
  if (!script_fileG && (umodeG & UMODE_AUTODETECT_SCRIPT)) {
    std::string gdo = std::string(cktNameG) + ".gdo";
    if (YfileExists(gdo.c_str())) {
      script_fileG = Ystrclone(gdo.c_str());
      script_autodetectedG = 1;
    }
  }
  // Without a choice in the file, gate arrays get the best_fit algorithm and other designs the
  // ordered one.
  if (!(p.given & PAR_OVERLAP_ALGORITHM))
    FHunlap_modeG = rmodeG & RMODE_GATE_ARRAY ? (FHunlap_modeG & ~0x200) : (FHunlap_modeG | 0x200);
  // Must run while parG still exists and before the minimum pad spacing is converted, because the
  // echo does that conversion itself.
  echo_options();
  // Not asking for global routing is no error: the settings have been echoed and the program ends
  // with status 0.
  if (!global_route_requested()) {
    Ymessage_print(YMSG_PLAIN, "readpar", "Global routing has not been requested\n");
    Yprogram_exit(0);
  }
  SAmin_pad_spacingG = Yscale_in(SAmin_pad_spacingG);
  FHunlap_modeG |= 0x2;
  // A spacing rule needs the spacer and allow_space modes, which this
  // version does not run: the run ends as failed, not as done.
  if (drc_spacingG > 0) {
    Ymessage_print(YMSG_ERROR, "readpar", "You must use a spacer cell in left justification mode.\n");
    Ymessage_print(YMSG_ERROR, nullptr,
                   "You need to use allow_space unlap mode if you use a space requirement at this time.\n");
    Yprogram_exit(1);
  }
  // The derived cost is seven times the widest routing pitch and at least 1: pitches of 100, 120
  // and 200 give 1400. Without a technology it is 1.
  if (via_costG <= 0) {
    double widest = 0;
    for (int i = 1; techG && i <= techG->num_routing; i++) widest = std::max(widest, techG->pitch[i]);
    via_costG = std::max(7 * widest, 1.0);
  }
  // With over-the-cell routing off, no routing layer may cross the cells, whichever keepout layer
  // was named.
  if (!(rmodeG & RMODE_OVER_THE_CELL))
    for (size_t i = 1; i < cell_blocked_layersG.size(); i++) cell_blocked_layersG[i] = 1;
  if (umodeG & 0x20) {
    std::string dfeeds = std::string(cktNameG) + ".dfeeds";
    if (YfileExists(dfeeds.c_str())) Yfile_delete(dfeeds.c_str());
  }
  // From here on the parameter record is gone. echo_options and the line readers above go through
  // parG and must not be called again.
  delete parG;
  parG = nullptr;
  return 0;
}

// Prints one line per setting, but also changes some: it fills in the default for area_passesG,
// and echo_grid and echo_radius adjust their data.
void echo_options() {
  ReadparRecord &p = *parG;
  // The mode words are copied once, so all lines show the same state.
  const int r = rmodeG, u = umodeG, v = vmodeG;
  plain("Options specified:\n");
  flag("add_rigid_spacers       : %s\n", r & 0x10);
  line("alignment_tolerance     : %s\n", user_units(Yposition_tolerance(-1)).c_str());
  flag("allow_long_rows         : %s\n", r & static_cast<int>(0x80000000u));
  flag("allow_pad_overlap       : %s\n", SApad_modeG & 0x20);
  flag("allow_row_overlap       : %s\n", v & 0x8);
  flag("allow_wired_or_cycles   : %s\n", u & 0x40000000);
  // A negative count means not given. The default of 3 is stored here and not just printed, so
  // leaving out the echo would leave the count negative.
  if (area_passesG < 0) {
    area_passesG = 3;
    line("area_opt_passes         : %d (default)\n", area_passesG);
  } else {
    line("area_opt_passes         : %d\n", area_passesG);
  }
  flag("autodetect_script       : %s\n", u & UMODE_AUTODETECT_SCRIPT);
  line("background              : %s\n", p.black_background ? "black" : "white");
  flag("cells_may_abut          : %s\n", u & 0x10000000);
  flag("check_pin_access        : %s\n", r & 0x800000);
  // A positive number picks that iteration. 0 and negative values select a rule instead: min_area
  // and min_peak.
  if (user_chosen_iterationG > 0)
    line("chosen_iteration        : %d\n", user_chosen_iterationG);
  else
    line("chosen_iteration        : %s\n", user_chosen_iterationG == 0 ? "min_area" : "min_peak");
  flag("compaction              : %s\n", r & 0x40000);
  if (compact_portsG.enabled) {
    char b[128];
    std::snprintf(b, sizeof b, " %4.2f %4.2f", compact_portsG.values[0], compact_portsG.values[1]);
    std::string mode = compact_portsG.mode.empty() ? std::string("on") : compact_portsG.mode;
    std::string text = "compact_ports           : " + mode + b;
    for (int index : compact_portsG.layers) text += std::string(" ") + Yreadpar_id2layer(techG->layer_of_index[index]);
    line("%s\n", text.c_str());
  } else {
    plain("compact_ports           : off\n");
  }
  line("compact_port_algorithm  : %d\n", cport_algorithmG);
  const double *c = SAcore_to_padspaceG;
  // The spaces are printed in the order 0, 2, 1, 3, which is not the order of the array.
  std::string pads = user_units(c[0]) + " " + user_units(c[2]) + " " + user_units(c[1]) + " " + user_units(c[3]);
  line("core_to_padspace        : %s\n", pads.c_str());
  // This bit switches the feature off, so it is negated for the echo. distribute_feeds, end_around
  // and io_end_around work the same way.
  flag("corner_pads             : %s\n", !(SApad_modeG & 0x40));
  flag("cover_cell_transparent  : %s\n", u & 0x8000);
  flag("debug_otc_feeds         : %s\n", u & 0x20);
  line("default_block_xspace    : %s\n", user_units(default_xspaceG).c_str());
  line("default_block_yspace    : %s\n", user_units(default_yspaceG).c_str());
  line("design_style            : %s\n", r & RMODE_GATE_ARRAY ? "gate_array" : "stdcell");
  flag("detail_route            : %s\n", u & UMODE_DETAIL_ROUTE);
  line("detail_route_script     : %s\n", detail_do_fileG ? detail_do_fileG : "none");
  flag("distribute_feeds        : %s\n", !(u & 0x20000));
  flag("do_global_route         : %s\n", global_route_requested());
  if (drc_spacingG > 0)
    line("drc_adjust_placement    : %s\n", user_units(drc_spacingG).c_str());
  else if (drc_spacerG)
    line("drc_adjust_placement    : %s\n", drc_spacerG);
  else
    plain("drc_adjust_placement    : off\n");
  Ymessage_print2(YMSG_PLAIN, nullptr, "eco_constraint_xfactor  : %.2f %s\n", eco_constraint_xfactorG,
                  v & 0x2 ? "absolute" : "relative");
  flag("eco_placement           : %s\n", v & 0x1);
  flag("end_around              : %s\n", !(r & 0x400000));
  line("equalize_rows           : %s\n", !(u & 0x100) ? "off" : u & 0x10000 ? "class" : "on");
  // The temporary strings live until the call ends, so their c_str() pointers stay valid while the
  // line is printed.
  line("equalize_tolerance      : %s\n", equalize_toleranceG < 0 ? std::string("default").c_str()
                                                                  : user_units(equalize_toleranceG).c_str());
  flag("exec_detail_router      : %s\n", u & 0x8);
  if (except_threshG < 0)
    plain("except_threshold        : default\n");
  else
    line("except_threshold        : %4.3f\n", static_cast<double>(except_threshG));
  flag("exit_on_failure         : %s\n", u & 0x1000);
  flag("fast                    : %s\n", r & 0x100);
  line("feed_search             : %d\n", feed_searchG);
  flag("feed_spacer_equivalent  : %s\n", u & UMODE_FEED_SPACER);
  flag("fix_side_pin_access     : %s\n", u & static_cast<int>(0x80000000u));
  flag("fixed_width             : %s\n", r & RMODE_FIXED_WIDTH);
  flag("generate_switchboxes    : %s\n", u & UMODE_GENERATE_SWITCHBOXES);
  flag("graphics                : %s\n", dographicsG);
  flag("gr_placement_improve    : %s\n", gr_place_improveG);
  echo_grid();
  flag("incremental_routing     : %s\n", incrementalG);
  flag("io_end_around           : %s\n", !no_io_end_aroundG);
  line("iterations              : %d\n", routing_loopG);
  flag("maze_route              : %s\n", r & RMODE_MAZE_ROUTE);
  if (SAmin_pad_spacingG < 0)
    plain("minimum_pad_space       : calculated\n");
  else
    line("minimum_pad_space       : %s\n", user_units(Yscale_in(SAmin_pad_spacingG)).c_str());
  flag("minimize_memory         : %s\n", u & 0x200);
  flag("minimize_vertical_cons  : %s\n", min_vertical_consG);
  flag("modify_placement        : %s\n", r & 0x20000);
  flag("modify_prerouting       : %s\n", modify_preroutingG);
  flag("move_io_to_channel      : %s\n", move_ios_to_channelG);
  flag("one_pad_connect         : %s\n", r & 0x10000);
  flag("optimize_side_pads      : %s\n", optimize_side_padsG);
  flag("otc_block_adjacent      : %s\n", u & 0x2000000);
  flag("otc_feed                : %s\n", r & RMODE_OTC_FEED);
  flag("otc_grid_feeds          : %s\n", u & 0x2000);
  flag("otc_max_blockage        : %s\n", v & 0x10);
  flag("otc_river_route         : %s\n", r & 0x100000);
  if (otc_thresholdG < 0)
    plain("otc_threshold           : default\n");
  else
    line("otc_threshold           : %4.2f\n", otc_thresholdG);
  flag("otc_vertical_constraints: %s\n", r & 0x400);
  flag("output_at_density       : %s\n", r & 0x8000000);
  line("output_at_density_pitch : %s\n", p.given & PAR_DENSITY_PITCH ? user_units(output_density_pitchG).c_str()
                                                                        : std::string("track_pitch").c_str());
  line("output_horizontal_layers: %d\n", output_density_hlayersG);
  flag("output_pinfile          : %s\n", r & 0x4000000);
  flag("output_regions          : %s\n", r & 0x10000000);
  line("overlap_algorithm       : %s\n", FHunlap_modeG & 0x200 ? "ordered" : "best_fit");
  line("overlap_mode            : %s\n", FHunlap_mode());
  flag("overlapping_cells       : %s\n", u & 0x80000);
  flag("over_the_cell           : %s\n", r & RMODE_OVER_THE_CELL);
  line("over_the_cell_capacity  : %d\n", otc_capacityG);
  if (!otc_feed_layersG.empty()) {
    std::string text = "over_the_cell_feed_layer:";
    for (const OTCLAYER &e : otc_feed_layersG) text += " " + e.name;
    line("%s\n", text.c_str());
  } else {
    plain("over_the_cell_feed_layer: default\n");
  }
  static const char *const kPadSpacing[] = {"none", "uniform", "variable", "abut", "exact", "relative",
                                            "adjust_side_pads"};
  // The value is an index into the table, so it is checked first; outside 0 to 6 no line is
  // printed.
  if (SApadspacingG >= 0 && SApadspacingG <= 6) line("padspacing              : %s\n", kPadSpacing[SApadspacingG]);
  flag("pads_from_placement     : %s\n", u & 0x2);
  if (num_pin_layersG) {
    std::string text = "pin_layers              :";
    // pin_layersG is 1-based and holds layer ids, which are turned back into names.
    for (int i = 1; i <= num_pin_layersG; i++) text += std::string(" ") + Yreadpar_id2layer(pin_layersG[i]);
    line("%s\n", text.c_str());
  } else {
    plain("pin_layers              : default\n");
  }
  flag("port warnings           : %s\n", r & 0x20000000);
  line("pre_equalize_rows       : %s\n", !(u & 0x4000000) ? "off" : u & 0x8000000 ? "left" : "uniform");
  flag("process_model_pins      : %s\n", r & RMODE_PROCESS_MODEL_PINS);
  echo_radius();
  Ymessage_print2(YMSG_PLAIN, nullptr, "random_seed             : %u\n", static_cast<unsigned>(randomSeedG));
  flag("read_prerouting         : %s\n", u & 0x40000);
  flag("reassign_iterations     : %s\n", reassign_feedsG);
  line("reassign_limit          : %d\n", reassign_limitG);
  flag("remove_ports            : %s\n", u & 0x400);
  flag("require_vias            : %s\n", u & 0x1000000);
  flag("route_only              : %s\n", u & 0x400000);
  // Stored as a fraction and shown in percent: 0.15 prints as 15.000.
  line("row_blockage_percent    : %4.3f\n", FHunlap_row_blockageG * 100);
  line("row_definition          : %s\n", u & 0x20000000 ? "adaptive" : "fixed");
  line("scale                   : %-4.2f\n", Yscale_get() / Yscale_modifier(-1));
  flag("shared_boundary_opt     : %s\n", FHunlap_modeG & 0x80);
  // The format has no line break of its own; it comes with the second string in both cases.
  Ymessage_print2(YMSG_PLAIN, nullptr, "script                  : %s%s", script_fileG ? script_fileG : "default",
                  script_autodetectedG ? " (auto detected)\n" : "\n");
  line("spacer                  : %s\n", spacer_nameG ? spacer_nameG : "default");
  flag("steiner_points          : %s\n", add_steiner_pointsG);
  line("strategy                : %s\n", strategyG ? "min_total" : "min_peak");
  flag("strip_feeds             : %s\n", r & 0x2000000);
  if (track_pitchG < 0)
    plain("track_pitch             : unspecified\n");
  else
    line("track_pitch             : %d\n", track_pitchG);
  line("vertical_cons_feed_sep  : %d\n", vcons_feed_sepG);
  if (vertical_wire_weightG < 0)
    plain("vertical_wire_weight    : not specified\n");
  else
    line("vertical_wire_weight    : %4.3f\n", vertical_wire_weightG);
}

// The text is built in a local buffer and copied into the returned string before the buffer goes
// away. Callers may therefore join several results in one expression.
std::string user_units(double x) {
  char b[64];
  return Yscale_out_string(b, x, 0);
}
