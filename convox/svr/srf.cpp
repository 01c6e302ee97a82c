// SRF routing: NET lines select a net, SEG lines add wires on the n-th
// routing layer, VIA lines add the via between the first two (VIA23: the
// second and third) routing layers; coordinates in thousandths of a user
// unit.
#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "physical.h"
#include "svr_state.h"
#include "yfile.h"
#include "ymessage.h"
#include "yrouting.h"
#include "yrules.h"
#include "yscale.h"
#include "ystructure.h"
#include "ywiring.h"

namespace {

constexpr int kMostLayers = 14;

// The whole word as a decimal number, rounded as strtod rounds it.
bool number(const std::string &word, double *v) {
  const char *first = word.data(), *last = first + word.size();
  if (first != last && *first == '+') {  // from_chars takes no plus sign
    ++first;
    if (first != last && *first == '-') return false;
  }
  auto [end, error] = std::from_chars(first, last, *v);
  return error == std::errc() && end == last;
}

}  // namespace

int read_srf(const char *path) {
  std::vector<const char *> layers;
  for (int id = 1; id <= Yreadpar_numlayers(); ++id)
    if (Yreadpar_id2type(id) & YLAYER_ROUTING) layers.push_back(Yreadpar_id2layer(id));
  if (layers.size() > size_t(kMostLayers)) {
    Ymessage_print2(YMSG_ERROR, "fhread_srf", "%s: the technology has %d routing layers, SRF names at most %d. "
                    "Aborted.\n", path, int(layers.size()), kMostLayers);
    return 1;
  }
  const char *via12 = layers.size() >= 2 ? Yreadpar_vianame(layers[0], layers[1], 1) : nullptr;
  const char *via23 = layers.size() >= 3 ? Yreadpar_vianame(layers[1], layers[2], 1) : nullptr;
  std::string v12 = via12 ? via12 : "", v23 = via23 ? via23 : "";
  if (v12.empty()) {
    Ymessage_print2(YMSG_ERROR, "fhread_srf", "Need to have a valid via.  Aborted.\n");
    return 1;
  }
  FILE *fp = Yfile_open(path, "Zr", YFILE_REPORT);
  if (!fp) return 1;
  std::string area = path;
  if (size_t dot = area.rfind('.'); dot != std::string::npos) area.erase(dot);
  Yrouting_init(area.c_str(), -2, 0);
  if (!net_hash_tableG) Ystructure_init(nullptr, init_functionG);
  std::string line;
  std::vector<std::string> w;  // the line's words, their room kept from line to line
  int number_of_line = 0;
  while (svr_read_line(fp, line)) {
    ++number_of_line;
    svr_words(line, w);
    if (w.empty()) continue;
    if (!strcasecmp(w[0].c_str(), "NET") && w.size() == 6) {
      std::string copy = w[5];
      char *base = nullptr;
      int group = Ywiring_net_name(copy.data(), &base);
      Yrouting_net_group(base ? base : copy.data(), group, 0);
    } else if (!strcasecmp(w[0].c_str(), "SEG") && w.size() == 8) {
      double v[5];
      bool ok = true;
      for (int k = 0; k < 5; ++k) ok &= number(w[k + 1], &v[k]);
      // The layer number checked as a number before it is taken as a whole one.
      ok = ok && v[4] >= 1 && v[4] <= double(layers.size()) && v[4] == std::trunc(v[4]);
      int layer = ok ? int(v[4]) : 0;
      if (!ok) {
        Ymessage_print2(YMSG_ERROR, "read_srf", "%s line %d: no routing layer %s\n", path, number_of_line,
                        w[5].c_str());
        continue;
      }
      RoutingObject *wire = Yrouting_wire_init(layers[layer - 1], 2);
      Yrouting_wire_pt(wire, Yscale_in(v[0] / 1000), Yscale_in(v[1] / 1000), 3);
      Yrouting_wire_pt(wire, Yscale_in(v[2] / 1000), Yscale_in(v[3] / 1000), 3);
    } else if (!strncasecmp(w[0].c_str(), "VIA", 3) && w.size() >= 3) {
      double x, y;
      if (!number(w[1], &x) || !number(w[2], &y)) continue;
      bool upper = !strcasecmp(w[0].c_str(), "VIA23");
      if (upper && v23.empty()) {
        Ymessage_print2(YMSG_ERROR, "read_srf", "%s line %d: no via joins routing layers 2 and 3\n", path,
                        number_of_line);
        continue;
      }
      Yrouting_via((upper ? v23 : v12).c_str(), Yscale_in(x / 1000), Yscale_in(y / 1000), 0);
    }
  }
  Yfile_close(fp);
  Ymessage_print2(YMSG_PLAIN, "read_srf", "%s read.\n", path);
  return 0;
}
