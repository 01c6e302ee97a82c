// icstatistics: what the routing consists of (wire length, area and vias,
// for the design or one net), the memory of the pins and the tile planes,
// the utility library's resource report and the run's elapsed times.
#include <cstring>
#include <vector>

#include "driver.h"
#include "quaddle.h"
#include "timing.h"
#include "ymalloc.h"
#include "ystats.h"
#include "ystring.h"
#include "yscale.h"
#include "ysystem.h"
#include "yprogram.h"

namespace {

// Answers icstatistics by measuring the router's data when asked. For "get", select_net turns a
// word into a net, count_tiles walks the tile planes and adds each counted tile to the record its
// callback picks, and report turns the record into a Tcl list. Plain calls count anew each time;
// -persistent keeps one record per net in the STATSTATE, which lives as long as the command. The
// other words report pin and tile memory, resources and elapsed time.
constexpr const char *kRoutine = "icstatistics";
constexpr long kTileBytes = 36;  // the size of one tile as the memory report counts it

// The routing of a net or of the design: per routing layer its area and
// wire length, per via its count.
struct Counts {
  std::vector<double> area, length;  // 1..nrouting
  std::vector<long> vias;            // 1..nvias
  // Slot 0 stays unused so that layer and via numbers index directly. Every record must be sized
  // before it is filled or added, and this reads the technology, so one must be loaded.
  void size() {
    area.assign(router_tech()->nrouting + 1, 0.0);
    length.assign(router_tech()->nrouting + 1, 0.0);
    vias.assign(router_tech()->nvias + 1, 0);
  }
  void add(const Counts &other) {
    // One bound serves both vectors because size() gives them equal lengths; the other record must
    // come from the same technology.
    for (size_t i = 1; i < area.size(); i++) area[i] += other.area[i], length[i] += other.length[i];
    for (size_t i = 1; i < vias.size(); i++) vias[i] += other.vias[i];
  }
};

// One is made per registered command and deleted with it. The timer is borrowed from whoever
// registered the command and is not freed here.
struct STATSTATE {
  YTIMER *timer;
  std::vector<Counts> nets;  // 1..numnetsG while kept (get -persistent), else empty
};

// Whether a tile is counted: routing metal or a via that is no pin.
const TILEDATA *counted(const YTILE *tile) {
  auto *d = static_cast<const TILEDATA *>(tile->data);
  // Space tiles have null data and drop out here, together with pins.
  return d && !(d->flags & TD_PIN) && (d->flags & TD_ROUTING) ? d : nullptr;
}

// Walks every counted tile of the planes: `add(net, counts to fill)` picks
// the record of the tile's net (null: not counted), which gets the tile.
template <typename Pick>
void count_tiles(YTILEPLANE **planes, Pick pick) {
  RouterTech *t = router_tech();
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int layer = 1; layer <= t->nlayers; layer++) {
    YTILEPLANE *plane = planes ? planes[layer] : nullptr;
    bool routing = layer <= t->nrouting;
    // Layers up to nrouting are measured as wire; above them only cut layers are read, for their
    // vias.
    if (!plane || (!routing && !(t->layer_type[layer] & YLAYER_CUT))) continue;
    // Each call continues from the tile returned before, so the plane must not change during the
    // walk.
    for (YTILE *tile = _Ytile_enumerate(plane, &all, nullptr); tile; tile = _Ytile_enumerate(plane, &all, tile)) {
      const TILEDATA *d = counted(tile);
      if (!d) continue;
      Counts *c = pick(d->net);
      if (!c) continue;
      if (routing) {
        YRECT r;
        Ytile_rect(tile, &r);  // width and height do not depend on the plane's orientation
        double w = r.x2 - r.x1, h = r.y2 - r.y1;
        c->area[layer] += w * h;
        // A tile's longer side is its wire length: a tile of 10 by 2 adds 10 to the length and 20
        // to the area.
        c->length[layer] += w > h ? w : h;
      } else if (RouterVia *via = via_type(layer, d->flags, 1); via && via->index >= 1 && via->index <= t->nvias) {
        // Each cut tile whose via type has a valid index counts as one via.
        c->vias[via->index]++;
      }
    }
  }
}

// The net a word selects: its index, and the contracted net (mega index)
// when the word is a contracted name; 0 when the word names nothing.
struct Selection {
  int net = 0, mega = 0;
};

Selection select_net(const char *word) {
  Selection s;
  // A net's own name wins over a contracted one.
  if ((s.net = ICnet_index(word, -1)) > 0) return s;
  s.net = 0;
  // A contracted name: the mega net's name up to its last ":".
  size_t length = strlen(word);
  // The word "clk" matches a net named "clk:7", whose last colon is at offset 3, the length of the
  // word. The search stops at the first match that has a nonzero mega index.
  for (int n = 1; n <= numnetsG && !s.mega; n++) {
    const char *name = netarrayG[n]->name;
    const char *colon = name ? strrchr(name, ':') : nullptr;
    if (colon && static_cast<size_t>(colon - name) == length && strncmp(name, word, length) == 0)
      s.net = n, s.mega = rnet(n)->mega;
  }
  // As a last resort the word is read as a net number: "12" selects net 12. A word that does not
  // start with a number gives 0, which get takes as the whole design.
  if (!s.net) s.net = atoi(word);
  return s;
}

Tcl_Obj *pair(const char *key, Tcl_Obj *value) {
  Tcl_Obj *items[2] = {Tcl_NewStringObj(key, -1), value};
  return Tcl_NewListObj(2, items);
}

// The list starts with the two totals, then has one entry per named routing layer and one per via
// type. An unnamed layer gets no entry, but its length is still in the total.
void report(Tcl_Interp *interp, const Counts &c) {
  RouterTech *t = router_tech();
  Tcl_Obj *result = ICbase_result(interp);
  double length = 0;
  long vias = 0;
  for (int l = 1; l <= t->nrouting; l++) length += c.length[l];
  for (int v = 1; v <= t->nvias; v++) vias += c.vias[v];
  Tcl_ListObjAppendElement(interp, result, pair("total_wirelength", Tcl_NewCoordinateObj(length)));
  Tcl_ListObjAppendElement(interp, result, pair("total_vias", Tcl_NewLongObj(vias)));
  for (int l = 1; l <= t->nrouting; l++) {
    const char *name = router_layer_name(l);
    if (!name || !*name) continue;
    // Area is a product of two coordinates and so carries the scale twice; dividing once leaves a
    // single factor, as in a length.
    Tcl_Obj *items[6] = {Tcl_NewStringObj("layer", -1),       Tcl_NewStringObj(name, -1),
                         Tcl_NewStringObj("area", -1),        Tcl_NewCoordinateObj(c.area[l] / Yscale_get()),
                         Tcl_NewStringObj("wirelength", -1), Tcl_NewCoordinateObj(c.length[l])};
    Tcl_ListObjAppendElement(interp, result, Tcl_NewListObj(6, items));
  }
  for (int v = 1; v <= t->nvias; v++) {
    Tcl_Obj *items[4] = {Tcl_NewStringObj("via", -1), Tcl_NewStringObj(t->vias[v]->name, -1),
                         Tcl_NewStringObj("number", -1), Tcl_NewLongObj(c.vias[v])};
    Tcl_ListObjAppendElement(interp, result, Tcl_NewListObj(4, items));
  }
}

int get(STATSTATE *state, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  bool persistent = false;
  Selection chosen;
  // Options and net may come in any order, and the last net word wins.
  for (int i = 2; i < objc; i++) {
    const char *word = Tcl_GetString(objv[i]);
    if (strcmp(word, "-persistent") == 0) {
      persistent = true;
    } else if (strcmp(word, "-free") == 0) {
      // Swapping with an empty vector gives the memory back, which clear() need not do. The
      // command then goes on to report, and with -persistent it counts again at once.
      std::vector<Counts>().swap(state->nets);
    } else {
      chosen = select_net(word);
    }
  }
  // Without a technology there are no layers to size the records by, so the command succeeds
  // before router_tech() is used.
  if (!techG) return TCL_OK;
  YTILEPLANE **planes = verification_database(routerG);
  Counts total;
  total.size();
  if (!persistent) {
    count_tiles(planes, [&](int net) -> Counts * {
      if (!chosen.net) return &total;
      // A contracted name sums all nets that share the mega index. The range test comes first
      // because rnet must not be asked for a net outside 1 to numnetsG.
      if (chosen.mega) return net >= 1 && net <= numnetsG && rnet(net)->mega == chosen.mega ? &total : nullptr;
      return net == chosen.net ? &total : nullptr;
    });
    report(interp, total);
    return TCL_OK;
  }
  // Kept records are reused as they are, so routing changed since the first persistent call shows
  // only after -free.
  if (state->nets.empty()) {
    state->nets.resize(numnetsG + 1);
    for (Counts &c : state->nets) c.size();
    // The callback hands out pointers into the vector, which must therefore have its full size
    // before the walk. Tiles whose net is out of range are left out, though the plain design total
    // includes them.
    count_tiles(planes, [&](int net) { return net >= 1 && net <= numnetsG ? &state->nets[net] : nullptr; });
  }
  if (chosen.net >= 1 && chosen.net < static_cast<int>(state->nets.size())) {
    report(interp, state->nets[chosen.net]);
  } else {
    for (int n = 1; n < static_cast<int>(state->nets.size()); n++) total.add(state->nets[n]);
    report(interp, total);
  }
  return TCL_OK;
}

// The memory is computed, not measured: the pins on all nets' lists times the size of one
// RouterGpin.
int pins(Tcl_Interp *interp) {
  long count = 0;
  for (int n = 1; n <= numnetsG; n++)
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) count++;
  long size = sizeof(RouterGpin);
  Tcl_Obj *result = ICbase_result(interp);
  // The result is a flat list of keys and values. The shift by 20 rounds down to whole megabytes:
  // 10000 pins of 200 bytes are 2000000 bytes and print as 1M.
  for (Tcl_Obj *item : {Tcl_NewStringObj("number_pins", -1), Tcl_NewLongObj(count), Tcl_NewStringObj("sizeof", -1),
                        Tcl_NewLongObj(size), Tcl_NewStringObj("total_mem", -1), Tcl_NewLongObj(count * size),
                        Tcl_ObjPrintf("%ldM\n", (count * size) >> 20)})
    Tcl_ListObjAppendElement(interp, result, item);
  return TCL_OK;
}

int tilememory(Tcl_Interp *interp) {
  if (!techG || !rtilesG) return TCL_OK;
  Tcl_Obj *result = ICbase_result(interp);
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  long tiles = 0, whole = 0;
  for (int layer = 1; layer <= router_tech()->nlayers; layer++) {
    // Counted per layer; a layer without a plane still gets its line, with zeros.
    long solid = 0, space = 0, integral = 0;
    if (YTILEPLANE *plane = rtilesG[layer])
      for (YTILE *t = _Ytile_enumerate(plane, &all, nullptr); t; t = _Ytile_enumerate(plane, &all, t)) {
        (t->data ? solid : space)++;
        YRECT r;
        Ytile_rect(t, &r);
        int ignored;
        // Adds 1 only when both upper coordinates of the tile pass the integer test; the value it
        // writes is not used.
        integral += Yscale_integer(r.x2, &ignored) && Yscale_integer(r.y2, &ignored);
      }
    Tcl_ListObjAppendElement(interp, result,
                             Tcl_ObjPrintf("layer %d solid %ld space %ld solid_size %ldM space_size %ldM num_int:%ld\n",
                                           layer, solid, space, (solid * kTileBytes) >> 20,
                                           (space * kTileBytes) >> 20, integral));
    tiles += solid + space;
    whole += integral;
  }
  // Megabytes are rounded down here too: 30000 tiles of 36 bytes are 1080000 bytes and print as
  // 1M, while 29000 print as 0M.
  Tcl_ListObjAppendElement(interp, result,
                           Tcl_ObjPrintf("total_tiles %ld total_mem %ldM int_save:%ldM\n", tiles,
                                         (tiles * kTileBytes) >> 20, whole / 1048576));
  return TCL_OK;
}

int time(STATSTATE *state, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (!state->timer) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "No timer defined.  Please report\n");
    return TCL_ERROR;
  }
  // The word is read only when it is the sole one after "time"; otherwise the elapsed time is
  // reported.
  const char *word = objc == 3 ? Tcl_GetString(objv[2]) : "";
  if (strcmp(word, "reset") == 0) {
    // This restarts the registrant's own timer, so its other users see the reset too. "total" does
    // not read that timer and is unaffected.
    Ytimer_start(state->timer);
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(0));
  } else if (strcmp(word, "total") == 0) {
    Tcl_SetObjResult(interp, Tcl_NewLongObj(Yprogram_elapsed_time()));
  } else {
    Tcl_SetObjResult(interp, Tcl_NewLongObj(Ytimer_elapsed(state->timer)));
  }
  return TCL_OK;
}

int icstatistics_objfunc(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv))
    return print_named_help(nullptr, kRoutine,
                              {"%s get [<netName>]", "   returns the current routing statistics", "%s resources",
                               "   returns the amount of resources used by the program", "%s time",
                               "   returns the elapsed timer since last reset.",
                               "   By default, the timer starts at the beginning of the execution", "%s time reset",
                               "   reset the elapsed timer.  All times reported will be relative to this point",
                               "%s time total", "   returns the time since beginning of the program."});
  // The switch below uses positions in this table, so a new word must go in at the same place in
  // both. Abbreviations must be unique: "ti" fits two words and is refused.
  static const char *const kWords[] = {"get", "free", "pins", "resources", "tilememory", "time", nullptr};
  int which;
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &which) != TCL_OK) return TCL_ERROR;
  auto *state = static_cast<STATSTATE *>(data);
  switch (which) {
    case 0: return get(state, interp, objc, objv);
    case 1: return TCL_OK;
    case 2: return pins(interp);
    case 3: {
      YDSTRING text;
      Ymessage_dstring_init(&text);
      const char *report = _Ystats_print(&text);
      Tcl_ListObjAppendElement(interp, ICbase_result(interp), Tcl_NewStringObj(report ? report : "", -1));
      // Freed only after the report has been copied into a Tcl object, since the text may lie in
      // this buffer.
      Ymessage_dstring_free(&text);
      return TCL_OK;
    }
    case 4: return tilememory(interp);
    default: return time(state, interp, objc, objv);
  }
}

// Tcl calls this when the command is deleted or replaced, which also drops the kept net records.
void free_state(ClientData data) { delete static_cast<STATSTATE *>(data); }

}  // namespace

// The timer must outlive the command. A null one is accepted, but then "time" answers with an
// error.
void register_statistics_command(Tcl_Interp *interp, YTIMER *run_timer) {
  Tcl_CreateObjCommand(interp, "icstatistics", icstatistics_objfunc, new STATSTATE{run_timer, {}}, free_state);
}
