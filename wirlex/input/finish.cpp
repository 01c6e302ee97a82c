// Finishing the database after input: net indices and route flags, the
// pieces of one net joined into mega nets, instance orientations and
// fixed constraints, chosen ports, unused-pin trees, the routing region and
// the hook for instances added later.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "channel.h"
#include "constraints.h"
#include "input.h"
#include "legalise.h"
#include "pads.h"
#include "rows.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "trace.h"
#include "ydset.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

// Nets that belong together share a set here. mega_netarrayG lists one representative net per set
// in 1..nummegaG, and stays null when no nets were joined.
YDSET *equiv_net_setG = nullptr;
int *mega_netarrayG = nullptr;
int nummegaG = 0;
double regionLG, regionRG, regionBG, regionTG;
// Null-terminated work arrays. The sizes count usable entries and leave out the slot for the
// terminator.
void **target_arrayG = nullptr, **area_arrayG = nullptr;
int target_sizeG = 0, area_sizeG = 0;

namespace {

RouterTech *T() { return router_tech(); }
// Net indices and layer ids travel through the generic containers as pointer values. Since they
// start at 1, none of them looks like the null that ends an enumeration.
void *word(int i) { return reinterpret_cast<void *>(static_cast<intptr_t>(i)); }
int unword(const void *w) { return static_cast<int>(reinterpret_cast<intptr_t>(w)); }
// The net sets order their element records by the net index each holds
// (the record's first word), not by where the records lie in memory.
int compare_int(const void *a, const void *b) {
  // Both indices are positive, so the subtraction cannot overflow.
  return unword(*static_cast<void *const *>(a)) - unword(*static_cast<void *const *>(b));
}

// Row orientations become 0 when every row has its "ICR<n>" instance.
void reset_row_orients() {
  if (numRowsG < 1 && !(rmodeG & RMODE_VIRTUAL_CHANNEL)) return;
  bool all = true;
  for (int r = 1; r <= numRowsG && all; r++) {
    std::string name = "ICR" + std::to_string(r);
    all = Ystructure_inst_find(name.c_str()) != nullptr;
  }
  // A virtual channel resets the orientations even when a row instance is missing.
  if (!all && !(rmodeG & RMODE_VIRTUAL_CHANNEL)) return;
  for (int r = 1; r <= numRowsG; r++) barrayG[r]->orient = 0;
}

void apply_reserved_layers() {
  if (!ICreserved_layersG) return;
  void *key;
  for (void *d = Yhash_enumeratek(ICreserved_layersG, &key, 1); d; d = Yhash_enumeratek(ICreserved_layersG, &key, 0)) {
    // The stored value, not the key, is the layer id; it has to go through layer_index before it
    // can address the technology arrays.
    int id = unword(d);
    int index = id >= 1 && id <= T()->nlayers ? T()->layer_index[id] : 0;
    if (index < 1) continue;
    if (index <= T()->nrouting && T()->no_direction) T()->no_direction[index] = 1;
    T()->direction[index] = 0x40;
  }
}

// Nets made for the further groups of guided nets, appended after the rest.
void append_group_nets(GrState *state) {
  if (!state->group_nets) return;
  std::vector<YNET *> fresh;
  for (void *d = Yhash_enumerate(state->group_nets, 1); d; d = Yhash_enumerate(state->group_nets, 0))
    if (static_cast<YNET *>(d)->index == 0) fresh.push_back(static_cast<YNET *>(d));
  if (!fresh.empty()) {
    int count = static_cast<int>(fresh.size()), appended = 0;
    // Room is made for all new nets at once, before the first is stored.
    Ystructure_realloc_nets(numnetsG + count);
    for (YNET *net : fresh) {
      netarrayG[numnetsG + 1] = net;
      numnetsG++;
      appended++;
      net->index = numnetsG;
      if (net_hash_tableG) Yhash_insert(net_hash_tableG, net->name, word(numnetsG));
    }
    if (appended != count) Ymessage_print(YMSG_ERROR, "cleanup_build", "Logic error.\n");
    // Brings each net's index and the net number in its pins into line with the array position,
    // which the rest of the router looks nets up by.
    for (int i = 1; i <= numnetsG; i++) {
      netarrayG[i]->index = i;
      for (YGPIN *g = netarrayG[i]->pins; g; g = g->netnext) g->net = i;
    }
  }
  Yhash_free(state->group_nets);
  state->group_nets = nullptr;
  fill_net_group_table();
}

// Takes the last port in the list, unless the pin has at least two plain ports (conductor 0, not
// an insulator) and also a cover port; then the last plain cover port wins. Two plain base ports
// and one plain cover port thus give the cover port and a count of 1, so nothing is reported.
// Without a plain cover port the last port stays chosen.
void choose_port(YGPIN *pin) {
  int plain = 0;
  bool cover = false;
  YPORT *chosen = nullptr;
  for (YPORT *p = pin->mpin->ports; p; p = p->next) {
    chosen = p;
    if (p->cover)
      cover = true;
    else if (p->conductor == 0 && !(p->flags & YPORT_INSULATOR))
      plain++;
  }
  int count = plain;
  if (plain >= 2 && cover) {
    count = 0;
    for (YPORT *p = pin->mpin->ports; p; p = p->next)
      if (p->cover && p->conductor == 0 && !(p->flags & YPORT_INSULATOR)) {
        chosen = p;
        count++;
      }
  }
  pin->port = chosen;
  // Only an ambiguity that the cover did not settle is reported, and global pins are exempt.
  if (count >= 2 && !Ystructure_net_global_pin(pin->mpin) && Ywarnctrl("wirlex/multi_ports"))
    Ymessage_print2(YMSG_ERROR, "cleanup_build", "unexpected case.  Multiple ports under pin (%s %s %s).  Please report.\n",
                    pin->inst->name, pin->mpin->name, pin->mpin->ports->name ? pin->mpin->ports->name : "");
}

// Does for one late instance what the loops of cleanup_build do for all. The index stays 0 if the
// instance is not in instarrayG.
void finish_instance(YINST *inst, int pool) {
  rinst(inst)->index = 0;
  for (int i = 1; i <= numinstsG; i++)
    if (instarrayG[i] == inst) rinst(inst)->index = i;
  ICfixcons_rotations(inst);  // stores the instance's valid orientations
  if (inst->fixcons) FHfixcons_init(inst, inst->fixcons->locs);
  build_unused_pin_tree(inst, pool);
}

// The two size vectors of one kind, read by layer id, become vectors by
// routing index; the technology's largest value of each routing layer is
// raised to the net's.  The vectors keep room for every layer id, since the
// database's own writers still index them that way.
void remap_sizes(int net, double *YNETSIZE::*first, double *YNETSIZE::*second, double *TechSummary::*largest) {
  // Must run once per net and kind, because the vectors are replaced in place and a second pass
  // would take routing indices for layer ids. If routing index 1 has layer id 3, by_index[1]
  // receives by_id[3].
  YNETSIZE *size = Ystructure_net_size(net, 0);
  if (!size) return;
  RouterTech *t = T();
  // The length is at least 1, so the vector is never empty, and covers whichever of the two
  // numberings is longer.
  const int ids = Yreadpar_numlayers(), length = std::max({t->nrouting, ids, 1});
  for (double *YNETSIZE::*kind : {first, second}) {
    double *by_id = size->*kind;
    if (!by_id) continue;
    double *by_index = YVECTOR_CALLOC(1, length, double);
    for (int i = 1; i <= t->nrouting; i++) {
      int id = t->layer_id[i];
      // A routing layer whose id lies outside the read vector gets 0.
      by_index[i] = id >= 1 && id <= ids ? by_id[id] : 0;
      if (by_index[i] > (t->*largest)[i]) (t->*largest)[i] = by_index[i];
    }
    YVECTOR_FREE(by_id, 1);
    size->*kind = by_index;
  }
}

}  // namespace

void remap_net_widths(int net) { remap_sizes(net, &YNETSIZE::width, &YNETSIZE::width2, &TechSummary::width2); }
void remap_net_spacings(int net) {
  remap_sizes(net, &YNETSIZE::spacing, &YNETSIZE::spacing2, &TechSummary::spacing2);
}

// Flags the pin and stops at its first port marked unequivalent that is neither a keepout nor on a
// nonzero conductor. The caller passes the result on to the net.
int unequiv_pin(YGPIN *pin) {
  for (YPORT *p = pin->mpin->ports; p; p = p->next)
    if ((p->flags & YPORT_UNEQUIV) && !(p->flags & YPORT_KEEPOUT) && p->conductor == 0) {
      rpin(pin)->rflags1 |= 0x10;
      return 1;
    }
  return 0;
}

// Takes over the guide state: its hash tables are freed and their pointers cleared, so the state
// must not be used for reading guides after this. The steps build on each other, since nets are
// added, filtered and replaced before anything is stored by net index.
void cleanup_build(GrState *state) {
  // Comes first so that every later step sees the transposed positions and rows.
  if (rmodeG & RMODE_VERTICAL_REGION) transpose_fixed_and_rows();
  reset_row_orients();
  apply_reserved_layers();
  if (state->pins) Yhash_free(state->pins);
  if (state->groups) Yhash_free(state->groups);
  state->pins = state->groups = nullptr;
  append_group_nets(state);
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !real_instance(inst)) continue;
    ICfixcons_rotations(inst);
    rinst(inst)->index = i;
    if (inst->fixcons) FHfixcons_init(inst, inst->fixcons->locs);
  }
  if (boundary_filterG) filter_to_boundary();
  // The virtual region changes instances, pins and nets: before the nets'
  // router fields are set.
  YINST *region = nullptr;
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !real_instance(inst) || !inst->model) continue;
    int type = inst->model->type;
    if ((type & YMODEL_PORT) && (type & YMODEL_VIRTUAL)) {
      // A virtual port without pins is passed over before INST_ENTERED is set, so
      // add_new_instances will still take it up.
      if (!inst->pins) continue;
      rpin(inst->pins)->rflags2 |= 0x80;
    }
    // Marks the instance as handled, which makes add_new_instances skip it.
    rinst(inst)->rflags |= INST_ENTERED;
    if (type == YMODEL_SWITCHBOX) rmodeG |= RMODE_SWITCHBOX;
    if (type == YMODEL_VIRTUALREGION) {
      rmodeG |= RMODE_VIRTUAL_REGION;
      region = inst;
    }
  }
  if (rmodeG & RMODE_VIRTUAL_REGION) preprocess_virtual_region(region, &top_row_instG, &bot_row_instG);
  // Created only now because the virtual region frees nets and renumbers the rest, and the set is
  // keyed by net index.
  equiv_net_setG = Ydset_init(compare_int, nullptr);
  if (numnetsG < 1) Ymessage_print(YMSG_WARNING, "cleanup_build", "No nets found in design.\n");
  for (int i = 1; i <= numnetsG; i++) {
    RouterNet *net = rnet(i);
    net->index = i;
    net->set_elem = _Ydset_find(equiv_net_setG, word(i));
    if (net->flags & 0x2) remap_net_widths(i);
    if (net->flags & 0x4) remap_net_spacings(i);
    // A net is routed unless its flag 0x20 is set.
    net->rflags = static_cast<unsigned char>((net->rflags & ~NET_ROUTE) | ((net->flags & 0x20) ? 0 : NET_ROUTE));
    net->npins = 0;
    for (YGPIN *g = net->pins; g; g = g->netnext) {
      net->npins++;
      if (g->inst && g->inst->model && base_model_type(g->inst->model) > 0x40)
        net->kind = static_cast<unsigned char>((net->kind & 0xf0) | 1);
      if (unequiv_pin(g)) net->rflags2 |= NET_UNEQUIV_PIN;
      // A port already assigned to the pin is kept.
      if (!g->port) choose_port(g);
    }
  }
  if (!(rmodeG & RMODE_VIRTUAL_CHANNEL) && numnetsG > 1) {
    std::vector<int> order(numnetsG);
    for (int i = 0; i < numnetsG; i++) order[i] = i + 1;
    // Only neighbours in name order are compared below, so the sort has to bring the nets of one
    // group together. Chains join up: uniting A with B and B with C puts all three in one set.
    std::stable_sort(order.begin(), order.end(),
                     [](int a, int b) { return strcmp(netarrayG[a]->name, netarrayG[b]->name) < 0; });
    bool united = false;
    for (size_t k = 1; k < order.size(); k++)
      if (same_net_group(order[k - 1], order[k])) {
        Ydset_union(equiv_net_setG, word(order[k - 1]), word(order[k]));
        united = true;
      }
    // Without any union the mega numbers are not assigned at all. Otherwise even a net on its own
    // gets one: of four nets with 2 and 4 united, three sets remain, numbered 1 to 3, and nets 2
    // and 4 share a number.
    if (united) {
      nummegaG = Ydset_parent_size(equiv_net_setG);
      mega_netarrayG = static_cast<int *>(Ymalloc_calloc(nummegaG + 1, sizeof(int)));
      int m = 0;
      for (void *p = Ydset_enumerate_parents(equiv_net_setG, 1); p; p = Ydset_enumerate_parents(equiv_net_setG, 0)) {
        mega_netarrayG[++m] = unword(p);
        // The representatives get their numbers first, because the loop below copies each net's
        // number from its representative.
        rnet(unword(p))->mega = m;
      }
      for (int i = 1; i <= numnetsG; i++) {
        rnet(i)->set_elem = _Ydset_find(equiv_net_setG, word(i));
        rnet(i)->mega = rnet(unword(Ydset_find(equiv_net_setG, word(i))))->mega;
      }
    }
  }
  int pool = 0;
  for (int i = 1; i <= numinstsG; i++)
    if (instarrayG[i] && real_instance(instarrayG[i])) pool = build_unused_pin_tree(instarrayG[i], pool);
  if (rmodeG & RMODE_VIRTUAL_CHANNEL) {
    double tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0, bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
    top_row_position(&tx1, &ty1, &tx2, &ty2);
    bot_row_position(&bx1, &by1, &bx2, &by2);
    // In a virtual channel the region spans from the bottom of the lower row to the top of the
    // upper one. lift_abutted_top_row may raise regionTG again later.
    regionTG = ty2, regionBG = by1;
    regionLG = std::min(tx1, bx1), regionRG = std::max(tx2, bx2);
  } else {
    regionLG = SAcoreG[0], regionRG = SAcoreG[1], regionBG = SAcoreG[2], regionTG = SAcoreG[3];
  }
  // Equivalent nets stay off only when feeds are contracted outside a virtual channel.
  if (!(umodeG & UMODE_CONTRACT_FEEDS) || (rmodeG & RMODE_VIRTUAL_CHANNEL)) umodeG |= UMODE_EQUIVALENT_NETS;
  // From here on, finishing an instance runs add_new_instances.
  Ystructure_user_function()->func[YHOOK_INSTANCE_END] = add_new_instances;
}

// May run any number of times, since INST_ENTERED limits the work to instances not yet handled.
// Drawing is left out while the planes do not exist.
int add_new_instances(void *, void *) {
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !real_instance(inst) || (rinst(inst)->rflags & INST_ENTERED)) continue;
    finish_instance(inst, 0);
    if (rtilesG) add_inst_to_database(PLANE_REAL, inst, 0, 1);
    rinst(inst)->rflags |= INST_ENTERED;
  }
  return 0;
}

// Sized for the net with the most pin tiles: with nets of 3 + 5 and 4 tiles the size is 8, and 9
// slots are allocated. Arrays that already exist are kept as they are.
void alloc_target_arrays() {
  int largest = 0;
  for (int i = 1; i <= numnetsG; i++) {
    int sum = 0;
    for (YGPIN *g = netarrayG[i]->pins; g; g = g->netnext) sum += rpin(g)->ntiles;
    largest = std::max(largest, sum);
  }
  if (target_arrayG) return;
  target_sizeG = area_sizeG = largest;
  target_arrayG = static_cast<void **>(Ymalloc_calloc(largest + 1, sizeof(void *)));
  area_arrayG = static_cast<void **>(Ymalloc_calloc(largest + 1, sizeof(void *)));
}

// Appends an entry and keeps a null behind the last one. A full array doubles, from 4 entries to 8
// with 9 slots, and an empty one starts at 1. Growing moves the array, so pointers into the old
// one must not be kept across a call.
void target_array_append(void ***array, int *size, int *count, void *entry) {
  if (!*array || *count + 1 > *size) {
    int capacity = std::max(2 * *size, *count + 1);
    auto **grown = static_cast<void **>(Ymalloc_calloc(capacity + 1, sizeof(void *)));
    for (int i = 0; *array && i < *count; i++) grown[i] = (*array)[i];
    Ymalloc_free(*array);
    *array = grown;
    *size = capacity;
  }
  (*array)[(*count)++] = entry;
  (*array)[*count] = nullptr;
}
