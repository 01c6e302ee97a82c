// Reading a placed design into the router: the library and circuit through
// the database builders with the router's hooks, the placement file, the
// net groups named by ":N" suffixes, the constraints with the guide hooks,
// the boundary filter of -F, the database finishing, the planes and the
// routing script.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "channel.h"
#include "constraints.h"
#include "def.h"
#include "input.h"
#include "pads.h"
#include "route.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ybuster.h"
#include "yfile.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

// Loads one design and leaves the globals the router works from: the 1-based instance and net
// arrays, the name and group tables, the core limits and the filter polygon. read_input drives the
// sequence: record sizes and hooks come before the two builds, and placement, name grouping and
// constraints follow because they look up what the builds made. Grouped pieces of a net share one
// name string, so free_nets has to count the holders before it lets a name go. filter_to_boundary
// shrinks the array counts but keeps the dropped entries behind them.
char *filter_boun_stringG = nullptr;
YPOLYGON *boundary_filterG = nullptr;


namespace {

// Coordinates closer than this count as equal, so rounding in the doubles does not decide a
// comparison.
constexpr double kTol = 0.00001;
// A power of two is exact in a double. It is both the "inf" word of the boundary filter and the
// starting value of the core limits.
constexpr double kInf = 8796093022208.0;  // 2^43
// Carries a plain integer in a hash table's pointer slot. The result points at nothing and must
// not be dereferenced.
void *word(int i) { return reinterpret_cast<void *>(static_cast<intptr_t>(i)); }

// ---- database hooks

int center_model_version(void *version, void *) {
  Ystructure_center_version(static_cast<YMODEL *>(version), nullptr);
  return 0;
}

// A rectangle is degenerate when it is absent or when either side is shorter than kTol. Among
// polygons only those of four points are tested, and they are degenerate when all x or all y
// agree: (0,0) (5,0) (9,0) (2,0) lies on one line.
bool zero_extent(const YKEEPOUT *k) {
  if (!(k->flags & YKEEPOUT_POLYGON))
    return !k->rect || std::fabs(k->rect->x1 - k->rect->x2) < kTol || std::fabs(k->rect->y1 - k->rect->y2) < kTol;
  const YBOUN *p = k->poly;
  if (!p || p->count != 4) return false;
  bool xs = true, ys = true;
  for (int i = 2; i <= 4; i++) {
    xs = xs && std::fabs(p->x[i] - p->x[i - 1]) < kTol;
    ys = ys && std::fabs(p->y[i] - p->y[i - 1]) < kTol;
  }
  return xs || ys;
}

int check_keepouts(void *v, void *k) {
  auto *version = static_cast<YMODEL *>(v);
  auto *keepout = static_cast<YKEEPOUT *>(k);
  if (!version || !keepout) return 0;
  RouterTech *t = router_tech();
  // The range test comes first because the layer number indexes the layer tables below.
  if (keepout->layer < 1 || keepout->layer > t->nlayers) {
    Ystructure_free_keepout(version, keepout);
    return 0;
  }
  if (vmodeG & VMODE_IGNORE_NONROUTING) {
    int index = t->layer_index[keepout->layer];
    // With three routing layers, index 5 survives only if its type has bit 0x20, and an index
    // below 1 is dropped.
    if (index < 1 || (index > t->nrouting && !(t->layer_type[index] & 0x20))) {
      Ystructure_free_keepout(version, keepout);
      return 0;
    }
  }
  if (zero_extent(keepout)) {
    Ymessage_print2(YMSG_ERROR, "check_keepouts", "Keepout on line:%d incorrectly specified.\n", Zaze_line());
    Ystructure_free_keepout(version, keepout);
  }
  return 0;
}

int init_pin(void *version_word, void *pin_word) {
  auto *version = static_cast<YMODEL *>(version_word);
  auto *pin = static_cast<YMPIN *>(pin_word);
  if (Ystructure_abortG || !pin) return 0;
  // Only neighbouring points are compared, not the last with the first. A repeated point is
  // reported and stays in the port.
  for (YPORT *p = pin->ports; p; p = p->next)
    for (int i = 2; i <= p->numpts; i++)
      if (std::fabs(p->x[i] - p->x[i - 1]) < kTol && std::fabs(p->y[i] - p->y[i - 1]) < kTol) {
        // Two buffers are needed because both texts are in use in the same message call.
        char bx[64], by[64];
        Ymessage_print2(YMSG_ERROR, "init_pin", "Redundant point (%s,%s) for port:%s pin:%s model:%s\n",
                        Yscale_out_string(bx, p->x[i], 0), Yscale_out_string(by, p->y[i], 0), p->name ? p->name : "",
                        pin->name, version && version->name ? version->name : "");
      }
  return 0;
}

// The antenna size of a port, which the database keeps no field for.
int store_port_antenna(void *, void *record_word) {
  auto *record = static_cast<YPORT_ANTENNA *>(record_word);
  if (record && record->port) rport(record->port)->antenna = record->value;
  return 0;
}

// ---- net groups

// The number after a name's last ':' (0 when none, or not a number).
int group_suffix(const char *name, const char **colon) {
  // "d:3" gives 3, while "d:" and "d:3x" give 0 with the colon still set, and "d" gives 0 with a
  // null colon. Callers must therefore look at both results.
  const char *c = strrchr(name, ':');
  *colon = c;
  if (!c || !c[1]) return 0;
  char *end;
  long v = strtol(c + 1, &end, 10);
  return *end ? 0 : static_cast<int>(v);
}

void cut_name(YNET *net, const char *colon) {
  // The hash table still knows the net by its old spelling, so rebuild_net_tables has to follow,
  // as it does at the end of group_net_names.
  char *base = Ystrnclone(net->name, colon - net->name);
  net->name = base;
}

void rebuild_net_tables() {
  if (net_hash_tableG) Yhash_free(net_hash_tableG);
  net_hash_tableG = Yhash_init(numnetsG + 1);
  // Pieces of one net have equal names once the suffixes are cut, so the table must accept
  // repeated keys before the first insert.
  net_hash_tableG->flags &= ~YHASH_UNIQUE;
  for (int i = 1; i <= numnetsG; i++) Yhash_insert(net_hash_tableG, netarrayG[i]->name, word(i));
  fill_net_group_table();
}

// A piece that does not continue a run keeps its suffix as its group.
void lone_piece(RouterNet *net) {
  // A piece with this flag already got its group and name from the run it belongs to.
  if (net->rflags & NET_SHARED_NAME) return;
  const char *colon;
  int n = group_suffix(net->name, &colon);
  if (!colon) return;
  // The name is cut only for a number of at least 1, so "a:b" keeps its full text and gets group
  // 0.
  net->group = n;
  if (n >= 1) cut_name(net, colon);
}

// ---- placement

bool core_type(int type) { return type <= 0x40 || type == YMODEL_HARDCELL || type == YMODEL_SOFTCELL; }

}  // namespace

YSTRUCTURE_FUNCS *router_build_hooks() {
  // Static storage keeps the returned address valid after the call, and the slots not set below
  // stay null.
  static YSTRUCTURE_FUNCS hooks{};
  hooks.func[YHOOK_VERSION_END] = center_model_version;
  hooks.func[YHOOK_KEEPOUT_END] = check_keepouts;
  hooks.func[YHOOK_PIN_END] = init_pin;
  hooks.func[YHOOK_PORT_ANTENNA] = store_port_antenna;
  return &hooks;
}

// Tells whether two nets are pieces of one. "d:1" and "d:2" match on the text before the last
// colon, and a bare "d" matches "d:1" only as the first argument, which is how a sorted list
// presents them. Names without colons match when they are equal and both nets already have a group
// of at least 1.
int same_net_group(int a, int b) {
  if (a < 1 || a > numnetsG || b < 1 || b > numnetsG) return 0;
  const char *na = netarrayG[a]->name, *nb = netarrayG[b]->name;
  const char *ca = strrchr(na, ':'), *cb = strrchr(nb, ':');
  if (ca && cb) return ca - na == cb - nb && strncmp(na, nb, ca - na) == 0;
  if (cb) return static_cast<size_t>(cb - nb) == strlen(na) && strncmp(na, nb, cb - nb) == 0;
  if (ca) return 0;
  return rnet(a)->group >= 1 && rnet(b)->group >= 1 && strcmp(na, nb) == 0;
}

void fill_net_group_table() {
  if (net_group_tableG) Yhash_free(net_group_tableG);
  net_group_tableG = Yhash_init_integer(4);
  // Many nets can have the same group number, 0 included, so repeated keys are allowed here too.
  net_group_tableG->flags &= ~YHASH_UNIQUE;
  for (int i = 1; i <= numnetsG; i++) Yhash_insert(net_group_tableG, word(rnet(i)->group), netarrayG[i]);
}

void free_nets(const std::set<int> &nets) {
  // The bound is taken at entry, because freeing works on the old numbering until the nets are
  // indexed again below.
  const int count = numnetsG;
  // The key is the pointer, not the letters: group_net_names gives the pieces of a run the same
  // string, and this counts its holders. If three pieces share one name and all are freed, the
  // count goes 2, 1, 0 and only the last still has its name when it is freed.
  std::map<const char *, int> holders;  // name text -> nets carrying it
  for (int n = 1; n <= count; n++)
    if (netarrayG[n]) holders[netarrayG[n]->name]++;
  bool freed = false;
  for (int n : nets) {
    if (n < 1 || n > count || !netarrayG[n]) continue;
    YNET *net = netarrayG[n];
    // A name text still carried by another piece stays with it.
    if (--holders[net->name] > 0) {
      // The table entry is removed while the name can still be read, and clearing the pointer
      // keeps the shared text out of the free below.
      Yhash_deleteItem(net_hash_tableG, net->name, word(n));
      net->name = nullptr;
    }
    Ystructure_free_net(n, 1);
    freed = true;
  }
  if (!freed) return;
  Ystructure_index_nets(count, 1);
  // The group table stores net pointers, so it is refilled once some of them are gone.
  fill_net_group_table();
}

void group_net_names() {
  int suffixed = 0;
  // Counting stops early because the test below only asks for two.
  for (int i = 1; i <= numnetsG && suffixed < 4; i++) {
    const char *colon;
    if (group_suffix(netarrayG[i]->name, &colon) >= 1) suffixed++;
  }
  // With fewer than two numbered names nothing is grouped, not even a bare "d" beside a single
  // "d:1".
  if (suffixed < 2) return;
  std::vector<int> order(numnetsG);
  for (int i = 0; i < numnetsG; i++) order[i] = i + 1;
  // Sorting brings the pieces of a net together with the bare name first, and the stable sort
  // keeps equal names in net order.
  std::stable_sort(order.begin(), order.end(),
                   [](int a, int b) { return strcmp(netarrayG[a]->name, netarrayG[b]->name) < 0; });
  bool in_run = false, last_in_run = false;
  for (size_t k = 1; k < order.size(); k++) {
    RouterNet *prev = rnet(order[k - 1]), *cur = rnet(order[k]);
    if (same_net_group(order[k - 1], order[k])) {
      const char *colon;
      // The first match of a run also settles the piece before it. For "d:1", "d:2", "d:5" the
      // first pair cuts the first name to "d", and the next comparison is "d" with "d:5", which
      // matches as a bare name against a suffixed one.
      if (!in_run) {
        prev->group = group_suffix(prev->name, &colon);
        if (colon) cut_name(prev, colon);
        in_run = true;
      }
      cur->group = group_suffix(cur->name, &colon);
      // The pointer itself is shared, not a copy, and free_nets relies on that. The flag below
      // marks the borrower.
      cur->name = prev->name;
      cur->rflags |= NET_SHARED_NAME;
      last_in_run = k + 1 == order.size();
    } else {
      lone_piece(prev);
      in_run = false;
    }
  }
  // The loop settles only the earlier net of a pair that does not match, so the last net needs its
  // own call unless it ended inside a run.
  if (!last_in_run) lone_piece(rnet(order.back()));
  rebuild_net_tables();
}

void read_placement(const char *file) {
  FILE *fp = Yfile_open(file, "Zr", 0);
  if (!fp) return;
  char line[1024];
  int number = 0;
  while (fgets(line, sizeof line, fp)) {
    number++;
    int n = 0;
    char *words[16];
    Ystrparser2(line, " \t\n", words, &n, 16);
    if (n == 0) continue;
    // A line holds the instance, optionally its model and version, and then six numbers, which
    // makes seven, eight or nine words.
    if (n < 7 || n > 9) {
      Ymessage_print2(YMSG_ERROR, "read_placement", "Syntax error on line:%d\n", number);
      continue;
    }
    YINST *inst = Ystructure_inst_find(words[0]);
    if (n >= 8) {
      YMODEL *model = Ystructure_model_find(words[1]);
      if (!model) {
        // A model name starting with FHEXCEPT is skipped without a message. Either way the
        // instance keeps the place it had.
        if (strncmp(words[1], "FHEXCEPT", 8) != 0)
          Ymessage_print2(YMSG_ERROR, "read_placment", "model:%s not in model infomration.\n", words[1]);
        continue;
      }
      if (model->type == YMODEL_SWITCHBOX) rmodeG |= RMODE_SWITCHBOX;
    }
    if (!inst) continue;
    if (n == 9) Ystructure_version_cons(words[0], words[2]);
    // Counting from the end makes one set of indexes serve all three line forms: the box starts at
    // word 1 of seven and at word 3 of nine.
    double llx = Yscale_in(atof(words[n - 6])), lly = Yscale_in(atof(words[n - 5]));
    double urx = Yscale_in(atof(words[n - 4])), ury = Yscale_in(atof(words[n - 3]));
    // The centre is cut toward zero to a whole unit, so edges 0 and 5 give 2 and edges -5 and 0
    // give -2.
    inst->x = std::trunc((llx + urx) / 2);
    inst->y = std::trunc((lly + ury) / 2);
    inst->orient = static_cast<unsigned char>(atoi(words[n - 2]));
    inst->row = atoi(words[n - 1]);
    int type = inst->model ? base_model_type(inst->model) : 0;
    if (!core_type(type)) continue;
    // The limits are min x, max x, min y, max y. read_input starts them inverted, so the first
    // core cell sets all four.
    SAcoreG[0] = std::min(SAcoreG[0], llx);
    SAcoreG[1] = std::max(SAcoreG[1], urx);
    // The test is strict, so the first cell at the lowest edge stays the bottom row's sample. A
    // hard or soft cell can lower the limit without becoming that sample.
    if (lly < SAcoreG[2]) {
      SAcoreG[2] = lly;
      if (type <= 0x40) bot_row_instG = inst;
    }
    if (ury > SAcoreG[3]) {
      SAcoreG[3] = ury;
      if (type <= 0x40) {
        top_row_instG = inst;
        // The cut line is the lower edge of the row cell that last raised the top limit.
        cut_lineG = lly;
      }
    }
  }
  fclose(fp);
  Ymessage_print2(YMSG_PLAIN, "read_placement", "%s read.\n", file);
}

void build_boundary_filter() {
  if (!filter_boun_stringG) return;
  std::string copy = filter_boun_stringG;
  // Words need a separator between them, so a text of seven characters holds at most four, and
  // this gives room for six.
  std::vector<char *> words(copy.size() / 2 + 3);
  int n = 0;
  Ystrparser2(copy.data(), " {}\t\n", words.data(), &n, static_cast<long>(words.size()));
  if (n < 4) {
    Ymessage_print(YMSG_ERROR, "build_boundary_filter", "Wrong number of arguments to the filter string.\n");
    return;
  }
  // The two infinity words bypass the unit scaling that ordinary numbers go through.
  auto value = [](const char *w) {
    if (strcmp(w, "inf") == 0) return kInf;
    if (strcmp(w, "-inf") == 0) return -kInf;
    return Yscale_in(atof(w));
  };
  int points = (n + 1) / 2;
  // Four or five words are two opposite corners in any order, and a fifth is ignored. "9 9 0 0"
  // becomes the box from 0,0 to 9,9.
  if (n / 2 == 2) {
    YRECT r{value(words[0]), value(words[1]), value(words[2]), value(words[3])};
    YRECT ordered{std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
    boundary_filterG = Ypolygon_rect(&ordered);
    return;
  }
  YPOLYGON *poly = Ypolygon_init(points);
  // An unpaired last word adds no point.
  for (int i = 0; i + 1 < n; i += 2) Ypolygon_addpt(poly, value(words[i]), value(words[i + 1]));
  boundary_filterG = poly;
}

void filter_to_boundary() {
  // boundary_filterG must be set before this runs. Entries that are null, not real instances or
  // without a model are dropped untested.
  std::vector<YINST *> kept, dropped;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    bool inside = false;
    if (inst && real_instance(inst) && inst->model) {
      YRECT box;
      Ystructure_inst_boundary(inst, &box.x1, &box.y1, &box.x2, &box.y2);
      YPOLYGON *p = Ypolygon_rect(&box);
      inside = Ypolygon_intersects(p, boundary_filterG, 0) != 0;
      Ypolygon_free(p);
    }
    (inside ? kept : dropped).push_back(inst);
  }
  if (dropped.empty()) return;
  YHASH *marked = Yhash_init_pointer(static_cast<long>(kept.size()) + 1);
  for (YINST *inst : kept) Yhash_insert(marked, inst, inst);
  int k = 0;
  for (YINST *inst : kept) instarrayG[++k] = inst;
  // Dropped instances move behind the kept ones rather than out of the array: with two of five
  // dropped, the kept ones fill 1 to 3, the others 4 and 5, and the count becomes 3.
  for (YINST *inst : dropped) instarrayG[++k] = inst;
  numinstsG = static_cast<int>(kept.size());
  std::vector<YNET *> nets_kept, nets_dropped;
  for (int i = 1; i <= numnetsG; i++) {
    YNET *net = netarrayG[i];
    // A net with this flag stays even without a pin on a kept instance; otherwise one such pin is
    // enough.
    bool keep = (net->flags & 0x400) != 0;
    for (YGPIN *g = net->pins; g && !keep; g = g->netnext) keep = Yhash_find(marked, g->inst) != nullptr;
    (keep ? nets_kept : nets_dropped).push_back(net);
  }
  k = 0;
  for (YNET *net : nets_kept) netarrayG[++k] = net;
  for (YNET *net : nets_dropped) netarrayG[++k] = net;
  numnetsG = static_cast<int>(nets_kept.size());
  for (YNET *net : nets_kept) {
    // Walking by the address of the link lets the first pin be unlinked like the rest. After a
    // removal the link already leads to the next pin, so it does not advance.
    YGPIN **link = &net->pins;
    int count = 0;
    while (*link) {
      if (Yhash_find(marked, (*link)->inst)) {
        count++;
        link = &(*link)->netnext;
      } else {
        *link = (*link)->netnext;
      }
    }
    rnet(net)->npins = count;
  }
  Yhash_free(marked);
}

void rebuild_database() {
  RouterTech *t = router_tech();
  // Both planes of a layer are emptied before the refill, so no shape of the former state remains
  // beside the new ones.
  for (int i = 1; i <= t->nlayers; i++) {
    Ytile_empty(rtilesG[i]);
    Ytile_empty(wiresG[i]);
  }
  fill_routing_planes(nullptr);
}

char *read_input(const char *design, Tcl_Interp *interp) {
  // The sizes must be known before the builders allocate a record, since the router's fields sit
  // in those records.
  router_record_sizes();
  draw_instG = add_inst_to_database;
  redraw_instG = update_cell_info;
  SAcoreG[0] = kInf, SAcoreG[1] = -kInf, SAcoreG[2] = kInf, SAcoreG[3] = -kInf;
  numpadsG = 0;
  numinstsG = 0;
  std::string lib = std::string(design) + ".lib", ckt = std::string(design) + ".ckt";
  std::string pl1 = std::string(design) + ".pl1";
  Ystructure_port_1port(1);
  Yscale_error_check(0);
  YSTRUCTURE_FUNCS *hooks = router_build_hooks();
  if (Ystructure_build(lib.c_str(), nullptr, hooks)) Yprogram_exit(1);
  Ymessage_print(YMSG_PLAIN, nullptr, "no syntax errors in physical description.\n");
  Ystructure_merge_cover_models();
  if (Ystructure_build(nullptr, ckt.c_str(), hooks)) Yprogram_exit(1);
  Ymessage_print(YMSG_PLAIN, nullptr, "no syntax errors in netlist description.\n");
  read_placement(pl1.c_str());
  // Grouping precedes the constraints, which therefore meet the cut names.
  group_net_names();
  // The state is static so that the address given to the hooks outlives this call, and it is reset
  // so that a second design starts clean.
  static GrState state;
  state = GrState{};
  install_guide_hooks(&state);
  build_boundary_filter();
  // The prerouting copy is written under a name of this process's own and
  // renamed into place: the master and the slaves of a parallel run read the
  // same constraints in one folder, and none may truncate or delete the copy
  // another is writing or reading back.
  std::string precon = std::string(design) + ".precon", con = std::string(design) + ".con";
  std::string own_precon = precon + "." + std::to_string(getpid());
  FILE *pre = Yfile_open(own_precon.c_str(), "w", YFILE_REPORT);
  Yrouting_defer_routing(1);
  ICreadcons(con.c_str(), 3, static_cast<unsigned>(-1), pre, 0x1000000);
  if (pre) {
    // Closing first writes out the buffered text before the file is renamed.
    fclose(pre);
    if (ICreadcons_present(0x1000000, -1)) {
      if (rename(own_precon.c_str(), precon.c_str()) != 0) {
        Ymessage_syserr(0, "read_input", "Problem renaming the prerouting file");
        Yfile_delete(own_precon.c_str());
      }
    } else {
      Yfile_delete(own_precon.c_str());
      // An earlier run's copy must not be read back as this design's prerouting.
      if (unlink(precon.c_str()) != 0 && errno != ENOENT)
        Ymessage_syserr(0, "read_input", "Problem deleting file");
    }
  }
  cleanup_build(&state);
  initialize_tile_database();
  build_routing_database(interp);
  alloc_target_arrays();
  if (!script_fileG) return nullptr;
  FILE *fp = Yfile_open(script_fileG, "r", 0);
  if (!fp) {
    // Only the base name is tried in the parent folder, so "scripts/run.tcl" becomes "../run.tcl".
    // script_fileG takes the new name because the size is looked up by it.
    const char *base = Ystr_basename(script_fileG);
    if (base && *base) {
      std::string up = std::string("../") + base;
      if ((fp = Yfile_open(up.c_str(), "r", 0))) script_fileG = Ystrclone(up.c_str());
    }
    // A script that cannot be read leaves the built-in one to run.
    if (!fp) {
      Ymessage_print2(YMSG_ERROR, "read_input", "Trouble reading script file:%s\n", script_fileG);
      return nullptr;
    }
  }
  long size = Yfile_size(script_fileG);
  if (size < 0) size = 0;
  auto *buffer = static_cast<char *>(Ymalloc_malloc(size + 1));
  long got = static_cast<long>(fread(buffer, 1, static_cast<size_t>(size), fp));
  fclose(fp);
  // A short read returns null rather than half a script.
  if (got < size) {
    Ymessage_print2(YMSG_ERROR, "read_input", "Trouble reading script file:%s\n", script_fileG);
    Ymalloc_free(buffer);
    return nullptr;
  }
  buffer[size] = 0;
  return buffer;
}
