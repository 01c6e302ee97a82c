// Flattening the module hierarchy into the flat design: nets per module
// level named by path, instances per leaf cell, port bindings turned into
// net indexes, continuous assignments joined into nets, and the services
// around the hierarchy (used models, the check before native writing).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <map>
#include <unordered_set>

#include "native.h"

#include "timing.h"
#include "verilog_store.h"
#include "yfile.h"
#include "ymalloc.h"

namespace {

using GlobalSet = std::unordered_set<std::string>;

// What one flattening run gathers. The assigned pairs wait until the whole hierarchy is walked,
// because merging moves pins between nets. The module set holds just the path from the top to the
// current level, so a module may be used many times but not inside itself.
struct Walk {
  std::vector<std::pair<int, int>> assigned;      // net index pairs made equal
  std::unordered_set<VerilogModule *> in_progress;  // modules being walked (guards recursion)
};

// The user's vector format, used only when it holds exactly one %d and no
// other conversion: it is handed to the formatter.
const char *index_format() {
  const char *f = index_formatG;
  if (!f) return "[%d]";
  int conversions = 0;
  for (const char *p = f; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    // One plain %d passes, so <%d> turns bit 3 into <3>. A width as in %02d, another conversion or
    // a second %d falls back to the default, since the formatter is given exactly one int.
    if (p[1] != 'd' || ++conversions > 1) return "[%d]";
  }
  return conversions == 1 ? f : "[%d]";
}

// The top level has an empty path, so its names stay bare; below it, with / as divider, net n of
// instance u1 becomes u1/n.
std::string joined(const std::string &path, const std::string &name) {
  return path.empty() ? name : path + verilog_divider() + name;
}

// The table holds small integers in the value pointer itself, not addresses. 0 means no setting, 1
// keeps the instance whole and other values flatten it.
int stop_value(YHASH *table, const std::string &key) {
  if (!table) return 0;
  return static_cast<int>(reinterpret_cast<intptr_t>(Yhash_find(table, key.c_str())));
}

// Nets of one module level; answers the global set of the level's instances.
GlobalSet make_nets(VerilogModule *m, const std::string &path, const GlobalSet &above, bool top) {
  // A copy, so supplies declared in this module are global for it and the levels below, but not
  // for its parent or siblings.
  GlobalSet set = above;
  for (auto &n : m->nets) {
    if (n->flags & VNET_BIT) continue;  // made with its vector
    bool global = n->kind == VKIND_SUPPLY0 || n->kind == VKIND_SUPPLY1;
    if (global) set.insert(n->name);
    // Below the top, bind_inst_ports has already given the ports the parent's net indexes; new
    // nets here would cut that connection.
    if (!top && (n->flags & VNET_PORT)) continue;
    auto name_of = [&](const std::string &name) {
      return top || global || set.count(name) ? name : joined(path, name);
    };
    if (!n->vector()) {
      n->index = Ystructure_add_signal(name_of(n->name).c_str());
      // 0x400 marks a global net; merge_assignments looks at it when it picks a survivor.
      if (global && n->index > 0) netarrayG[n->index]->flags |= 0x400;
      // Only ports of the top module get port cells, as a port further down is just a connection
      // between levels.
      if (top && (n->flags & VNET_PORT) && !(umodeG & VUMODE_NO_PORT_CELLS))
        make_icportcell(n->name.c_str(), n->index, n->type, nullptr, 0, -1, -1, -1, -1);
      continue;
    }
    // The module object is shared by all its instances, so the indexes of an earlier visit are
    // thrown away and hold only for the current one.
    n->bits.assign(n->width(), -1);
    int step = n->first <= n->second ? 1 : -1;
    // k counts positions from the first index, so in [7:0] position 0 is bit 7. The end test sits
    // after the body so that the last bit is made for either direction.
    for (int b = n->first, k = 0;; b += step, ++k) {
      std::string bit = verilog_bit_name(n->name, b);
      int index = Ystructure_add_signal(name_of(bit).c_str());
      n->bits[k] = index;
      if (global && index > 0) netarrayG[index]->flags |= 0x400;
      if (top && (n->flags & VNET_PORT) && !(umodeG & VUMODE_NO_PORT_CELLS))
        make_icportcell(bit.c_str(), index, n->type, nullptr, 0, -1, -1, -1, -1);
      if (b == n->second) break;
    }
  }
  return set;
}

// The net index of one bit-list element in module m; -1 after an error.
int element_index(VerilogModule *m, const VerilogBitRef &e, VerilogNet *port, const VerilogInst &inst) {
  // Gives a positive net index for a single bit, 0 for a whole net that the caller must copy
  // itself, and -1 after a message.
  VerilogNet *net = m->find(e.name);
  if (!net) {
    Ymessage_print2(YMSG_ERROR, "bind_inst_ports", "Can't find net %s bound to port %s on instance %s\n",
                    e.name.c_str(), port->name.c_str(), inst.name.c_str());
    return -1;
  }
  if (e.bit < 0) return 0;  // the whole net: the caller copies it
  if (!net->vector()) {
    Ymessage_print2(YMSG_ERROR, "find_verilog_concat_port", "Net %s for module %s is not a vector\n",
                    e.name.c_str(), m->name.c_str());
    return -1;
  }
  // The position counts from the first index: bit 5 is position 2 in [7:0] and position 5 in
  // [0:7].
  int position = net->first <= net->second ? e.bit - net->first : net->first - e.bit;
  if (position < 0 || position >= static_cast<int>(net->bits.size()) || net->bits[position] == -1) {
    Ymessage_print2(YMSG_ERROR, "bind_inst_ports", "Internal error while processing net:%s\n", e.name.c_str());
    return -1;
  }
  return net->bits[position];
}

// The bindings of an instance as net indexes on its model's ports; false
// after the first error.
bool bind_inst_ports(VerilogInst &inst, VerilogModule *m, const std::string &path, const std::string &q,
                     const GlobalSet &set) {
  // The results are written into the child module's own port nets, which all its instances share.
  // They hold only until the next instance of that child is bound, so walk_instance uses them at
  // once.
  VerilogModule *child = inst.module;
  for (auto &p : child->nets)
    if ((p->flags & VNET_PORT) && !(p->flags & VNET_BIT)) {
      // Clears what the previous instance of this module left behind; otherwise its nets would
      // show through on ports not bound this time.
      p->index = 0;
      if (p->vector()) p->bits.assign(p->width(), -1);
    }
  bool vhdl = umodeG & VUMODE_VHDL;
  for (VerilogBind &b : inst.binds) {
    VerilogNet *port = b.port;
    if (!port) continue;
    if (b.bits) {
      if (!port->vector() && b.bits->size() > 1) {
        Ymessage_print2(YMSG_ERROR, "bind_inst_ports",
                        "Port %s for module %s is not a vector. Bound to a concatenation in instance %s\n",
                        port->name.c_str(), child->name.c_str(), inst.name.c_str());
        return false;
      }
      // Bit lists start at the right-hand end, so the port is filled from its last position down.
      // For a port [3:0] bound to a[3:0], the list a[0] to a[3] puts a[0] at position 3, which is
      // port bit 0.
      int pos = port->vector() ? static_cast<int>(port->bits.size()) - 1 : 0;
      auto put = [&](int index) {
        if (!port->vector()) {
          port->index = index;
          return true;
        }
        // The list has more bits than the port has positions.
        if (pos < 0) {
          Ymessage_print(YMSG_ERROR, "bind_inst_ports", "Can not bind net:unknown\n");
          return false;
        }
        port->bits[pos--] = index;
        return true;
      };
      for (const VerilogBitRef &e : *b.bits) {
        int index = element_index(m, e, port, inst);
        if (index < 0) return false;
        if (index > 0) {
          if (!put(index)) return false;
          continue;
        }
        VerilogNet *net = m->find(e.name);
        if (net->vector()) {
          // A whole vector inside a concatenation is taken from its last position, the same
          // right-to-left order as a split bit-select.
          for (auto it = net->bits.rbegin(); it != net->bits.rend(); ++it)
            if (!put(*it)) return false;
        } else if (net->index <= 0) {
          Ymessage_print2(YMSG_ERROR, "bind_inst_ports", "Bad port binding for port %s on instance %s\n",
                          port->name.c_str(), inst.name.c_str());
          return false;
        } else if (!put(net->index)) {
          return false;
        }
      }
      continue;
    }
    if (VerilogNet *net = b.net) {
      if (net->vector()) {
        if (!port->vector()) {
          Ymessage_print2(YMSG_ERROR, "bind_inst_ports",
                          "Port %s for module %s is not a vector. Bound to a vector in instance %s\n",
                          port->name.c_str(), child->name.c_str(), inst.name.c_str());
          return false;
        }
        if (vhdl && !(net->flags & VNET_PORT)) continue;
        // Whole vectors are joined position by position, not by index number: for a net [0:3] on a
        // port [3:0], net bit 0 meets port bit 3.
        for (size_t k = 0; k < port->bits.size() && k < net->bits.size(); ++k) port->bits[k] = net->bits[k];
        continue;
      }
      if (vhdl && !(net->flags & VNET_PORT) && net->index <= 0)
        net->index = Ystructure_add_signal((set.count(port->name) ? port->name : joined(path, net->name)).c_str());
      if (net->index <= 0) {
        Ymessage_print2(YMSG_ERROR, "bind_inst_ports", "Bad port binding for port %s on instance %s (%s)\n",
                        port->name.c_str(), inst.name.c_str(), path.empty() ? "toplevel" : path.c_str());
        return false;
      }
      if (port->vector()) port->bits.assign(port->bits.size(), net->index);
      else port->index = net->index;
      continue;
    }
    // An unconnected port gets a net of its own; a global one the global net.
    bool explicit_globals = bmodeG & VBMODE_GLOBAL_EXPLICIT;
    auto own = [&](const std::string &name) {
      // Without explicit globals the index stays 0, which bind_model_ports takes as a pin to leave
      // unconnected. For any other name, open port Z of instance u1 gets the net u1/Z, with / as
      // divider.
      if (set.count(name)) return explicit_globals ? Ystructure_add_signal(name.c_str()) : 0;
      return Ystructure_add_signal(joined(q, name).c_str());
    };
    if (!port->vector()) {
      port->index = own(port->name);
    } else {
      int step = port->first <= port->second ? 1 : -1;
      for (int bit = port->first, k = 0;; bit += step, ++k) {
        port->bits[k] = own(verilog_bit_name(port->name, bit));
        if (bit == port->second) break;
      }
    }
  }
  return true;
}

// A kept module's vector ports get bit ports of their own, once: each
// named by the vector format and placed after its vector, which stays the
// port that the module's instances bind to.
void split_vector_ports(VerilogModule *child) {
  for (size_t i = 0; i < child->nets.size(); ++i) {
    VerilogNet *v = child->nets[i].get();
    // The flag makes the split happen once per module, however many instances are kept. The bit
    // ports inserted behind are scalars, so the loop passes over them.
    if (!(v->flags & VNET_PORT) || !v->vector() || (v->flags & VNET_SPLIT)) continue;
    v->flags |= VNET_SPLIT;
    int step = v->first <= v->second ? 1 : -1;
    for (int bit = v->first, k = 0;; bit += step, ++k) {
      auto b = std::make_unique<VerilogNet>();
      b->name = verilog_bit_name(v->name, bit);
      b->type = v->type;
      b->kind = v->kind;
      b->flags = VNET_WHOLE | VNET_PORT | VNET_BIT;
      // A bit port stores no index of its own but points to its place in the vector, since the
      // vector's indexes change with each instance.
      b->split_of = v;
      b->split_position = k;
      // Bits go directly behind their vector in range order: a port [1:0] at position 2 puts bit 1
      // at 3 and bit 0 at 4. The insert may move the list's storage, but v stays valid because the
      // nets are held by pointer.
      child->nets.insert(child->nets.begin() + static_cast<long>(i) + 1 + k, std::move(b));
      if (bit == v->second) break;
    }
  }
}

// Binds the ports of a module's model on the instance just made: a leaf's
// vector bit by bit, a kept module's through its bit ports.
void bind_model_ports(VerilogModule *child, const char *routine, bool kept) {
  auto one = [&](int index, const std::string &pin) {
    // 0 is a deliberately open pin, such as a global that is not made explicit; it is no error and
    // binds nothing.
    if (index == 0) return;
    if (index < 0 || index > numnetsG || !netarrayG[index]) {
      Ymessage_print2(YMSG_ERROR, routine, "net index out of range:%d\n", index);
      return;
    }
    Ystructure_signal_bind(netarrayG[index]->name, pin.c_str());
  };
  // Comes before the loop, because it inserts into the list that the loop walks.
  if (kept) split_vector_ports(child);
  for (auto &p : child->nets) {
    // A split vector is represented by its bit ports, so binding it as well would connect each bit
    // twice.
    if (!(p->flags & VNET_PORT) || (p->flags & VNET_SPLIT)) continue;
    if (p->flags & VNET_BIT) {
      int index = p->split_of->bits[p->split_position];
      if (index > numnetsG || !netarrayG[index]) {
        Ymessage_print2(YMSG_ERROR, routine, "could not find pin:%s in model:%s\n", p->name.c_str(),
                        child->name.c_str());
        continue;
      }
      one(index, p->name);
      continue;
    }
    if (!p->vector()) {
      one(p->index, p->name);
      continue;
    }
    int step = p->first <= p->second ? 1 : -1;
    for (int bit = p->first, k = 0;; bit += step, ++k) {
      // The pin name is built with the user's vector format, so that format has to agree with the
      // pin names of the leaf's model.
      one(p->bits[k], verilog_bit_name(p->name, bit));
      if (bit == p->second) break;
    }
  }
}

// Expects bind_inst_ports to have just run for this instance, because it reads the net indexes
// left on the child's ports. The lookup by name confirms that the database took the instance
// before pins are bound to it.
void make_instance(const std::string &q, VerilogModule *child, const char *routine, bool kept) {
  YINST *inst = Ystructure_inst_init(q.c_str(), child->model->name, 0);
  if (!inst || !Ystructure_inst_find(q.c_str())) {
    Ymessage_print2(YMSG_ERROR, routine, "Can't find instance:%s\n", q.c_str());
    return;
  }
  bind_model_ports(child, routine, kept);
}

// Declared ahead because walk_instance and flatten_module call each other to go down the
// hierarchy.
void flatten_module(VerilogModule *m, const std::string &path, const GlobalSet &set, Walk &walk);

// Binds the instance's ports, decides whether it stays one cell or is dissolved, and then either
// makes a flat instance or walks into the module. After a failed binding the instance is left out
// with everything below it, and the walk goes on with the next one.
void walk_instance(VerilogInst &inst, VerilogModule *m, const std::string &path, const GlobalSet &set, Walk &walk) {
  VerilogModule *child = inst.module;
  if (!child || !child->model) return;
  std::string q = joined(path, inst.name);
  if (!bind_inst_ports(inst, m, path, q, set)) return;
  bool has_insts = !child->insts.empty();
  bool keep = has_insts && child->model->boundary;
  if (has_insts) {
    // A setting for the instance path wins over one for the model, and either wins over the
    // boundary mark: 2 for path u1 dissolves that instance even if its model has 1.
    int stop = stop_value(apr_stopG, q);
    if (!stop) stop = stop_value(apr_model_stopG, child->name);
    if (stop) keep = stop == 1;
  } else if (int stop = stop_value(apr_model_stopG, child->name)) {
    // A leaf becomes an instance in any case; keep only decides whether its vector ports are split
    // into bit ports.
    keep = stop == 1;
  }
  // In VHDL mode a boundary model is kept whatever the stop tables say.
  if ((umodeG & VUMODE_VHDL) && child->model->boundary) keep = true;
  // Done before going down, so the parameters of a path are handled before those of the instances
  // below it.
  process_parameters(q.c_str(), child->name.c_str(), m->name.c_str());
  if (keep || !has_insts) {
    if (!has_insts) {
      child->model = verilog_find_model(child->name.c_str(), child, 0);
      if (!verilog_quiet())
        Ymessage_print2(YMSG_PLAIN, nullptr, "Add instance %s of model %s\n", q.c_str(), child->name.c_str());
    }
    make_instance(q, child, keep ? "instantiate_sub_inst" : "add_verilog_instance", keep);
    return;
  }
  // The child is already open somewhere above, so walking into it again would never end. Kept and
  // leaf instances have returned before this point and need no check.
  if (walk.in_progress.count(child)) {
    Ymessage_print2(YMSG_ERROR, "flatten_module", "Module %s instantiates itself through instance %s\n",
                    child->name.c_str(), q.c_str());
    return;
  }
  // The child's own nets, then its instances: the ports keep what the
  // binding gave them while the level is walked.
  GlobalSet below = make_nets(child, q, set, false);
  flatten_module(child, q, below, walk);
}

// Names of the module's nets and bits mapped to their indexes.
int assign_side(VerilogModule *m, const std::string &text) {
  std::string name;
  VerilogBits bits;
  verilog_split_net(text, &name, &bits);
  // The module's own nets are tried first: a scalar by its name, or a vector by exactly one bit
  // within range. The indexes are those of the visit in progress.
  if (VerilogNet *n = m->find(name)) {
    if (bits.empty() && !n->vector()) return n->index;
    if (bits.size() == 1 && n->vector()) {
      int position = n->first <= n->second ? bits[0].bit - n->first : n->first - bits[0].bit;
      if (position >= 0 && position < static_cast<int>(n->bits.size())) return n->bits[position];
    }
  }
  // Anything else, a name unknown to the module included, is tried as a net name of the flat
  // design; flatten_module reports a result of 0 or less.
  return SAtime_net_index(text.c_str());
}

void flatten_module(VerilogModule *m, const std::string &path, const GlobalSet &set, Walk &walk) {
  // Entered here and erased at the end, so the set mirrors the open path and not the modules seen
  // so far.
  walk.in_progress.insert(m);
  for (auto &inst : m->insts) {
    // A child's ports are overwritten by every instance of it: keep this
    // level's bindings of the module's own ports (the child may be m itself
    // only through an error, which walk_instance refuses).
    walk_instance(*inst, m, path, set, walk);
  }
  // Both sides have to resolve to a net. If one does not, this assignment is reported and dropped
  // while the others still count.
  for (VerilogAssign &a : m->assigns) {
    int left = assign_side(m, a.left), right = assign_side(m, a.right);
    if (left > 0 && right > 0) {
      walk.assigned.emplace_back(left, right);
      continue;
    }
    Ymessage_print2(YMSG_ERROR, "verilog_bind_module_assignments", "Could not process assignment:%s <- %s\n",
                    a.left.c_str(), a.right.c_str());
    std::string reason = "   module:" + m->name + " Reason:could not find net[s]:";
    if (left <= 0) reason += " " + a.left;
    if (right <= 0) reason += " " + a.right;
    Ymessage_print2(YMSG_ERROR, nullptr, "%s\n", reason.c_str());
  }
  walk.in_progress.erase(m);
}

// Looks only at the tail, so a constant's net below the top, such as u1/1'b0, is recognized as
// well.
bool constant_name(const char *name) {
  size_t n = strlen(name);
  return n >= 4 && (!strcmp(name + n - 4, "1'b0") || !strcmp(name + n - 4, "1'b1"));
}

// Goes through the instances with a pin on the net, since a net itself does not record that it is
// a port.
bool is_port_net(int index) {
  for (YGPIN *p = netarrayG[index]->pins; p; p = p->netnext)
    if (p->inst && FHisa_zorvex_io(p->inst, nullptr)) return true;
  return false;
}

// Sets of assigned nets, each merged into one surviving net.
struct AssignSets {
  // Indexed by net index. An entry that is its own parent represents its set, and find shortens
  // the chains as it climbs.
  std::vector<int> parent;
  int find(int i) { return parent[i] == i ? i : parent[i] = find(parent[i]); }
};
// Outlives the flattening run, because write_verilog_assigns reports the sets from it later.
AssignSets assign_setsS;

void merge_assignments(const std::vector<std::pair<int, int>> &pairs) {
  AssignSets &s = assign_setsS;
  // Grows with the net array and gives each new net a set of its own: from 5 to 9 entries, slots 5
  // to 8 receive the values 5 to 8. Sets already there are kept.
  if (static_cast<int>(s.parent.size()) <= numnetsG) {
    size_t old = s.parent.size();
    s.parent.resize(numnetsG + 1);
    std::iota(s.parent.begin() + old, s.parent.end(), static_cast<int>(old));
  }
  for (auto [a, b] : pairs) {
    int ra = s.find(a), rb = s.find(b);
    // The pairs (7,3) and (7,5) first put 7 under 3 and then 5 under 3, so net 3 represents all
    // three.
    if (ra != rb) s.parent[std::max(ra, rb)] = std::min(ra, rb);  // the smaller index represents
  }
  std::unordered_map<int, std::vector<int>> members;
  // Looking up the key creates an empty entry, which limits the work to sets touched by this run.
  // The next loop then adds the members in rising index order, including those joined by earlier
  // runs.
  for (auto [a, b] : pairs) members[s.find(a)], members[s.find(b)];
  for (int i = 1; i <= numnetsG && i < static_cast<int>(s.parent.size()); ++i)
    if (members.count(s.find(i)) && s.find(i) != i) members[s.find(i)].push_back(i);
  for (auto &[rep, others] : members) {
    std::vector<int> all{rep};
    all.insert(all.end(), others.begin(), others.end());
    // The survivor: a port net of the top level, else the representative
    // unless it is a constant, else the last global or first other member.
    int survivor = 0;
    // Keeps the first port net found; with several in one set, the others give up their pins to
    // it. Constants are passed over, so a set with net 3 named 1'b0 and net 5 normally survives as
    // net 5.
    for (int i : all)
      if (!constant_name(netarrayG[i]->name) && is_port_net(i)) survivor = survivor ? survivor : i;
    if (!survivor && !constant_name(netarrayG[rep]->name)) survivor = rep;
    if (!survivor)
      for (int i : all)
        if (!constant_name(netarrayG[i]->name) && (netarrayG[i]->flags & 0x400)) survivor = i;
    if (!survivor)
      for (int i : all)
        if (!constant_name(netarrayG[i]->name)) {
          survivor = i;
          break;
        }
    // Reached when the set holds nothing but constants.
    if (!survivor) survivor = rep;
    YNET *keep = netarrayG[survivor];
    for (int i : all) {
      if (i == survivor) continue;
      YNET *gone = netarrayG[i];
      // Each pin is unlinked from the losing net, gets the survivor's index and goes to the front
      // of its list. Both the index and the chain must change, or the pin and its net would
      // disagree. The emptied net stays in the array, so other indexes remain valid.
      while (YGPIN *p = gone->pins) {
        gone->pins = p->netnext;
        p->net = survivor;
        p->netnext = keep->pins;
        keep->pins = p;
      }
    }
  }
}

// Fixed placements of the top model's instances, given in the model's
// centred frame, carried to the flat instances of the same names that have
// none: shifted to the design's frame, absolute values kept.
void verilog_top_level_fixed_cons(YMODEL *top) {
  if (!top) return;
  // Half the model's size, rounded up, moves the origin from the centre to the corner: with a
  // width of 101, dx is 51 and a centred x of -10 becomes 41.
  double dx = std::ceil(top->extent[0] / 2.0), dy = std::ceil(top->extent[1] / 2.0);
  auto fixed = [](unsigned char origins, int corner) {
    // One byte holds the origin kinds of both corners, the low four bits for corner 1 and the high
    // four for corner 2.
    return ((corner == 1 ? origins : origins >> 4) & 0xf) == YFIX_ORIGIN_FIXED;
  };
  for (YMINST *m = top->minsts; m; m = m->next) {
    // The bare name is enough for the lookup, because top-level instances have no path prefix.
    YINST *inst = m->fixcons && m->name ? Ystructure_inst_find(m->name) : nullptr;
    // A placement the flat instance already has wins over the model's.
    if (!inst || inst->fixcons) continue;
    Ystructure_fix_init(inst);
    Ystructure_fix_type(m->fixcons->type);
    YFIXCONS *fc = inst->fixcons;
    fc->orient = m->fixcons->orient;
    fc->flags = m->fixcons->flags;
    fc->valid_orient = m->fixcons->valid_orient;
    // Appending through the tail pointer keeps the locations in the model's order.
    YFIXLOC **tail = &fc->locs;
    for (const YFIXLOC *from = m->fixcons->locs; from; from = from->next) {
      auto *loc = static_cast<YFIXLOC *>(Ymalloc_calloc(1, sizeof(YFIXLOC)));
      *loc = *from;
      // The struct copy also took the source's link; left in place, it would tie this list into
      // the model's own.
      loc->next = nullptr;
      // Each coordinate is judged by itself, so a location can have one corner shifted and the
      // other absolute.
      if (!fixed(loc->xorigin, 1)) loc->x1 += dx, loc->cx1 += dx;
      if (!fixed(loc->xorigin, 2)) loc->x2 += dx, loc->cx2 += dx;
      if (!fixed(loc->yorigin, 1)) loc->y1 += dy, loc->cy1 += dy;
      if (!fixed(loc->yorigin, 2)) loc->y2 += dy, loc->cy2 += dy;
      *tail = loc;
      tail = &loc->next;
    }
    Ystructure_fix_end();
  }
}

}  // namespace

const char *verilog_divider() { return SAtime_divider(nullptr); }

// With the default format D and 3 give D[3]. Nets, port cells and pins all get their bit names
// here, which is what makes them match. The index text is cut at 63 characters.
std::string verilog_bit_name(const std::string &name, int bit) {
  char text[64];
  snprintf(text, sizeof text, index_format(), bit);
  return name + text;
}

// Sets the module that is flattened when no name is given. A null model clears the choice, and
// Verilog_to_zorvex then asks for a name.
YMODEL *Verilog_set_top_module(YMODEL *model) {
  verilog_settingsG.last_module = model ? verilog_module(model->name) : nullptr;
  return model;
}

// Flattens the named module, or the last one set, into the database; 0 on success, 1 on failure.
// Nets of a level are made before its instances, because bindings refer to their indexes, and
// assignments are merged once the whole hierarchy is in place. Errors on single instances are only
// printed and do not change the result.
int Verilog_to_zorvex(const char *top, YHASH *globals, int reinit, int allow_empty) {
  // Comes first, so that replaced models are dealt with before any module's model is used.
  verilog_rebind();
  VerilogModule *m = nullptr;
  if (top) {
    m = verilog_module(top);
    if (!m || !m->model) {
      Ymessage_print2(YMSG_ERROR, "flatten_to_zorvex", "Could not find module %s\n", top);
      return 1;
    }
  } else if (!(m = verilog_settingsG.last_module)) {
    Ymessage_print(YMSG_ERROR, "flatten_to_zorvex", "No top module defined.  Please specify the top module name.\n");
    return 1;
  }
  if (m->insts.empty()) {
    Ymessage_print2(allow_empty ? YMSG_WARNING : YMSG_ERROR, "Verilog_to_zorvex", "Module %s has no instances\n",
                    m->name.c_str());
    if (!allow_empty) return 1;
  }
  verilog_database_setup();
  if (reinit) verilog_portcache_clear();
  GlobalSet set;
  if (globals) {
    void *key = nullptr;
    for (int start = 1; Yhash_enumeratek(globals, &key, start); start = 0) set.insert(static_cast<const char *>(key));
  }
  Walk walk;
  // The caller's globals count from the top level down. The returned set also holds the top
  // module's supplies and is used again below for marking.
  GlobalSet level = make_nets(m, "", set, true);
  flatten_module(m, "", level, walk);
  if (numinstsG) Ystructure_instance_end();
  // Needs every pin and port cell in place: the survivor is chosen by the pins on a net, and pins
  // bound later would miss the move.
  if (!walk.assigned.empty()) merge_assignments(walk.assigned);
  for (const std::string &name : level) {
    // Checked first so that a global name which no net carries does not create an empty net.
    void *found = Yhash_find(net_hash_tableG, name.c_str());
    if (found) {
      int index = Ystructure_add_signal(name.c_str());
      netarrayG[index]->flags |= 0x400;
    }
  }
  if (Ystructure_abortG) {
    // The database refused a record: the flat design is not whole.
    Ymessage_print2(YMSG_ERROR, "Verilog_to_zorvex", "Flattening of %s failed.\n", m->name.c_str());
    // Cleared so that this failure does not also condemn the next run.
    Ystructure_abortG = 0;
    return 1;
  }
  // Last, because it looks up the flat instances by name.
  verilog_top_level_fixed_cons(m->model);
  return 0;
}

int write_verilog_assigns(const char *file) {
  FILE *f = Yfile_open(file, "w", YFILE_REPORT);
  if (!f) return 1;
  AssignSets &s = assign_setsS;
  std::map<int, std::vector<int>> sets;
  // Both limits are needed, as the sets may come from a run with more or fewer nets than the
  // design has now.
  for (int i = 1; i < static_cast<int>(s.parent.size()) && i <= numnetsG; ++i)
    if (s.find(i) != i) sets[s.find(i)].push_back(i);
  if (sets.empty()) fputs("No verilog assignments present or verilog has not been read.\n", f);
  for (auto &[rep, others] : sets) {
    // The heading is the smallest index of the set, which need not be the net that received the
    // pins.
    fprintf(f, "EQUIVALENT %s:\n", netarrayG[rep]->name);
    for (int i : others) fprintf(f, "\t%s\n", netarrayG[i]->name);
  }
  // Buffered output may fail only when it is flushed, so the result of the close decides.
  return fclose(f) ? 1 : 0;
}

int verilog_used_models(const char *name) {
  VerilogModule *m = name ? verilog_module(name) : verilog_settingsG.last_module;
  if (!m) {
    Ymessage_print2(YMSG_ERROR, "verilog_used_models", "Could not find module %s\n", name ? name : "");
    return 1;
  }
  // The leaf models reached, each once, marked used and listed in the result.
  std::vector<VerilogModule *> stack{m};
  // Each module enters once, so one that is used many times, or that contains itself, cannot make
  // the loop run on.
  std::unordered_set<VerilogModule *> seen{m};
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  while (!stack.empty()) {
    VerilogModule *at = stack.back();
    stack.pop_back();
    for (auto &inst : at->insts) {
      VerilogModule *child = inst->module;
      if (!child || !seen.insert(child).second) continue;
      if (!child->insts.empty()) {
        stack.push_back(child);
        continue;
      }
      // Only modules without instances get here; a module with instances is opened but is neither
      // marked nor listed itself.
      if (YMODEL *model = Ystructure_model_find(child->name.c_str())) model->align |= YMODEL_REFERENCED;
      Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(child->name.c_str(), -1));
    }
  }
  // A new Tcl object has no owner yet: the interpreter takes it as its result, or without an
  // interpreter dropping the reference frees it.
  if (interpreterG) Tcl_SetObjResult(interpreterG, list);
  else Tcl_DecrRefCount(list);
  return 0;
}

void verilog_check_flattening() {
  // Nothing to do when flat instances already exist or no top module is set.
  if (instarrayG || !verilog_settingsG.last_module) return;
  Ymessage_print(YMSG_WARNING | YMSG_NEWLINE, "verilog_check_flattening", "Verilog information found.\n");
  Ymessage_print(YMSG_WARNING, nullptr, "   Forcing flattening of top level...\n");
  Ymessage_print(YMSG_WARNING, "verilog_check_flattening", "This warning may be removed by executing:\n");
  Ymessage_print(YMSG_WARNING, nullptr, "'icflatten_verilog' before calling 'calling icwrite_ckt'.\n\n");
  // Counted before flattening, so that only dummy cells made by this run bring up the advice on
  // the order of the writers.
  long dummies = dummy_cellsG ? Yhash_get_size(dummy_cellsG) : 0;
  Verilog_to_zorvex(nullptr, nullptr, 1, 0);
  if ((dummy_cellsG ? Yhash_get_size(dummy_cellsG) : 0) > dummies) {
    Ymessage_print(YMSG_WARNING | YMSG_NEWLINE, "verilog_check_flattening", "Dummy cells were created during flattening.\n");
    Ymessage_print(YMSG_WARNING, nullptr, "'icwrite_lib' must follow 'icwrite_ckt' in order for the dummy\n");
    Ymessage_print(YMSG_WARNING, nullptr, "cells to be output in the library file.\n\n");
  }
}

// Applies the pending model replacements and empties their list, so that repeated calls, such as
// the one at the start of each flattening, cost nothing.
void verilog_rebind() {
  VerilogSettings &s = verilog_settingsG;
  if (s.replaced.empty()) return;
  rebind_models(s.replaced, 1);
  s.replaced.clear();
}
