// Scan chains: each declared chain reordered so that every scan cell feeds
// the nearest one left, its nets rewired, the constructed chains reported
// in <design>.scan and the circuit written again into groute/output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "model.h"
#include "structure.h"
#include "ycluster.h"
#include "yfile.h"
#include "yhash.h"
#include "ymessage.h"
#include "ynetlist.h"
#include "ystring.h"

namespace {

// One scan cell of a chain in the work list.
struct SCANLINK {
  YGPIN *in, *out;
  bool in_end, out_end;  // the pin is one of the chain's end pins
};

const PGPIN *at(const YGPIN *pin) { return pgpin(const_cast<YGPIN *>(pin)); }

// Moves `pin` from its net to the head of net `to`.
void move_pin(YGPIN *pin, int to) {
  if (pin->net == to) return;
  for (YGPIN **p = &netarrayG[pin->net]->pins; *p; p = &(*p)->netnext)
    if (*p == pin) {
      *p = pin->netnext;
      break;
    }
  pin->netnext = netarrayG[to]->pins;
  netarrayG[to]->pins = pin;
  pin->net = to;
}

void connect(const SCANLINK &a, const SCANLINK &b) { move_pin(b.in, a.out->net); }

bool reaches_io(int net) {
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext)
    if (p->inst && (FHisa_zorvex_io(p->inst, nullptr) || (p->inst->model && (p->inst->model->type & YMODEL_PAD))))
      return true;
  return false;
}

void rename_net(int net, char *name) {
  if (net_hash_tableG) Yhash_delete(net_hash_tableG, netarrayG[net]->name);
  netarrayG[net]->name = name;
  if (net_hash_tableG) Yhash_insert(net_hash_tableG, name, reinterpret_cast<void *>(static_cast<intptr_t>(net)));
}

bool net_name_taken(const std::string &name) {
  if (net_hash_tableG) return Yhash_find(net_hash_tableG, name.c_str()) != nullptr;
  for (int n = 1; n <= numnetsG; n++)
    if (name == netarrayG[n]->name) return true;
  return false;
}

void renumber_pins(int net) {
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) p->net = net;
}

// The last cell joined to the end of the chain.  The net that now reaches
// the end carries the end net's name; when it also drives an io pin, the
// old end net takes a new name and an assignment ties the names.
void connect_end(const SCANLINK &last, const SCANLINK &end) {
  const int e = end.in->net, l = last.out->net;
  if (e == l) return;
  const bool io = reaches_io(l);
  connect(last, end);
  if (io) {
    std::string old = netarrayG[e]->name, name;
    for (int k = 1;; k++)
      if (!net_name_taken(name = old + "_0" + std::to_string(k))) break;
    // The old name stays with the database's names; the net takes a copy.
    rename_net(e, Ystrclone(name.c_str()));
    Ystructure_assignment(netarrayG[l]->name, old.c_str());
  } else {
    char *a = netarrayG[e]->name, *b = netarrayG[l]->name;
    if (net_hash_tableG) Yhash_delete(net_hash_tableG, a), Yhash_delete(net_hash_tableG, b);
    netarrayG[e]->name = nullptr, netarrayG[l]->name = nullptr;
    rename_net(e, b);
    rename_net(l, a);
  }
  renumber_pins(e);
  renumber_pins(l);
}

// The chain's elements again in the order of the nets: from the start
// pin's net through each element's output net to the end pin's net.
void reorder_scan_chain(YSCANPATH *chain) {
  std::vector<YSCANOBJ *> by_net(numnetsG + 1, nullptr);
  size_t count = 0;
  for (YSCANOBJ *o = chain->first; o; o = o->next, count++)
    if (o->in->net >= 0 && o->in->net <= numnetsG && !by_net[o->in->net]) by_net[o->in->net] = o;
  YSCANOBJ *first = nullptr, *last = nullptr, **tail = &first;
  int net = chain->start->net;
  for (size_t taken = 0; net != chain->end->net && taken <= count; taken++) {
    if (net < 0 || net > numnetsG) {
      Ymessage_print2(YMSG_ERROR, "reorder_scan_chain", "Net index:%d is out of bounds.\n", net);
      return;
    }
    YSCANOBJ *o = by_net[net];
    if (!o) {
      Ymessage_print2(YMSG_ERROR, "reorder_scan_chain",
                      "Scan chain is not continuous.\nCould not find net:%d (%s) in scan chain.\n", net,
                      netarrayG[net]->name);
      return;
    }
    by_net[net] = nullptr;  // each element once, so a loop in the nets ends
    *tail = last = o, tail = &o->next;
    net = o->out->net;
  }
  *tail = nullptr;
  chain->first = first;
  chain->last = last;
}

void reorder_chain(YSCANPATH *chain) {
  std::vector<SCANLINK> work;
  for (YSCANOBJ *o = chain->first; o; o = o->next) {
    const bool in_end = o->in == chain->start || o->in == chain->end;
    const bool out_end = o->out == chain->start || o->out == chain->end;
    work.push_back({o->in, o->out, in_end, out_end});
  }
  int start = -1, end = -1;
  for (int i = 0; i < static_cast<int>(work.size()); i++) {
    if (start < 0 && chain->start && (work[i].in == chain->start || work[i].out == chain->start)) start = i;
    if (end < 0 && chain->end && (work[i].in == chain->end || work[i].out == chain->end)) end = i;
  }
  // A chain end found among the links is that link; else an end pin on the
  // net of a link's own side stands for itself.
  auto chain_link = [&](int found, auto *pin, auto side) -> SCANLINK {
    if (found >= 0) return work[found];
    if (pin)
      for (const SCANLINK &l : work)
        if ((l.*side)->net == pin->net) return {pin, pin, true, true};
    return {};
  };
  const SCANLINK start_link = chain_link(start, chain->start, &SCANLINK::in);
  const SCANLINK end_link = chain_link(end, chain->end, &SCANLINK::out);
  if (!start_link.in || !end_link.in) {
    Ymessage_print(YMSG_ERROR, "update_scan_chain", "Improperly supplied scan chain.  Check scan chain start/stop pins.\n");
    return;
  }
  std::vector<SCANLINK> candidates;
  for (int i = 0; i < static_cast<int>(work.size()); i++)
    if (i != start && i != end) candidates.push_back(work[i]);
  SCANLINK current = start_link;
  while (!candidates.empty()) {
    const PGPIN *from = at(current.out);
    long best = 1L << 51;
    size_t taken = 0;
    for (size_t k = 0; k < candidates.size(); k++) {
      const PGPIN *to = at(candidates[k].in);
      const long d = std::labs(static_cast<long>(to->x) - from->x) + std::labs(static_cast<long>(to->y) - from->y);
      if (d < best) best = d, taken = k;
    }
    connect(current, candidates[taken]);
    current = candidates[taken];
    candidates[taken] = candidates.back();
    candidates.pop_back();
  }
  connect_end(current, end_link);
  reorder_scan_chain(chain);
}

const char *inst_name(const YGPIN *pin) { return pin && pin->inst ? pin->inst->name : "unknown"; }
const char *pin_name(const YGPIN *pin) { return pin && pin->mpin ? pin->mpin->name : "unknown"; }

void report_chain(FILE *out, const YSCANPATH *chain) {
  if (!chain->start || !chain->end) return;
  std::fprintf(out, "%c%c Constructed scan chain : input port   output port %c%c\n", '/', '*', '*', '/');
  std::fprintf(out, "SCANPATH %s %s ", inst_name(chain->start), pin_name(chain->start));
  std::fprintf(out, " %s %s\n", inst_name(chain->end), pin_name(chain->end));
  std::fprintf(out, "%c%c Chain constituents: ( instName1 modelPin1 instName2 modelPin2 ) %c%c\n", '/', '*', '*', '/');
  for (const YSCANOBJ *o = chain->first; o; o = o->next)
    std::fprintf(out, "( %s %s  %s %s )\n", inst_name(o->in), pin_name(o->in), inst_name(o->out), pin_name(o->out));
  std::fprintf(out, "%c%c End scan chain %c%c\n\n", '/', '*', '*', '/');
}

// The circuit leaves out spacers, feeds and the prerouting pseudo instance.
int written_instance(YINST *inst) {
  if (inst->model->type & (YMODEL_SPACER | YMODEL_FEED)) return 0;
  return !(inst->name && !std::strncmp(inst->name, "ICPREROUTE", 10) && inst->model->name &&
           !std::strncmp(inst->model->name, "ICPREROUTE", 10));
}

}  // namespace

void update_scan_chains() {
  if (!scan_pathG) return;
  const std::string report = std::string(cktNameG) + ".scan";
  FILE *out = Yfile_open(report.c_str(), "w", YFILE_FATAL);
  for (YSCANPATH *chain = scan_pathG; chain; chain = chain->next) {
    reorder_chain(chain);
    report_chain(out, chain);
  }
  Yfile_close(out);
  const char *path = "groute/output/zorvex.ckt";
  Yfile_backup(path, nullptr, 0);
  FILE *ckt = Yfile_open(path, "w", YFILE_FATAL);
  Ynetlist_netset_init();
  Ynetlist_ckt(ckt, cktNameG, 0x3fffff, -1, 1, written_instance);
  Yfile_close(ckt);
  Ymessage_print2(YMSG_PLAIN, "update_scan_chains", "%s written.\n", path);
}
