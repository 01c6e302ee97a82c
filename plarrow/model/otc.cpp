// Over-the-cell feeds: the feed layers, and which of them the cells leave
// free over their area.
#include <cstring>
#include <set>
#include <string>

#include "driver.h"
#include "model.h"
#include "rules.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yscale.h"
#include "ytechno.h"

// Decides which layers may carry feeds over the cells and keeps the answer in one global list.
// add_otc_layer appends entries; otc_init disables the reserved ones or, when the list is empty,
// fills it from the technology. otc_freedom then compares the enabled entries with the layers
// occupied by used cells and by feed models, and sets each one's free flag. Layers named
// explicitly must be added before otc_init runs, because a non-empty list suppresses its choice of
// defaults.
std::vector<OTCLAYER> otc_feed_layersG;

namespace {

void report_layer(const char *format, int layer) {
  const char *name = Yreadpar_id2layer(layer);
  Ymessage_print2(YMSG_WARNING, nullptr, format, name);
  Ymessage_print2(YMSG_WARNING, nullptr, "pitch:%s offset:%s\n", user_units(Yreadpar_pitch(name)).c_str(), "0");
}

// The layers a model's keepouts, usable ports and their secondary
// geometries lie on, with those of its chain of cover models.
void collect_layers(const YMODEL *model, std::set<int> &layers) {
  int n = Yreadpar_numlayers();
  auto add = [&](int layer) {
    if (layer >= 1 && layer <= n) layers.insert(layer);
  };
  // Follows the name plus "_COVER" from model to model until a lookup returns null. A model of the
  // cover type ends the chain too, but only after its own shapes are collected.
  for (const YMODEL *m = model; m;) {
    for (const YKEEPOUT *k = m->keepouts; k; k = k->next) add(k->layer);
    for (const YMPIN *pin = m->pins; pin; pin = pin->next)
      for (const YPORT *port = pin->ports; port; port = port->next) {
        // The usable test guards only the port's own layer; its secondary geometries count even
        // when the port is not usable.
        if (port_usable(port)) add(port->layer);
        for (const YPGEOM *g = port->pgeom; g; g = g->next) add(g->layer);
      }
    if (base_type(m) == YMODEL_COVERCELL) break;
    m = Ystructure_model_find((std::string(m->name) + "_COVER").c_str());
  }
}

}  // namespace

// A null name or a layer of 0 or less is still stored, but disabled, so it also makes the list
// non-empty. The returned reference points into the vector and may dangle after the next add.
OTCLAYER &add_otc_layer(const char *name, int layer) {
  OTCLAYER entry{name ? name : "", layer, 0, 0};
  entry.disabled = !name || layer <= 0;
  otc_feed_layersG.push_back(entry);
  return otc_feed_layersG.back();
}

void otc_init() {
  if (!otc_feed_layersG.empty()) {
    for (OTCLAYER &e : otc_feed_layersG)
      if (reserved_layer(e.layer)) e.disabled = 1;
  } else if (techG) {
    for (int id = 1; id <= techG->num_layers; id++) {
      int index = techG->index_of_layer[id];
      if (!is_routing_layer(id) || techG->direction[index] != 2 || reserved_layer(id)) continue;
      bool first = otc_feed_layersG.empty();
      if (first) Ymessage_print(YMSG_WARNING, "otc_init", "over_the_cell.feed_layer not defined.\n");
      add_otc_layer(Yreadpar_id2layer(id), id);
      report_layer(first ? "Using first vertical layer : %s " : "Adding vertical layer      : %s ", id);
    }
    // Runs only if no layer had direction exactly 2. Testing the bit also admits a direction of 3,
    // and the emptiness test ends the loop after the first layer added.
    for (int id = 1; otc_feed_layersG.empty() && id <= techG->num_layers; id++) {
      if (!is_routing_layer(id) || !(techG->direction[techG->index_of_layer[id]] & 2) || reserved_layer(id)) continue;
      Ymessage_print(YMSG_WARNING, "otc_init", "over_the_cell.feed_layer not defined.\n");
      add_otc_layer(Yreadpar_id2layer(id), id);
      report_layer("Using first orthogonal layer:%s ", id);
    }
    if (otc_feed_layersG.empty()) {
      Ymessage_print(YMSG_ERROR, "otc_init", "No vertical layer found.\n");
      return;
    }
  }
  Ymessage_print(YMSG_PLAIN, "otc_init", "Over the cell layers:\n");
  for (const OTCLAYER &e : otc_feed_layersG)
    if (!e.disabled)
      Ymessage_print2(YMSG_PLAIN, nullptr, "layer : %s pitch:%s offset:%s\n", e.name.c_str(),
                      user_units(Yreadpar_pitch(e.name.c_str())).c_str(), "0");
  Ymessage_print(YMSG_PLAIN, nullptr, "\n");
}

void otc_freedom() {
  std::set<int> cells, feeds;
  std::vector<YMODEL *> models;
  for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
       m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0)))
    models.push_back(m);
  for (YMODEL *m : models) {
    // Feed models count whether used or not; other models need the used flag and a base type of at
    // most 64.
    if (m->type == YMODEL_FEED)
      collect_layers(m, feeds);
    else if (pmodel(m).used && base_type(m) <= 64)
      collect_layers(m, cells);
  }
  Ymessage_print(YMSG_IMMEDIATE, nullptr, "\nOver the cell feedthru layer freedom:\n");
  for (OTCLAYER &e : otc_feed_layersG) {
    if (e.disabled) continue;
    // Cleared first, so only a layer found in neither set ends up free; disabled entries keep
    // their earlier flag.
    e.free = 0;
    if (cells.count(e.layer)) {
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "  %s : obstructed\n", e.name.c_str());
      continue;
    }
    Ymessage_print2(YMSG_IMMEDIATE, nullptr, "  %s : unobstructed", e.name.c_str());
    if (feeds.count(e.layer)) {
      Ymessage_print(YMSG_IMMEDIATE, nullptr, " but obstructed in feedthru\n");
    } else {
      Ymessage_print(YMSG_IMMEDIATE, nullptr, "\n");
      e.free = 1;
    }
  }
  Ymessage_print(YMSG_IMMEDIATE, nullptr, "\n");
}
