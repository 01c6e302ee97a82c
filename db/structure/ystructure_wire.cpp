// Per-net wire widths and spacings by layer, and buffered-net records with
// their synthesis parameters.
#include <cstdint>
#include <cstring>

#include "rules.h"
#include "timing.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystructure_net.h"
#include "ystructure_state.h"

namespace {

// Keeps two stores keyed by net index: widths and spacings by layer in the hash net_sizesG, and
// buffered-net records in the tree SAtime_buffer_netsG. The width and spacing setters act on the
// net that SAtime_net_index(nullptr) gives and create its size record on demand. The buffered-net
// setters take the net as an argument and need Ystructure_buffered_net_start to have made the
// record first; without it they report an error and change nothing. Net indices travel through
// hashes and decks as integers cast to pointers, which must not be followed or freed.
void *index_word(int i) { return reinterpret_cast<void *>(static_cast<intptr_t>(i)); }

// Looks at the net field alone, so a search key needs nothing else filled in. Comparing instead of
// subtracting avoids integer overflow.
int compare_bufnet(const void *a, const void *b) {
  int p = static_cast<const YBUFNET *>(a)->net, q = static_cast<const YBUFNET *>(b)->net;
  return p < q ? -1 : p > q;
}

// The two vectors of one kind, created for all layers; with a layer given,
// every routing layer starts with its default value.
void make_vectors(double **first, double **second, int layer, double (*default_value)(const char *)) {
  int layers = Yreadpar_numlayers();
  // Keeps at least one entry, so index 1 exists even when no layers are known.
  if (layers < 1) layers = 1;
  *first = YVECTOR_CALLOC(1, layers, double);
  *second = YVECTOR_CALLOC(1, layers, double);
  // Without a specific layer the caller overwrites every entry anyway, so defaults would be lost
  // work.
  if (layer <= 0) return;
  for (int id = 1; id <= layers; id++)
    if (Yreadpar_id2type(id) & YLAYER_ROUTING) {
      const char *name = Yreadpar_id2layer(id);
      (*first)[id] = (*second)[id] = name ? default_value(name) : 0;
    }
}

// Adapts the two-layer spacing lookup to the one-argument form make_vectors expects.
double self_spacing(const char *layer) { return Yreadpar_spacing(layer, layer); }

void set_size(double v, double v2, int layer, bool width) {
  int net = SAtime_net_index(nullptr);
  if (net < 1 || net > numnetsG || !netarrayG[net]) return;
  // Tested before the record is created, so a rejected value leaves neither a record nor a flag
  // behind. Zero is accepted.
  if (v < 0) {
    Ymessage_print2(YMSG_ERROR, width ? "Ystructure_net_width" : "Ystructure_net_spacing",
                    width ? "Net width for net:%s (%d) is less than zero.\n"
                          : "Net spacing for net:%s (%d) is less than zero.\n",
                    netarrayG[net]->name, net);
    return;
  }
  YNETSIZE *size = Ystructure_net_size(net, 1);
  double **first = width ? &size->width : &size->spacing;
  double **second = width ? &size->width2 : &size->spacing2;
  // Defaults are filled in only when the vectors are first made, so later calls keep earlier
  // settings. With three routing layers of default width 2, setting layer 2 to 5 gives 2, 5, 2;
  // setting layer 3 to 4 then gives 2, 5, 4.
  if (!*first) make_vectors(first, second, layer, width ? Yreadpar_width : self_spacing);
  int layers = Yreadpar_numlayers();
  if (layers < 1) layers = 1;
  for (int id = 1; id <= layers; id++)
    if (layer <= 0 || id == layer) {
      (*first)[id] = v;
      (*second)[id] = v2;
    }
  // These are the bits SANET_WIDTH and SANET_SPACING, which tell others that the net has its own
  // sizes.
  netarrayG[net]->flags |= width ? 0x2 : 0x4;
}

// The record of a setter, or none with the setter's message.
YBUFNET *setter_record(int net, const char *routine, bool by_index) {
  // A net index of zero or less is ignored without a message; only a positive index lacking a
  // record is reported.
  if (net <= 0) return nullptr;
  YBUFNET *b = Ystructure_find_buffered_net(net);
  if (b) return b;
  if (by_index)
    Ymessage_print2(YMSG_ERROR, routine, "Could not find buffered net:%d\n", net);
  else
    Ymessage_print2(YMSG_ERROR, routine, "Could not find buffered net:%s\n",
                    net <= numnetsG && netarrayG[net] ? netarrayG[net]->name : "");
  return nullptr;
}

}  // namespace

// Mode 1 finds or creates the record, mode 2 deletes it and answers null, and other modes only
// look it up. The hash itself is made only in mode 1. The table owns the record, so a pointer to
// it ends with mode 2.
YNETSIZE *Ystructure_net_size(int net, int mode) {
  if (!net_sizesG) {
    if (mode != 1) return nullptr;
    net_sizesG = Yhash_init_integer(4);
  }
  YNETSIZE *size = static_cast<YNETSIZE *>(Yhash_find(net_sizesG, index_word(net)));
  if (mode == 1 && !size) {
    size = YCALLOC(1, YNETSIZE);
    Yhash_insert(net_sizesG, index_word(net), size);
  } else if (mode == 2 && size) {
    // The vectors go first, with the lower bound 1 they were allocated with, because the record
    // holds the only pointers to them.
    for (double *v : {size->width, size->spacing, size->width2, size->spacing2})
      if (v) Yvector_free(v, 1, sizeof(double));
    Yhash_delete(net_sizesG, index_word(net));
    Ymalloc_free(size);
    return nullptr;
  }
  return size;
}

void Ystructure_net_width(double w, double w2, int layer) { set_size(w, w2, layer, true); }
void Ystructure_net_spacing(double s, double s2, int layer) { set_size(s, s2, layer, false); }

YBUFNET *Ystructure_find_buffered_net(int net) {
  if (!SAtime_buffer_netsG) return nullptr;
  YBUFNET key{};
  key.net = net;
  return static_cast<YBUFNET *>(Yrbtree_search(SAtime_buffer_netsG, &key));
}

YBUFNET *Ystructure_buffered_net_start(int net) {
  if (net <= 0) return nullptr;
  if (!SAtime_buffer_netsG) SAtime_buffer_netsG = Yrbtree_init(compare_bufnet);
  // Starting a net again returns the record with its settings intact, not reset to the defaults
  // below.
  if (YBUFNET *b = Ystructure_find_buffered_net(net)) return b;
  YBUFNET *b = YCALLOC(1, YBUFNET);
  b->net = net;
  // The record starts zeroed, so only the non-zero defaults are set here.
  b->radius = -1.0;
  b->tolerance = 0.1;
  b->critical = 1;
  b->alg = 2;
  Yrbtree_insert(SAtime_buffer_netsG, b);
  return b;
}

// Delay values are multiplied by Yscale_delayG when stored: 0.5 with a factor of 1000 is kept as
// 500.
void Ystructure_buffered_net_skew(int net, double v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_net_skew", true)) b->skew = v * Yscale_delayG;
}
void Ystructure_buffered_net_slew(int net, double v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_net_slew", true)) b->slew = v * Yscale_delayG;
}
// The distance shares the skew field, unscaled, and alg 5 marks that meaning. A later skew call
// would overwrite the distance yet leave alg at 5, so the order of calls matters.
void Ystructure_buffered_net_repeater_dist(int net, double v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_net_repeater_dist", true)) {
    b->skew = v;
    b->alg = 5;
  }
}
void Ystructure_buffered_net_insertion(int net, double v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_net_insertion", true)) b->insertion = v * Yscale_delayG;
}
void Ystructure_buffered_net_tolerance(int net, double v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_net_tolerance", true)) b->tolerance = v;
}
void Ystructure_buffered_net_radius(int net, double v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_net_radius", false)) b->radius = v;
}
void Ystructure_buffered_numlevels(int net, int v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_numlevels", false)) b->levels = v;
}
// The value is kept in one byte, so only 0 to 255 survive unchanged. It also replaces the 5 set by
// the repeater distance.
void Ystructure_buffered_net_alg(int net, int v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_net_alg", false)) b->alg = (unsigned char)v;
}
void Ystructure_buffered_net_row(int net, int v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_net_row", false)) b->row = v;
}
// Uses the high four bits of modes and leaves the low four to the reg_expr setter: modes 0x03 with
// v 2 becomes 0x23.
void Ystructure_buffered_net_center(int net, int v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_net_center", false))
    b->modes = (unsigned char)((b->modes & 0x0f) | ((v & 0xf) << 4));
}
void Ystructure_buffered_state(int net, const char *v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_state", false)) {
    Ymalloc_free(b->state);
    b->state = Ystructure_strdup(v);
  }
}
void Ystructure_buffered_distrib_model(int net, const char *v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_distrib_model", false)) {
    Ymalloc_free(b->distrib_model);
    b->distrib_model = Ystructure_strdup(v);
  }
}
// Each call adds one more copy; the deck is made by the first, so a null deck means no model was
// given.
void Ystructure_buffered_use_model(int net, const char *v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_use_model", false)) {
    if (!b->use_models) b->use_models = Ydeck_init();
    Ydeck_enqueue(b->use_models, Ystructure_strdup(v));
  }
}
// The name is resolved to an index at once, and only the index is kept.
void Ystructure_buffered_match_net(int net, const char *v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_match_net", false)) {
    if (!b->match_nets) b->match_nets = Ydeck_init();
    Ydeck_enqueue(b->match_nets, index_word(SAtime_net_index(v)));
  }
}
void Ystructure_buffered_spice_file(int net, const char *v) {
  if (YBUFNET *b = setter_record(net, "Ystructure_buffered_spice_file", false)) {
    if (!b->spice_files) b->spice_files = Ydeck_init();
    Ydeck_enqueue(b->spice_files, Ystructure_strdup(v));
  }
}

// Setter and query in one: a negative v changes nothing and just reads the value. A result of 0
// can also mean there is no record.
int Ystructure_buffered_net_critical(int net, int v) {
  YBUFNET *b = setter_record(net, "Ystructure_buffered_net_critical", true);
  if (!b) return 0;
  if (v >= 0) b->critical = (short)v;
  return b->critical;
}

// A negative v only reads. Otherwise the low four bits of v are stored, so 0x13 is kept as 3.
int Ystructure_buffered_net_reg_expr(int net, int v) {
  YBUFNET *b = setter_record(net, "Ystructure_buffered_net_reg_expr", true);
  if (!b) return 0;
  if (v >= 0) b->modes = (unsigned char)((b->modes & 0xf0) | (v & 0xf));
  return b->modes & 0xf;
}
