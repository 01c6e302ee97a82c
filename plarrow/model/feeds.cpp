// Feed cells, spacers and pin layers: the reserved and pin layers of the
// technology, the feedthrough model of each row, the spacer widths that fit
// each row and the feed and spacer models of equal size.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "driver.h"
#include "fhunlap.h"
#include "model.h"
#include "rules.h"
#include "ycons.h"
#include "yhash.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yrow.h"
#include "yscale.h"
#include "ytechno.h"

// Turns the technology's reserved and pin layers into flag tables and picks library feed and
// spacer cells that suit the height of each row. process_reserved_layers has to run before
// pinotc_init, which reads its result through reserved_layer when it decides which layers are
// usable. Likewise find_row_feeds comes before find_row_spacers, whose last resort is the row's
// entry in fd_modelsG. The reserved table is indexed by layer id, the pin and usable tables by
// routing index, so ids pass through routing_index first.
std::vector<char> pin_layer_flagsG, usable_layer_flagsG, reserved_layer_flagsG;
std::vector<std::vector<YMODEL *>> equalizer_spacersG;  // per row 1..numRowsG, narrowest first
std::vector<std::pair<YMODEL *, YMODEL *>> fsequivG;  // feed and spacer of one size

namespace {

// Models in name order.
template <typename F>
void each_model(F f) {
  // The call with 1 restarts the enumeration and 0 continues it. The position is kept outside this
  // loop, so f must not enumerate model_treeG itself. f cannot end the loop either; a caller that
  // is done has to ignore the remaining models.
  for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
       m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0)))
    f(m);
}

void report_pin_layer(const char *format, int index) {
  int id = techG->layer_of_index[index];
  Ymessage_print2(YMSG_WARNING | YMSG_NEWLINE, "pinotc_init", "pin_layers not defined.\n");
  Ymessage_print2(YMSG_WARNING, nullptr, format, Yreadpar_id2layer(id));
  Ymessage_print2(YMSG_WARNING, nullptr, "pitch:%s offset:%s\n", user_units(techG->pitch[index]).c_str(), "0");
}

}  // namespace

// Ids out of range, or asked for before there is a technology, also give 0, so callers need only
// test for an index above 0.
int routing_index(int layer) {
  if (!techG || layer < 1 || layer > techG->num_layers) return 0;
  return techG->index_of_layer[layer];
}

int reserved_layer(int layer) {
  if (reserved_layer_flagsG.empty() || layer < 1 || layer >= static_cast<int>(reserved_layer_flagsG.size())) return 0;
  return reserved_layer_flagsG[layer];
}

bool port_usable(const YPORT *port) { return !ignored_portsG.count(port); }

bool is_routing_layer(int layer) {
  return layer >= 1 && layer <= Yreadpar_numlayers() && (Yreadpar_id2type(layer) & YLAYER_ROUTING) &&
         routing_index(layer) > 0;
}

bool is_pin_layer(int layer) {
  int index = routing_index(layer);
  return index > 0 && index < static_cast<int>(pin_layer_flagsG.size()) && pin_layer_flagsG[index];
}

void process_reserved_layers() {
  if (!ICreserved_layersG || !techG) return;
  const char *key = nullptr;
  // The layer id is stored in the data pointer itself, so id 0 looks like null data; testing the
  // key as well keeps such an entry from ending the loop early.
  for (void *data = Yhash_enumeratek(ICreserved_layersG, &key, 1); data || key;
       data = Yhash_enumeratek(ICreserved_layersG, &key, 0)) {
    int id = static_cast<int>(reinterpret_cast<intptr_t>(data));
    if (!key) break;
    if (id < 0) continue;
    if (routing_index(id) < 1) {
      Ymessage_print2(YMSG_WARNING, "process_reserved_layers", "reserved layer:%s is not a routing layer. Ignored.\n",
                      key);
      continue;
    }
    // Allocated only at the first valid entry: an empty table is how reserved_layer knows that
    // nothing is reserved.
    if (reserved_layer_flagsG.empty()) reserved_layer_flagsG.assign(techG->num_layers + 1, 0);
    reserved_layer_flagsG[id] = 1;
  }
  if (reserved_layer_flagsG.empty()) return;
  Ymessage_print(YMSG_PLAIN, "process_reserved_layers", "Reserved layers:\n");
  for (int id = 1; id <= techG->num_layers; id++)
    if (reserved_layer_flagsG[id]) Ymessage_print2(YMSG_PLAIN, nullptr, " %s", Yreadpar_id2layer(id));
  Ymessage_print(YMSG_PLAIN, nullptr, "\n\n");
}

// Candidates come from the first source that yields any: the given pin layers, the enabled feed
// layers, the first usable layer with direction exactly 2, then the first with bit 2 set. A
// direction of 3, for instance, fails the third test and passes the fourth.
void pinotc_init() {
  if (!techG) return;
  int n = techG->num_routing;
  // Refreshed on every call, unlike the pin flags, which are filled only once.
  usable_layer_flagsG.assign(n + 1, 0);
  for (int i = 1; i <= n; i++) usable_layer_flagsG[i] = !reserved_layer(techG->layer_of_index[i]);
  if (!pin_layer_flagsG.empty()) return;  // once per run
  pin_layer_flagsG.assign(n + 1, 0);
  std::vector<int> layers;  // routing indices
  for (int i = 1; i <= num_pin_layersG; i++) layers.push_back(routing_index(pin_layersG[i]));
  if (layers.empty() && !otc_feed_layersG.empty()) {
    Ymessage_print(YMSG_PLAIN, "pinotc_init", "No pin layer defined. Using over the cell feed layers.\n");
    for (const OTCLAYER &e : otc_feed_layersG)
      if (!e.disabled && !reserved_layer(e.layer)) layers.push_back(routing_index(e.layer));
  }
  if (layers.empty()) {
    for (int i = 1; i <= n && layers.empty(); i++)
      if (techG->direction[i] == 2 && usable_layer_flagsG[i]) layers.push_back(i);
    if (!layers.empty()) report_pin_layer("Using first vertical layer:%s ", layers[0]);
  }
  if (layers.empty()) {
    for (int i = 1; i <= n && layers.empty(); i++)
      if ((techG->direction[i] & 2) && usable_layer_flagsG[i]) layers.push_back(i);
    if (!layers.empty()) report_pin_layer("Using first orthogonal layer:%s ", layers[0]);
  }
  if (layers.empty()) {
    Ymessage_print(YMSG_ERROR, "pinotc_init", "No pin layer found.\n");
    return;
  }
  Ymessage_print(YMSG_PLAIN, "pinotc_init", "Pin layers:\n");
  for (int index : layers) {
    // Given pin layers were collected unchecked, so those that are reserved or have no routing
    // index drop out here.
    if (index < 1 || !usable_layer_flagsG[index]) continue;
    pin_layer_flagsG[index] = 1;
    Ymessage_print2(YMSG_PLAIN, nullptr, "layer:%s pitch:%s offset:%s\n",
                    Yreadpar_id2layer(techG->layer_of_index[index]),
                    user_units(static_cast<int>(techG->pitch[index])).c_str(), "0");
  }
  Ymessage_print(YMSG_PLAIN, nullptr, "\n");
}

// Takes the feed whose height is nearest the row's; on a tie the first in name order stays. For a
// row of 100, feeds of 90 and then 110 both differ by 10 and the 90 is kept, while a later 104
// replaces it. An exact match makes the callback skip all further models.
YMODEL *find_feed(int row) {
  if (row < 1 || row > numRowsG) return nullptr;
  int height = static_cast<int>(barrayG[row]->height);
  YMODEL *best = nullptr;
  int best_diff = 0;
  bool exact = false;
  each_model([&](YMODEL *m) {
    if (exact || m->type != YMODEL_FEED || !std::strcmp(m->name, "IC_OTC")) return;
    bool feed_pin = false;
    for (const YMPIN *pin = m->pins; pin; pin = pin->next) {
      if ((pin->type & 0xf) != YPIN_FEED) continue;
      feed_pin = true;
      int ports = 0;
      for (const YPORT *p = pin->ports; p; p = p->next) ports++;
      // The abort flag is set, but the search moves on to the model's next pin, which may still
      // qualify it.
      if (ports < 2) {
        Ymessage_print2(YMSG_ERROR, "find_feed", "Feed:%s has less than two ports\n", m->name);
        Ystructure_abortG = 1;
        continue;
      }
      int diff = std::abs(pmodel(m).height - height);
      if (diff == 0) {
        best = m, exact = true;
      } else if (!best || diff < best_diff) {
        best = m, best_diff = diff;
      }
      // One good feed pin is enough, since the height compared is the model's and not the pin's.
      break;
    }
    if (!feed_pin) Ymessage_print2(YMSG_ERROR, "find_feed", "No feed pins for feedthru model:%s\n", m->name);
  });
  // In over-the-cell mode an inexact or missing feed is returned without a message from here.
  if (exact || (rmodeG & RMODE_OVER_THE_CELL)) return best;
  if (best) {
    Ymessage_print2(YMSG_WARNING, "find_feed", "No feed exactly matches row height:%d for row:%d.\n", height, row);
    Ymessage_print2(YMSG_WARNING, "find_feed", "   Closest fit is:%s (%d).\n\n", best->name, pmodel(best).height);
  } else {
    Ymessage_print2(YMSG_ERROR, "find_feed", "No feed matches row height:%d for row:%d\n", height, row);
  }
  return best;
}

// The table is indexed by row number, so entry 0 stays null. A row without a feed sets the abort
// flag, yet the loop continues so that every such row is reported.
void find_row_feeds() {
  fd_modelsG = static_cast<YMODEL **>(std::calloc(numRowsG + 1, sizeof(YMODEL *)));
  for (int r = 1; r <= numRowsG; r++) {
    fd_modelsG[r] = find_feed(r);
    if (fd_modelsG[r]) continue;
    Ymessage_print2(YMSG_ERROR, "cleanup_readcells", "No feedthru cell available for row:%d\n", r);
    Ystructure_abortG = 1;
  }
}

void find_row_spacers() {
  equalizer_spacersG.assign(numRowsG + 1, {});
  for (int r = 1; r <= numRowsG; r++) {
    int h = static_cast<int>(barrayG[r]->top - barrayG[r]->bottom);
    YMODEL *closest = nullptr;
    int closest_diff = 0;
    each_model([&](YMODEL *m) {
      if (m->type != YMODEL_SPACER || !std::strcmp(m->name, "IC_OTC")) return;
      if (m->height & 0x10) return;  // double height: rows here are of single height
      const PMODEL &pm = pmodel(m);
      // The difference is signed: with h = 100 a spacer of 150 is taken and one of 151 is not,
      // while any shorter one passes.
      if (pm.height - h <= h / 2) equalizer_spacersG[r].push_back(m);
      int diff = std::abs(pm.height - h);
      if (!closest || diff < closest_diff) closest = m, closest_diff = diff;
    });
    // The list is empty here only if each single-height spacer is too tall or there is none. The
    // nearest in height then stands in, or else the row's feed; with neither, the row's list stays
    // empty.
    if (!equalizer_spacersG[r].empty())
      ;
    else if (closest)
      equalizer_spacersG[r].push_back(closest);
    else if (fd_modelsG && fd_modelsG[r])
      equalizer_spacersG[r].push_back(fd_modelsG[r]);
    // Narrowest first, whatever the library's order: the equaliser takes
    // the last that fits as the widest.
    std::stable_sort(equalizer_spacersG[r].begin(), equalizer_spacersG[r].end(),
                     [](YMODEL *a, YMODEL *b) { return pmodel(a).width < pmodel(b).width; });
  }
}

void feed_spacer_equivalences() {
  fsequivG.clear();
  std::vector<YMODEL *> feeds, spacers;
  each_model([&](YMODEL *m) {
    if (m->type == YMODEL_FEED) feeds.push_back(m);
    if (m->type == YMODEL_SPACER) spacers.push_back(m);
  });
  for (YMODEL *feed : feeds)
    for (YMODEL *spacer : spacers) {
      const PMODEL &a = pmodel(feed), &b = pmodel(spacer);
      // Both dimensions must be equal, with no tolerance. A feed that matches several spacers gets
      // one pair for each, in name order.
      if (a.width == b.width && a.height == b.height) fsequivG.emplace_back(feed, spacer);
    }
}
