// The pin-increment file of incremental routing: the global-route
// connections of an earlier run, one line per pin, made into segments of
// the nets' first trees.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "structure.h"
#include "yfile.h"
#include "ymessage.h"
#include "yscale.h"
#include "satime.h"

namespace {

// A record of the file.
struct PINCR {
  std::string inst, model, pin;  // no model word for a junction
  bool has_model = false;
  // Two real pins that follow each other with the same seq are joined by a segment.
  int seq = 0;
  int x = 0, y = 0;
};

// The cast cuts toward zero, so half is added away from zero first: 2.5 becomes 3 and -2.5 becomes
// -3.
int round_away(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

// The instance's pin whose model pin has a port of that name, and the
// port's number among the model pin's usable ports.
YGPIN *pin_with_port(YINST *inst, const std::string &name, int *port) {
  // The port number counts from 1, and *port is left alone when nothing matches.
  for (YGPIN *p = inst->pins; p; p = p->next) {
    const std::vector<YPORT *> &ports = usable_ports(p->mpin);
    for (size_t k = 0; k < ports.size(); k++)
      if (ports[k]->name && name == ports[k]->name) {
        *port = static_cast<int>(k) + 1;
        return p;
      }
  }
  return nullptr;
}

// The model pin of the instance's model that owns a port of that name.
YMPIN *model_pin_with_port(YINST *inst, const std::string &name) {
  // Searches every port of the model pin, not just the usable ones, so it may succeed where
  // pin_with_port failed.
  for (YMPIN *m = inst->model->pins; m; m = m->next)
    for (YPORT *p = m->ports; p; p = p->next)
      if (p->name && name == p->name) return m;
  return nullptr;
}

// The pin a record names on its net, bound when the instance lacks it; null
// when the record takes no part.
YGPIN *record_pin(const PINCR &r, int net, int *port) {
  // The instance must exist; process_net_tree checks that before it calls.
  YINST *inst = Ystructure_inst_find(r.inst.c_str());
  YGPIN *pin = pin_with_port(inst, r.pin, port);
  if (!pin) {
    if (YMPIN *m = model_pin_with_port(inst, r.pin)) {
      // Binds the model pin to the net, gives it the record's coordinates, then searches again,
      // because the port number comes from that search.
      Ystructure_sigbind_setup(inst, inst->model);
      pin = Ystructure_signal_bind(netarrayG[net]->name, m->name);
      if (pin) {
        pgpin(pin)->x = r.x, pgpin(pin)->y = r.y;
        pin = pin_with_port(inst, r.pin, port);
      }
    }
    if (!pin) {
      Ymessage_print2(YMSG_ERROR, "read_pin_file", "could not find port %s for instance %s\n", r.pin.c_str(),
                      r.inst.c_str());
      return nullptr;
    }
  }
  // A pin on another net is refused, so a segment cannot join two nets.
  if (pin->net != net) {
    Ymessage_print2(YMSG_ERROR, "read_pin_file", "Port %s of instance %s is on an unexpected net.\n", r.pin.c_str(),
                    r.inst.c_str());
    Ymessage_print2(YMSG_ERROR, nullptr, "\tExpected net:%s (%d) but found :%s (%d).\n", netarrayG[net]->name, net,
                    pin->net >= 1 && pin->net <= numnetsG ? netarrayG[pin->net]->name : "", pin->net);
    return nullptr;
  }
  return pin;
}

// Walks the records while remembering the last real pin. A junction stores that pin when first met
// and is joined to the current one when met again. With A and J at seq 1, then B and J at seq 2, J
// stores A and the second J makes the segment A to B.
void process_net_tree(int net, std::vector<PINCR> &records) {
  // Within one seq the records with a model come first, so a junction finds its pin already in
  // prev. The stable sort keeps file order among equals.
  std::stable_sort(records.begin(), records.end(), [](const PINCR &a, const PINCR &b) {
    return a.seq != b.seq ? a.seq < b.seq : a.has_model > b.has_model;
  });
  struct Remembered {
    YGPIN *pin;
    int port;
  };
  std::unordered_map<std::string, Remembered> junctions;
  YGPIN *prev = nullptr;
  int prev_port = 0, prev_seq = 0;
  bool have_prev = false;
  for (const PINCR &r : records) {
    if (Ystructure_inst_find(r.inst.c_str())) {
      int port = 0;
      YGPIN *pin = record_pin(r, net, &port);
      if (have_prev && prev && pin && prev_seq == r.seq && prev != pin) make_segment(prev, prev_port, pin, port);
      // A refused record stores null here, which breaks the chain instead of joining the pins on
      // either side of it.
      prev = pin, prev_port = port, prev_seq = r.seq, have_prev = true;
      continue;
    }
    if (r.has_model) continue;
    auto found = junctions.find(r.inst);
    if (found == junctions.end()) {
      junctions[r.inst] = {prev, prev_port};
      continue;
    }
    // Copied before the erase destroys the entry. Once erased, a third record of the same junction
    // starts a new pair.
    Remembered j = found->second;
    junctions.erase(found);
    if (!j.pin || !prev) continue;
    if (j.pin->net != net) {
      Ymessage_print2(YMSG_ERROR, "process_net_tree", "Pseudo pin %s is on the wrong net:%d vs %d\n", r.inst.c_str(),
                      j.pin->net, net);
      continue;
    }
    if (j.pin != prev) make_segment(j.pin, j.port, prev, prev_port);
  }
}

}  // namespace

// The views in out point into line and are good only as long as its buffer.
int parse_pin_line(std::string_view line, PINLINE *out) {
  std::string_view w[11];
  int n = split_words(line, w, 11);
  *out = PINLINE{};
  if (n == 0) return PLACE_EMPTY;
  if (n != 9 && n != 10) return PLACE_SYNTAX;
  out->net = w[0];
  out->inst = w[2];
  if (n == 10) out->model = w[3], out->has_model = w[3] != "PSEUDO_MODEL";
  // Counting from the end covers both layouts: the pin is word 3 of nine or word 4 of ten, with x
  // and y right after it.
  out->pin = w[n - 6];
  char buffer[64];
  auto number = [&](std::string_view s, double *v) {
    if (s.empty() || s.size() >= sizeof buffer) return false;
    std::memcpy(buffer, s.data(), s.size());
    buffer[s.size()] = 0;
    char *end;
    *v = std::strtod(buffer, &end);
    return end == buffer + s.size() && std::isfinite(*v);
  };
  double seq;
  // The range test stands before the cast, since casting a double that int cannot hold is
  // undefined; fractions fail the comparison.
  if (!number(w[1], &seq) || !internal_coordinate(seq) || seq != static_cast<int>(seq)) return PLACE_SYNTAX;
  out->seq = static_cast<int>(seq);
  if (!number(w[n - 5], &out->x) || !number(w[n - 4], &out->y)) return PLACE_SYNTAX;
  return PLACE_LINE;
}

void read_pin_file() {
  std::string name = std::string(cktNameG) + ".pin_incr";
  FILE *in = Yfile_open(name.c_str(), "Zr", YFILE_FATAL | YFILE_REPORT);
  if (!in) return;
  // Ordered by net number, so trees are built in that order however the file is arranged.
  std::map<int, std::vector<PINCR>> nets;
  char *buffer = nullptr;
  size_t room = 0;
  int line = 0;
  for (ssize_t got; (got = getline(&buffer, &room, in)) >= 0;) {
    line++;
    PINLINE p;
    int kind = parse_pin_line(std::string_view(buffer, static_cast<size_t>(got)), &p);
    if (kind == PLACE_EMPTY) continue;
    if (kind == PLACE_SYNTAX) {
      Ymessage_print2(YMSG_ERROR, "find_cost", "Syntax error on line:%d\n", line);
      continue;
    }
    std::string net_name(p.net);
    int index = SAtime_net_index(net_name.c_str());
    YNET *net = index >= 1 && index <= numnetsG ? netarrayG[index] : nullptr;
    if (!net) {
      Ymessage_print2(YMSG_ERROR, "read_pin_file", "could not find net %s in .ckt description\n", net_name.c_str());
      continue;
    }
    if (net->flags & 0x08) continue;
    // Checked after scaling and before round_away casts the values to int.
    if (!internal_coordinate(Yscale_in(p.x)) || !internal_coordinate(Yscale_in(p.y))) {
      Ymessage_print2(YMSG_ERROR, "read_pin_file", "Coordinate out of range on line:%d\n", line);
      continue;
    }
    PINCR r;
    // Copies the words into strings, because the next getline overwrites the buffer that p's views
    // point into.
    r.inst = p.inst, r.model = p.model, r.pin = p.pin, r.has_model = p.has_model, r.seq = p.seq;
    r.x = round_away(Yscale_in(p.x)), r.y = round_away(Yscale_in(p.y));
    nets[index].push_back(std::move(r));
  }
  std::free(buffer);
  Yfile_close(in);
  for (auto &[net, records] : nets)
    if (net >= 1 && net <= numnetsG && !(netarrayG[net]->flags & NET_NO_ROUTE)) process_net_tree(net, records);
}
