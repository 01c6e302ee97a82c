// The net statements of the constraints writer: global nets, the per-net
// section (flags, prerouting, widths and spacings), ignored pins and net
// priorities.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "constraints.h"
#include "def.h"
#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ynetlist.h"

namespace {

YNET *net_at(int net) { return netarrayG && net >= 1 && net <= numnetsG ? netarrayG[net] : nullptr; }

// "NET name", with CREATE for a net the constraints made: its lines are
// then readable before the netlist knows the net.
void net_head(FILE *stream, const YNET *net) {
  fputs(YNETLIST_KEYWORD("NET").text, stream);
  if (net->by_constraint) fprintf(stream, " %s", YNETLIST_KEYWORD("CREATE").text);
  fprintf(stream, " %s", net->name);
}

double default_spacing(const char *layer) { return Yreadpar_spacing(layer, layer); }

// A size, with its second length when that differs: a reread of one length
// takes it for both.
void write_size(FILE *stream, double first, double second, int flags) {
  if (std::fabs(second - first) >= 1e-5) {
    Yscale_out_fp(stream, first, YSCALE_BLANK_AFTER);
    first = second;
  }
  Yscale_out_fp(stream, first, flags);
}

// One WIDTH (or SPACING) statement: one size when every layer agrees, else
// one option per routing layer that differs from the layer's default.
void write_sizes(FILE *stream, const YNET *net, const double *values, const double *values2, const char *keyword,
                 double (*default_value)(const char *)) {
  if (!values) return;
  if (!values2) values2 = values;
  int layers = std::max(Yreadpar_numlayers(), 1);
  bool uniform = true;
  for (int id = 2; id <= layers && uniform; id++)
    uniform = std::fabs(values[id] - values[1]) < 1e-5 && std::fabs(values2[id] - values2[1]) < 1e-5;
  YNETLIST_KEYWORD word(keyword);
  if (uniform) {
    net_head(stream, net);
    fprintf(stream, " %s ", word.text);
    write_size(stream, values[1], values2[1], YSCALE_NEWLINE);
    return;
  }
  std::vector<int> differing;
  for (int id = 1; id <= layers; id++) {
    if (!(Yreadpar_id2type(id) & YLAYER_ROUTING)) continue;
    const char *name = Yreadpar_id2layer(id);
    if (!name) continue;
    double fallback = default_value(name);
    if (std::fabs(values[id] - fallback) >= 1e-5 || std::fabs(values2[id] - fallback) >= 1e-5)
      differing.push_back(id);
  }
  // A header without options would not read back.
  if (differing.empty()) return;
  net_head(stream, net);
  for (int id : differing) {
    fprintf(stream, " %s ", word.text);
    write_size(stream, values[id], values2[id], 0);
    fprintf(stream, " %s %s\n", YNETLIST_KEYWORD("LAYER").text, Yreadpar_id2layer(id));
  }
}

void write_ignored_pins(FILE *stream) {
  if (!ICpin_ignoredG) return;
  YHASHENTRY *cursor = nullptr;
  for (void *d = Yhash_enumerateRE(ICpin_ignoredG, &cursor); d; d = Yhash_enumerateRE(ICpin_ignoredG, &cursor)) {
    YGPIN *pin = static_cast<YGPIN *>(d);
    if (!pin->inst || !pin->mpin) continue;
    fputs(YNETLIST_KEYWORD("PIN").text, stream);
    fprintf(stream, " %s %s", pin->inst->name, pin->mpin->name);
    fprintf(stream, " %s\n", YNETLIST_KEYWORD("IGNORE").text);
  }
}

}  // namespace

void Ynetlist_write_global_nets(FILE *stream) {
  if (!SAtime_global_netsG) return;
  for (void *d = Yrbtree_enumerate(SAtime_global_netsG, 1); d; d = Yrbtree_enumerate(SAtime_global_netsG, 0)) {
    const SAGLOBALNET *g = static_cast<const SAGLOBALNET *>(d);
    const YNET *net = net_at(g->net);
    const char *name = g->netname ? g->netname : net ? net->name : nullptr;
    if (!name) continue;
    bool create = net && net->by_constraint && (!g->netname || !strcmp(net->name, g->netname));
    fputs(YNETLIST_KEYWORD("NET").text, stream);
    if (create) fprintf(stream, " %s", YNETLIST_KEYWORD("CREATE").text);
    fprintf(stream, " %s %s", name, YNETLIST_KEYWORD("GLOBAL").text);
    // In the order the GLOBAL option takes them: the pin, then the
    // instance or model it is limited to.
    if (g->pin) fprintf(stream, " %s", g->pin);
    if (g->inst) fprintf(stream, " %s", g->inst);
    fputs("\n", stream);
  }
}

void Ynetlist_write_nets(FILE *stream, unsigned sections, int filters) {
  static const struct {
    int bit;
    const char *word;
  } flags[] = {
      {SANET_IGNORE_PLACE, "DO_NOT_PLACE"},
      {SANET_NO_ROUTE, "DO_NOT_GLOBAL_ROUTE"},
      {SANET_NO_DETAIL, "DO_NOT_DETAIL_ROUTE"},
  };
  bool routing = sections & CONS_ROUTING;
  for (int i = 1; i <= numnetsG; i++) {
    YNET *net = netarrayG[i];
    if (!net) continue;
    if ((filters & YNETLIST_NETS_IN_SET) && !Ynetlist_net_valid(i) && !(routing && Ynetlist_routing_exists(i)))
      continue;
    for (const auto &f : flags)
      if (net->flags & f.bit) {
        net_head(stream, net);
        fprintf(stream, " %s\n", YNETLIST_KEYWORD(f.word).text);
      }
    if (routing) Ynetlist_write_prerouting(stream, i, YROUTING_WR_GLOBAL);
    YNETSIZE *size = (filters & YNETLIST_NET_SIZES) ? Ystructure_net_size(i, 0) : nullptr;
    if (!size) continue;
    if (net->flags & SANET_WIDTH) write_sizes(stream, net, size->width, size->width2, "WIDTH", Yreadpar_width);
    if (net->flags & SANET_SPACING) write_sizes(stream, net, size->spacing, size->spacing2, "SPACING", default_spacing);
  }
  write_ignored_pins(stream);
}

void Ynetlist_write_priorities(FILE *stream) {
  if (!ICnet_priorityG) return;
  YHASHENTRY *cursor = nullptr;
  char *name = nullptr;
  // Priorities are never 0, so no entry has a null data word.
  for (void *d = Yhash_enumeratekRE(ICnet_priorityG, &name, &cursor); d;
       d = Yhash_enumeratekRE(ICnet_priorityG, &name, &cursor)) {
    fprintf(stream, "NET %s PRIORITY %ld", name, static_cast<long>(reinterpret_cast<intptr_t>(d)));
    const YNET *net = net_at(SAtime_net_index(name));
    fputs(net && net->norip ? " NORIPUP\n" : "\n", stream);
  }
}
