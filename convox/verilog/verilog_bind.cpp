// Instance connections: the Verilog port list of a library model, positional
// and named connections, concatenations and bit-selects as bit lists,
// tie-offs and implicit nets.  Bindings stay symbolic until flattening.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "verilog_store.h"

namespace {

// The module being read; an implicit net found while binding is declared here, in the parent,
// while the ports come from the instance's own module.
VerilogModule *current() { return verilog_readerG->module.get(); }

const char *inst_name() { return verilog_readerG->inst ? verilog_readerG->inst->name.c_str() : ""; }

// Longer constants match by their tail too, so the text need not be exactly the four characters of
// 1'b0.
bool ends_with(const std::string &text, const char *tail) {
  size_t n = strlen(tail);
  return text.size() > 3 && text.size() >= n && !text.compare(text.size() - n, n, tail);
}

// "[" then a decimal number and somewhere a "]".
bool vector_bit(const char *name, std::string *base, int *index) {
  const char *open = strchr(name, '[');
  if (!open || !strchr(open, ']')) return false;
  base->assign(name, open - name);
  *index = atoi(open + 1);
  return true;
}

// Puts the newest binding at the front, so the list runs in the reverse order of the calls. A null
// net together with null bits records an open port, which bind_inst_ports later gives a net of its
// own or ties to a global.
void add_binding(VerilogNet *net, VerilogNet *port, std::unique_ptr<VerilogBits> bits) {
  VerilogBind b;
  b.net = net;
  b.port = port;
  b.bits = std::move(bits);
  verilog_readerG->inst->binds.insert(verilog_readerG->inst->binds.begin(), std::move(b));
}

// Every element of a bit list split into its bits and its net declared.
std::unique_ptr<VerilogBits> expand(VerilogBits &list) {
  auto out = std::make_unique<VerilogBits>();
  for (VerilogBitRef &e : list) {
    std::string name;
    VerilogBits bits;
    verilog_split_net(e.name, &name, &bits);
    // Declares the net or widens it in the parent module, so that the names in the finished list
    // can be found there when the design is flattened.
    check_implicit_net(current(), name, bits.empty() ? nullptr : &bits);
    if (bits.empty()) {
      // No bits from the split means the text named no bit-select: the element passes through with
      // the bit it already carried, where a negative one stands for the whole net.
      out->push_back({name, e.bit});
    } else {
      for (VerilogBitRef &b : bits) out->push_back(std::move(b));
    }
  }
  return out;
}

// A net of the same name that is not a port does not count. An escaped name is tried as written
// first, then without its backslash, because verilog_split_net also stores names without it.
VerilogNet *find_port(VerilogModule *model, const std::string &name) {
  if (VerilogNet *p = model->find(name); p && (p->flags & VNET_PORT)) return p;
  if (!name.empty() && name[0] == '\\')
    if (VerilogNet *p = model->find(name.substr(1)); p && (p->flags & VNET_PORT)) return p;
  return nullptr;
}

// True while connections are to be dropped: the scan only collects references, or the instance has
// no model to bind to.
bool ignored() {
  VerilogReader &r = *verilog_readerG;
  return verilog_scanning_references() || r.no_model;
}

}  // namespace

// Builds the port list from the model's pins once; a module that already has nets is returned as
// it stands. Pins named like bits of one vector are gathered into a single port whose range is
// known only after the last pin, so the vectors are finished in a second loop.
VerilogModule *verilog_library_ports(YMODEL *model) {
  VerilogModule *m = verilog_module(model->name);
  if (m && !m->nets.empty()) return m;
  if (!m) m = verilog_module_make(model->name, model);
  bool big_endian = umodeG & VUMODE_BIG_ENDIAN;
  std::unordered_map<std::string, VerilogNet *> vectors;
  for (YMPIN *pin = model->pins; pin; pin = pin->next) {
    std::string base;
    int index;
    if (vector_bit(pin->name, &base, &index)) {
      auto it = vectors.find(base);
      if (it == vectors.end()) {
        auto net = std::make_unique<VerilogNet>();
        net->name = base;
        net->flags = VNET_WHOLE | VNET_VECTOR | VNET_PORT;
        net->first = net->second = index;
        net->pin = pin;
        vectors[base] = m->add(std::move(net));
      } else {
        VerilogNet *v = it->second;
        // The range grows to cover each new index, whatever the order of the pins. D[2], D[0],
        // D[1] go from 2..2 to 0..2, stored as first 0 and second 2, or as first 2 and second 0 in
        // big-endian mode.
        int lo = std::min({v->first, v->second, index}), hi = std::max({v->first, v->second, index});
        v->first = big_endian ? hi : lo;
        v->second = big_endian ? lo : hi;
      }
      continue;
    }
    // A repeated pin name adds no second port.
    if (m->find(pin->name)) continue;
    auto net = std::make_unique<VerilogNet>();
    net->name = pin->name;
    net->flags = VNET_WHOLE | VNET_PORT;
    net->pin = pin;
    m->add(std::move(net));
  }
  for (auto &[base, v] : vectors) {
    if (v->first == v->second) {
      // A single bit stays a scalar port named with its index.
      m->by_name.erase(v->name);
      v->name = base + "[" + std::to_string(v->first) + "]";
      v->flags &= ~VNET_VECTOR;
      m->by_name[v->name] = v;
    } else {
      // Positions are counted from the first index, and -1 marks one that has no flat net yet.
      v->bits.assign(v->width(), -1);
    }
  }
  return m;
}

// Takes apart a plain name, name[i] or name[i:j]. For a plain name the bit list is left untouched,
// so callers pass an empty one and read empty as the whole net.
void verilog_split_net(std::string_view text, std::string *name, VerilogBits *bits) {
  // In an escaped name brackets are ordinary characters: \a[3] gives the name a[3] and no bits.
  if (!text.empty() && text[0] == '\\') {
    name->assign(text.substr(1));
    return;
  }
  size_t open = text.find('[');
  // Without a bracket at the very end the text is no bit-select and is taken whole as a name.
  if (open == std::string_view::npos || text.back() != ']') {
    name->assign(text);
    return;
  }
  std::string inside(text.substr(open + 1, text.size() - open - 2));
  name->assign(text.substr(0, open));
  size_t colon = inside.find(':');
  int i = atoi(inside.c_str());
  if (colon == std::string::npos) {
    bits->push_back({*name, i});
    return;
  }
  int j = atoi(inside.c_str() + colon + 1);
  // Lists the bits from the right-hand index to the left-hand one: d[3:0] gives 0, 1, 2, 3 and
  // d[0:3] gives 3, 2, 1, 0. bind_inst_ports relies on this, as it fills ports from their last
  // position. The end test follows the push, so d[2:2] gives one bit.
  for (int b = j;; b += j <= i ? 1 : -1) {
    bits->push_back({*name, b});
    if (b == i) break;
  }
}

// Finds the net a connection names, or declares it on the spot, as Verilog allows for undeclared
// nets in port connections. The result is never null. The bits, when given, set or widen the
// range.
VerilogNet *check_implicit_net(VerilogModule *module, const std::string &name, VerilogBits *bits) {
  bool warn = !(bmodeG & VBMODE_NO_IMPLICIT_WARNINGS);
  // With no bits these stay crossed, so lo <= hi fails below and the new net is a scalar.
  int lo = INT_MAX, hi = INT_MIN;
  if (bits)
    for (VerilogBitRef &b : *bits) lo = std::min(lo, b.bit), hi = std::max(hi, b.bit);
  VerilogNet *net = module->find(name);
  if (!net) {
    if (warn)
      Ymessage_print2(YMSG_WARNING, "check_implicit_net", "No wire %s for instance %s - implicit wire added.\n",
                      name.c_str(), inst_name());
    auto made = std::make_unique<VerilogNet>();
    made->name = name;
    made->kind = VKIND_WIRE;
    made->type = 11;
    net = module->add(std::move(made));
    // An implicit vector gets only the range seen so far, always ascending: a first use of x[5]
    // makes x[5:5], and a later x[2] widens it to x[2:5].
    if (bits && lo <= hi) {
      net->flags |= VNET_VECTOR;
      net->first = lo, net->second = hi;
      net->bits.assign(net->width(), -1);
    }
    return net;
  }
  if (!bits || bits->empty()) return net;
  if (!net->vector()) {
    Ymessage_print(YMSG_ERROR, "check_implicit_net", "Internal error\n");
    return net;
  }
  // Only an ascending range can grow. A bit outside a descending one changes nothing here and is
  // reported by element_index when the design is flattened.
  if (net->first <= net->second && (lo < net->first || hi > net->second)) {
    net->first = std::min(net->first, lo);
    net->second = std::max(net->second, hi);
    if (warn)
      Ymessage_print2(YMSG_WARNING, "check_implicit_net", "Expanding implicit vector %s[%d:%d]\n", name.c_str(),
                      net->first, net->second);
    // A lower first index shifts every position, so old entries could not be kept; make_nets fills
    // them again for each visit of the module.
    net->bits.assign(net->width(), -1);
  }
  return net;
}

// Finishes the connections of the current instance: queued positional ones are paired with the
// model's ports index by index, so both lists have to run in the same order. Each port still
// without a binding then gets an open one. The queue is emptied on every path, so nothing carries
// over to the next instance.
void Verilog_order_connects() {
  VerilogReader &r = *verilog_readerG;
  if (ignored()) {
    r.queue.clear();
    return;
  }
  if (!r.inst) {
    if (!(umodeG & VUMODE_PARTIAL) && Ywarnctrl("convox/Verilog_order_connects"))
      Ymessage_print(YMSG_ERROR, "Verilog_order_connects", "No instance set\n");
    r.queue.clear();
    return;
  }
  std::vector<VerilogConnection> queue = std::move(r.queue);
  // A moved-from vector has no guaranteed contents, hence the explicit clear.
  r.queue.clear();
  // A lone entry with neither name nor bits stands for an empty connection list, which must not
  // count as one signal against a model without ports.
  if (queue.size() == 1 && !queue[0].has_name && !queue[0].bits) queue.clear();
  std::vector<VerilogNet *> ports = r.inst->module->ports();
  size_t i = 0;
  // An entry without name or bits is passed over, and its port is then handled as unbound below.
  // Fewer connections than ports is no error either.
  for (; i < queue.size() && i < ports.size(); ++i) {
    if (queue[i].bits) Verilog_bind_concat(queue[i].bits.get(), ports[i]->name.c_str());
    else if (queue[i].has_name) Verilog_bind_net(queue[i].name.c_str(), ports[i]->name.c_str());
  }
  // Surplus connections are an error. The pairs that did fit are already bound by now, but the
  // remaining steps are skipped.
  if (i < queue.size()) {
    std::string text = "Module/instance port number mismatch for instance " + r.inst->name + ", model " +
                       r.inst->module->name + " in module " + r.module_name;
    Ymessage_print3(YMSG_ERROR, "Verilog_order_connects", "%s", text.c_str());
    std::string signals = "signals to bind :";
    for (auto it = queue.rbegin(); it != queue.rend(); ++it) signals += " " + it->name + (it->bits ? "[]" : "");
    std::string pins = "pins to bind in model (" + r.inst->module->name + ") :";
    for (auto it = ports.rbegin(); it != ports.rend(); ++it) pins += " " + (*it)->name;
    Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", signals.c_str());
    Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", pins.c_str());
    return;
  }
  for (VerilogNet *p : ports) {
    bool bound = false;
    for (VerilogBind &b : r.inst->binds)
      if (b.port == p) bound = true;
    if (bound) continue;
    if (!verilog_quiet())
      Ymessage_print2(YMSG_WARNING, "InitUnboundPorts", "Port %s not bound for instance %s\n", p->name.c_str(),
                      r.inst->name.c_str());
    add_binding(nullptr, p, nullptr);
  }
}

// Binds one net, bit-select or waiting concatenation to a named port of the current instance. A
// null net text means that no net was named: a concatenation held by the reader is then used if
// the port can take it, else the port is recorded as open.
void Verilog_bind_net(const char *net_text, const char *port_name) {
  VerilogReader &r = *verilog_readerG;
  if (ignored()) return;
  if (!r.inst) {
    Ymessage_print(YMSG_ERROR, "Verilog_bind_net", "No instance set\n");
    return;
  }
  VerilogSettings &s = verilog_settingsG;
  std::string text = net_text ? net_text : "";
  int tie_kind = 0;
  // A constant becomes an ordinary net when a tie-off name is set: with VSS as the low one, 1'b0
  // binds the net VSS. Without a setting the constant's text itself is used as the net name.
  if (net_text && !s.tieoff_lo.empty() && ends_with(text, "1'b0")) text = s.tieoff_lo, tie_kind = VKIND_SUPPLY0;
  else if (net_text && !s.tieoff_hi.empty() && ends_with(text, "1'b1")) text = s.tieoff_hi, tie_kind = VKIND_SUPPLY1;
  VerilogNet *net = nullptr;
  std::unique_ptr<VerilogBits> bits;
  if (net_text) {
    std::string name;
    VerilogBits list;
    verilog_split_net(text, &name, &list);
    net = check_implicit_net(current(), name, list.empty() ? nullptr : &list);
    // The supply kind is what makes make_nets treat the net as global, so that it keeps one
    // unprefixed name at every level.
    if (tie_kind) net->kind = tie_kind;
    if (!list.empty()) bits = std::make_unique<VerilogBits>(std::move(list));
  }
  VerilogModule *model = r.inst->module;
  VerilogNet *port = find_port(model, port_name ? port_name : "");
  // The model of a dummy instance has no known ports, so each port named in a connection is
  // created: as a pin of the database model and as a scalar port of the module, which must agree
  // when the instance is made.
  if (!port && r.dummy_inst && port_name) {
    Ystructure_model_setup(model->model, model->model, nullptr, nullptr);
    Ystructure_pin_name(port_name, 0);
    Ystructure_pin_type("I");
    Ystructure_pin_end();
    auto p = std::make_unique<VerilogNet>();
    p->name = port_name;
    p->flags = VNET_WHOLE | VNET_PORT;
    p->type = 2;
    port = model->add(std::move(p));
  }
  if (!port) {
    Ymessage_print2(YMSG_ERROR, "Verilog_bind_net", "No port %s for instance %s model:%s\n", port_name ? port_name : "",
                    r.inst->name.c_str(), model->name.c_str());
    bool first = true;
    size_t n = port_name ? strlen(port_name) : 0;
    for (auto &p : model->nets) {
      // Lists the ports that begin with the wanted name; compare answers 0 for a match, which
      // keeps the port in the list.
      if (!(p->flags & VNET_PORT) || p->name.compare(0, n, port_name ? port_name : "")) continue;
      if (first) Ymessage_print(YMSG_IMMEDIATE, nullptr, "Closely named ports:\n"), first = false;
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, " %s", p->name.c_str());
      if (p->vector()) Ymessage_print2(YMSG_IMMEDIATE, nullptr, " which is a vector [%d,%d]", p->first, p->second);
      else Ymessage_print(YMSG_IMMEDIATE, nullptr, " which is not a vector");
      Ymessage_print(YMSG_IMMEDIATE, nullptr, "\n");
    }
    return;
  }
  const char *iname = r.inst->name.c_str();
  if (bits) {
    if (bits->size() > 1 && !port->vector()) {
      Ymessage_print2(YMSG_ERROR, "Verilog_bind_net", "Attempt to bind vector %s to single port %s for instance %s\n",
                      text.c_str(), port->name.c_str(), iname);
      return;
    }
    // A vector port of width 1 may take a single bit; only wider ones are refused.
    if (bits->size() == 1 && port->vector() && port->width() > 1) {
      Ymessage_print2(YMSG_ERROR, "Verilog_bind_net",
                      "Attempt to bind single net %s to vector port %s for instance %s\n", text.c_str(),
                      port->name.c_str(), iname);
      return;
    }
  } else if (net && net->vector() != port->vector()) {
    // A scalar and a one-bit vector are reconciled through a one-element bit list, with a warning.
    // Bit -1 stands for the whole scalar net, while a one-bit vector net gives its only index.
    if (port->vector() && port->width() == 1) {
      Ymessage_print2(YMSG_WARNING, "Verilog_bind_net", "Port type mismatch for net %s and port %s for instance %s\n",
                      net->name.c_str(), port->name.c_str(), iname);
      bits = std::make_unique<VerilogBits>(VerilogBits{{net->name, -1}});
    } else if (net->vector() && net->width() == 1) {
      Ymessage_print2(YMSG_WARNING, "Verilog_bind_net", "Port type mismatch for net %s and port %s for instance %s\n",
                      net->name.c_str(), port->name.c_str(), iname);
      bits = std::make_unique<VerilogBits>(VerilogBits{{net->name, net->first}});
    } else if (!net->vector() && !r.concat.empty()) {
      bits = std::make_unique<VerilogBits>(VerilogBits{{net->name, -1}});
    } else {
      Ymessage_print2(YMSG_ERROR, "Verilog_bind_net", "Port type mismatch for net %s and port %s for instance %s\n",
                      net->name.c_str(), port->name.c_str(), iname);
      return;
    }
  }
  if (!net && !r.concat.empty() && (port->vector() || r.dummy_inst)) {
    bits = expand(r.concat);
    // Cleared once used, so that the next port does not receive the same concatenation.
    r.concat.clear();
  }
  if (net_text && !net) {
    Ymessage_print(YMSG_ERROR, "Verilog_bind_net", "Net name problems");
    return;
  }
  // Both net and bits may be set, as for a bit-select; flattening then goes by the bits.
  add_binding(net, port, std::move(bits));
}

// Binds a concatenation to a vector port. Widths are not compared here: flattening refuses a list
// with more bits than the port has.
void Verilog_bind_concat(VerilogBits *list, const char *port_name) {
  VerilogReader &r = *verilog_readerG;
  if (!r.inst) {
    Ymessage_print(YMSG_ERROR, "Verilog_bind_concat", "No instance set\n");
    return;
  }
  VerilogNet *port = find_port(r.inst->module, port_name);
  if (!port) {
    Ymessage_print2(YMSG_ERROR, "Verilog_bind_concat", "No port %s for instance %s\n", port_name, r.inst->name.c_str());
    return;
  }
  if (!port->vector()) {
    Ymessage_print2(YMSG_ERROR, "Verilog_bind_concat", "Attempt to bind vector to non-vector port %s for instance %s\n",
                    port_name, r.inst->name.c_str());
    return;
  }
  add_binding(nullptr, port, expand(*list));
}
