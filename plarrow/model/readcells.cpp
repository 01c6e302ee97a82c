// The design input: the library, the circuit and the constraints read
// through the database core, the hooks that give every version and
// instance the global router's fields, and the clean-up that prepares pins,
// ports, feeds and the counts of the design.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "params.h"
#include "fhunlap.h"
#include "model.h"
#include "constraints.h"
#include "ycons.h"
#include "yfile.h"
#include "ymessage.h"
#include "yprogram.h"
#include "yrbtree.h"
#include "yrow.h"
#include "groute.h"
#include "timing.h"

std::unordered_map<const YMODEL *, PMODEL> pmodelsG;
// Ports are marked by address and their records stay unchanged, so a mark can be taken back, as
// freeway_optimize_port does.
std::unordered_set<const YPORT *> ignored_portsG;
namespace {

// Each instance's position in instarrayG, by open addressing on the
// record's address: renewed whole for a million instances at a time, so
// no node per entry.
std::vector<std::pair<const YINST *, int>> inst_slotsG;

// Gives the slot that holds inst, or the empty slot where it would go. The mask needs a table size
// that is a power of two, and the search ends because instnum_update keeps at least half of the
// slots empty. The table must not be empty, since size() - 1 would wrap around.
size_t inst_slot(const YINST *inst) {
  const size_t mask = inst_slotsG.size() - 1;
  size_t i = (reinterpret_cast<uintptr_t>(inst) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
  while (inst_slotsG[i].first && inst_slotsG[i].first != inst) i = (i + 1) & mask;
  return i;
}

}  // namespace

// 0 means not found: an unknown instance ends at an empty slot, whose position is 0, while
// instarrayG counts from 1.
int inst_index(const YINST *inst) {
  if (inst_slotsG.empty()) return 0;
  return inst_slotsG[inst_slot(inst)].second;
}
int nummacrosG, numpinsG, num_signal_pinsG, implicit_feed_countG;
double total_cell_lengthG;
int fdWidthG;
// Grows by at most one per model pin, in count_pin_ports. The clean-up rejects a design in which
// it stays below 2.
int ports_on_pin_layersG;

namespace {

constexpr double kInt32Max = 2147483647.0, kInt32Min = -2147483648.0;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The value must fit an int.
int round_away(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

// Tiles and box follow the version's geometry when it is centred.
void shift_tiles(YMODEL *version, double x, double y) {
  // For a version from 0 to 10 the shift is 5 and the tile becomes -5 to 5. Width and height are
  // left alone, as a move does not change them.
  PMODEL &m = pmodel(version);
  for (CELLTILE &t : m.tiles) {
    t.left = static_cast<int>(t.left - x), t.right = static_cast<int>(t.right - x);
    t.bottom = static_cast<int>(t.bottom - y), t.top = static_cast<int>(t.top - y);
  }
  m.box[0] = static_cast<int>(m.box[0] - x), m.box[1] = static_cast<int>(m.box[1] - x);
  m.box[2] = static_cast<int>(m.box[2] - y), m.box[3] = static_cast<int>(m.box[3] - y);
}

// The centre is taken before the database core moves the geometry, because afterwards the shift
// that the stored tiles need could no longer be read from the bounds.
int version_end(void *a, void *) {
  auto *version = static_cast<YMODEL *>(a);
  double l, b, r, t;
  Ystructure_model_bound(version, &l, &b, &r, &t);
  double cx = (l + r) / 2, cy = (b + t) / 2;
  if (cx == 0 && cy == 0) return 0;
  Ystructure_center_version(version, nullptr);
  if (!Ystructure_abortG) shift_tiles(version, cx, cy);
  return 0;
}

int boundary_end(void *a, void *) {
  init_tile(static_cast<YMODEL *>(a));
  return 0;
}

// Sums the rounded widths from init_tile, for base types up to 64, the range whose members
// init_instance counts as standard cells.
int inst_end(void *a, void *) {
  auto *inst = static_cast<YINST *>(a);
  inst->flags2 |= 0x40;
  if (inst->model && base_type(inst->model) <= 64) total_cell_lengthG += pmodel(inst->model).width;
  return 0;
}

// Serves instances that arrive after the clean-up. Those already initialised are passed over by
// their flag, and the position table is rebuilt to cover the new ones.
int instance_input_end(void *, void *) {
  for (int i = 1; i <= numinstsG; i++) init_instance(instarrayG[i]);
  instnum_update();
  return 0;
}

// Outlives readcells because cleanup_readcells sets one more hook in it after the build.
YSTRUCTURE_FUNCS hooksG{};

// The search directories of the library, circuit and constraints files.
struct SearchDir {
  const char *name;
  bool enabled;
};
// The order is the priority, since find_input stops at the first enabled directory that has the
// file.
SearchDir search_dirsG[] = {{"output", true}, {"place/output", true}, {"floorplan/output", true}};

// Floorplan mode skips place/output. Otherwise an existing place/output shuts out
// floorplan/output, and without it all three stay on. The flags are set first because they persist
// between calls.
void set_search_dirs() {
  for (SearchDir &d : search_dirsG) d.enabled = true;
  if (umodeG & UMODE_FLOORPLAN)
    search_dirsG[1].enabled = false;
  else if (YdirectoryExists("place/output"))
    search_dirsG[2].enabled = false;
}

// The form of a file that exists: the plain name, else the name with the
// suffix of its compressed form.
std::string existing_form(const std::string &path) {
  for (const char *suffix : {"", ".gz", ".Z"})
    if (YfileExists((path + suffix).c_str())) return path + suffix;
  return path;
}

// The first enabled directory's <dir>/<file> (compressed too when asked),
// linked into groute/output as the file is found, so that a compressed
// input is not linked under a name that does not exist; otherwise
// <design><suffix>.
std::string find_input(const char *file, const char *suffix, bool compressed, bool *found) {
  for (const SearchDir &d : search_dirsG) {
    if (!d.enabled) continue;
    std::string path = std::string(d.name) + "/" + file;
    if (compressed ? Yfile_Z_exists(path.c_str()) : YfileExists(path.c_str())) {
      IClink_output("groute/output", existing_form(path).c_str(), 2);
      *found = true;
      // This is the name without a compression suffix, even if just the .gz form exists; the link
      // above uses the real one.
      return path;
    }
  }
  *found = false;
  // Not checked for existence, so the caller or the reader has to deal with a missing file.
  return std::string(cktNameG) + suffix;
}

// The model pin's ports: the first usable one decides whether the pin
// counts on a pin layer; false when none is usable.
bool count_pin_ports(const YMODEL *version, const YMPIN *pin) {
  for (const YPORT *port = pin->ports; port; port = port->next) {
    if (!port_usable(port)) continue;
    // Base types above 64 may also count with a port on any routing layer.
    if (is_pin_layer(port->layer) || (base_type(version) > 64 && is_routing_layer(port->layer)))
      ports_on_pin_layersG++;
    return true;
  }
  return false;
}

// Step 8 of the clean-up for one version; false when a pin lacks ports.
bool prepare_version(YMODEL *version) {
  // The reference stays good while other versions get records, since an unordered_map does not
  // move its elements when it grows.
  PMODEL &m = pmodel(version);
  m.signal_pins = m.pins = 0;
  // Comes first because it may change a port's primary layer, which process_model_pins then tests.
  process_primary_ports(version);
  if (rmodeG & RMODE_PROCESS_MODEL_PINS) process_model_pins(version, 1);
  bool all = true;
  for (YMPIN *pin = version->pins; pin; pin = pin->next) {
    m.pins++;
    if (pin->type < 5) m.signal_pins++;
    // Has to precede the count, as it can replace the ports that the pin uses.
    if (pin->type & YPIN_FREEWAY) freeway_optimize_port(version, pin);
    if (count_pin_ports(version, pin)) continue;
    Ymessage_print2(YMSG_ERROR, "cleanup_readcells", "Model pin:%s of model:%s does not have any valid ports.\n",
                    pin->name, version->name);
    // The loop goes on, so one run reports every pin of the version that lacks ports.
    all = false;
  }
  return all;
}

// A pin whose low type bits say feed must have exactly two usable ports. The first one that
// differs ends the program.
void check_feed_pins(YMODEL *feed) {
  for (const YMPIN *pin = feed->pins; pin; pin = pin->next) {
    if ((pin->type & 0xf) != YPIN_FEED) continue;
    int n = 0;
    for (const YPORT *port = pin->ports; port; port = port->next)
      if (port_usable(port)) n++;
    if (n == 2) continue;
    Ymessage_print2(YMSG_ERROR, "cleanup_readcells", "Feedthru model pin:%s of model:%s\ndoes not have the ",
                    pin->name, feed->name);
    Ymessage_print2(YMSG_ERROR, nullptr, "proper number of ports (2).  It has %d.\n", n);
    Ymessage_print2(YMSG_ERROR, nullptr, "This is fatal. Please edit feedthru cell:%s in library.\n", feed->name);
    Yprogram_exit(1);
  }
}

void fatal_summary() {
  Ymessage_print(YMSG_ERROR, "cleanup_readcells", "\n\nFATAL errors exist in input\n");
  Ymessage_print(YMSG_ERROR, nullptr, "You are not running graphics.\n");
  Ymessage_print(YMSG_ERROR, nullptr, "Turn on graphics to see the problem!\n");
  Yprogram_exit(1);
}

// The order of the steps carries the design counts: versions are prepared first, which sets their
// pin numbers, then init_instance adds these up per instance, and the implicit feeds come from the
// totals. Errors in pins set Ystructure_abortG and let the later checks run; a missing feed cell
// ends the program on the spot.
void cleanup_readcells() {
  if (Ystructure_abortG) Yprogram_exit(1);
  process_reserved_layers();
  otc_init();
  pinotc_init();
  add_prerouting_pins();
  if (rmodeG & RMODE_OVER_THE_CELL) Ystructure_check_ports(0);
  // Marks the models that have instances, so that the loop below can leave the rest of the library
  // unprepared.
  for (int i = 1; i <= numinstsG; i++) pmodel(instarrayG[i]->model).used = 1;
  instnum_update();
  if (!otc_feed_layersG.empty()) otc_freedom();
  bool pins_ok = true;
  for (auto *model = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); model;
       model = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0))) {
    // Feed models are prepared even without an instance, because the row steps below check a feed
    // cell's ports.
    if (!pmodel(model).used && model->type != YMODEL_FEED) continue;
    // The &= does not cut evaluation short, so every version is prepared and reported even after
    // one has failed.
    for (int v = 0; v < model->numversions; v++) pins_ok &= prepare_version(Ystructure_version(model, v));
  }
  if (!pins_ok) {
    Ymessage_print(YMSG_ERROR, "cleanup_readcells", "One or more pins do not have have valid ports.\n");
    Ymessage_print(YMSG_ERROR, nullptr, "Please verify that these ports have a least one\n");
    Ymessage_print(YMSG_ERROR, nullptr, "geometry on a routing layer.\n");
    Ystructure_abortG = 1;
  }
  if (ports_on_pin_layersG < 2) {
    Ymessage_indent(0);
    Ymessage_print3(YMSG_ERROR, "cleanup_readcells",
                    "No port was found to exist on the designated pin layer.  Please verify that the the pin layer "
                    "is properly specified in the parameter file.  It is either specified directly with the use of "
                    "the pin_layers option or indirectly from the over_the_cell_feed_layer option. Please check "
                    "both of these options to make sure they are properly set.\n");
    Ystructure_abortG = 1;
  }
  add_exceptions();
  // Must follow prepare_version, which fills the pin counts that are added here. The flag set by
  // init_instance rules out a second, corrected count.
  for (int i = 1; i <= numinstsG; i++) init_instance(instarrayG[i]);
  if (numRowsG > 0) {
    YMODEL *feed = find_feed(1);
    if (!feed) {
      Ymessage_print(YMSG_ERROR, "cleanup_readcells", "Couldn't find a feed cell in design.\n");
      Ymessage_print(YMSG_ERROR, nullptr, "This is fatal.  Please add feedcell to library.\n");
      Yprogram_exit(1);
    }
    check_feed_pins(feed);
    fdWidthG = pmodel(feed).width;
    find_row_feeds();
    find_row_spacers();
  }
  // 1000 pins of which 940 are signal pins leave 60.
  implicit_feed_countG = numpinsG - num_signal_pinsG;
  for (int i = 1; i <= numnetsG; i++) {
    netarrayG[i]->index = i;
    // A global net is not routed.
    if (netarrayG[i]->flags & (0x80 << 3)) netarrayG[i]->flags |= 0x2 << 3;
  }
  // Leaves here rather than at the first error, so that the messages of all the checks above come
  // out together.
  if (Ystructure_abortG) fatal_summary();
  instnum_update();
  if (umodeG & UMODE_FEED_SPACER) feed_spacer_equivalences();
  init_timing_engine();
  // Set last on purpose: a call before the versions were prepared would add pin counts that are
  // not there yet and mark the instances as done.
  hooksG.func[YHOOK_INSTANCE_END] = instance_input_end;
}

}  // namespace

// Looking up a version for the first time creates its record, so the call does not fail, but the
// record has no tiles until init_tile has run.
PMODEL &pmodel(const YMODEL *version) { return pmodelsG[version]; }

void initialize_parser() {
  numstdG = nummacrosG = numpinsG = num_signal_pinsG = implicit_feed_countG = 0;
  numnetsG = numinstsG = 0;
  total_cell_lengthG = 0;
  rmodeG &= ~0x80;
  zsa_enable();
}

// Starts with one tile that covers the whole bounding box. Clearing first makes a repeated call
// replace the tile instead of adding another.
void init_tile(YMODEL *version) {
  PMODEL &m = pmodel(version);
  m.tiles.clear();
  double l, b, r, t;
  Ystructure_model_bound(version, &l, &b, &r, &t);
  if (!(l <= r && b <= t)) l = b = kInt32Max, r = t = kInt32Min;
  m.tiles.push_back({static_cast<int>(l), static_cast<int>(r), static_cast<int>(b), static_cast<int>(t)});
  // The size is rounded from the exact bounds, whereas the edges are cut to integers: 0.4 to 10.2
  // gives a width of 10 and edges 0 and 10.
  m.width = round_away(r - l);
  m.height = round_away(t - b);
  m.box[0] = static_cast<int>(l), m.box[1] = static_cast<int>(r);
  m.box[2] = static_cast<int>(b), m.box[3] = static_cast<int>(t);
}

// The flag makes repeated calls harmless, which the clean-up and instance_input_end rely on when
// they run over the whole array. A base type in neither list raises no cell count, yet its pins
// still enter the totals.
void init_instance(YINST *inst) {
  if (inst->flags & INST_INITIALISED) return;
  const PMODEL &m = pmodel(inst->model);
  switch (base_type(inst->model)) {
    case 2: case 4: case 8: case 16: case 32: case 64: numstdG++; break;
    case 128: case 256: case 0x1000: nummacrosG++; break;
    default: break;
  }
  numpinsG += m.pins;
  num_signal_pinsG += m.signal_pins;
  inst->flags |= INST_INITIALISED;
}

// Must run again whenever instarrayG changes, as inst_index reads the table and not the array. The
// size is the first power of two from 16 up that is at least twice the number of instances: 5 give
// 16, 100 give 256.
void instnum_update() {
  size_t size = 16;
  while (size < 2 * static_cast<size_t>(numinstsG)) size *= 2;
  inst_slotsG.assign(size, {nullptr, 0});
  for (int i = 1; i <= numinstsG; i++) inst_slotsG[inst_slot(instarrayG[i])] = {instarrayG[i], i};
}

// Library and circuit are read first, then the constraints from up to two files, and the clean-up
// runs last on the complete design. A failed read ends the program.
void readcells() {
  initialize_parser();
  if (Yfile_Z_exists("zorvex.lib2")) Ystructure_add_library("zorvex.lib2", 2);
  set_search_dirs();
  bool linked = false;
  std::string lib = find_input("zorvex.lib", ".lib", true, &linked);
  Ymessage_print2(YMSG_PLAIN, "parser", "Library file:%s...\n", lib.c_str());
  std::string ckt = find_input("zorvex.ckt", ".ckt", true, &linked);
  Ymessage_print2(YMSG_PLAIN, "parser", "Circuit file:%s...\n", ckt.c_str());
  // The hooks have to be in place before the build, which calls them while it reads.
  hooksG = YSTRUCTURE_FUNCS{};
  hooksG.func[YHOOK_VERSION_END] = version_end;
  hooksG.func[YHOOK_BOUNDARY_END] = boundary_end;
  hooksG.func[YHOOK_INST_END] = inst_end;
  plarrow_record_sizes();
  if (Ystructure_build(lib.c_str(), ckt.c_str(), &hooksG)) Yprogram_exit(1);
  Ymessage_print(YMSG_PLAIN, nullptr, "no syntax errors in physical description.\n");
  for (int i = 1; i <= numnetsG; i++) netarrayG[i]->index = i;
  if (!radius_factorsG.empty()) {
    get_max_pin(0);
    for (int i = 1; i <= numnetsG; i++) {
      PNET *net = pnet(i);
      // There is no early stop, so where ranges overlap the later factor wins: with 2 to 5 and 5
      // to 10, a net of 5 pins gets the second. A net outside all ranges keeps its radius.
      for (const RadiusFactor &f : radius_factorsG)
        if (net->numpins >= f.low && net->numpins <= f.high) net->radius = static_cast<float>(f.factor);
    }
  }
  SAtime_quiet_paths(1);
  // Selects what the design's own constraints file may still set. Bits are cleared below for the
  // kinds that zorvex.con has already supplied, so the second file does not override them.
  unsigned mask = ~0x4u;
  bool product = false;
  // Looked for in uncompressed form only, unlike the library and the circuit.
  std::string con = find_input("zorvex.con", ".con", false, &product);
  if (product) {
    if (ICreadcons(con.c_str(), 5, 0xfefffffbu, nullptr, 0)) {
      Ymessage_print(YMSG_ERROR, "main", "Syntax errors exist in zorvex.con file\n");
      Yprogram_exit(1);
    }
    if (ICreadcons_present(0x80000, -1)) mask &= ~0x80000u;
    if (ICreadcons_present(0x800, -1)) mask &= ~0x800u;
    if (numRowsG > 0) {
      Ymessage_print(YMSG_PLAIN, nullptr, "Row information found in zorvex.con file.\n");
      Ymessage_print(YMSG_PLAIN, nullptr, "All subsequent row definitions will be ignored.\n");
      mask &= ~0x2u;
    }
  }
  // The reader's own callbacks: prerouting goes into the routing store.
  ICreadcons_defaults(nullptr);
  std::string design_con = std::string(cktNameG) + ".con";
  // A design without this file is accepted; only a failed read is fatal.
  if (YfileExists(design_con.c_str()) && ICreadcons(design_con.c_str(), 7, mask, nullptr, 0)) {
    Ymessage_print(YMSG_ERROR, "main", "Syntax errors exist in the constraints file\n");
    Yprogram_exit(1);
  }
  if (FHunlap_modeG & 0x10) Ysites_build();
  // The standard cells are counted here: the instance counts are made only
  // by the clean-up, later.
  int standard = 0;
  for (int i = 1; i <= numinstsG; i++) standard += base_type(instarrayG[i]->model) <= 64;
  // A design of macros alone needs no rows, so the message depends on at least one standard cell.
  if (standard > 0 && numRowsG == 0) {
    Ymessage_print(YMSG_ERROR, "main", "No rows found in .con file.\n");
    Ymessage_print(YMSG_ERROR, "main", "If site information is present, make sure the\n");
    Ymessage_print(YMSG_ERROR, "main", "design style is set to 'gate_array_with_sites'.\n");
  }
  cleanup_readcells();
}
