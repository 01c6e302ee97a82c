// Reading one VHDL file: the texts of names and expressions, entities and
// their ports, component declarations, instances with their named port
// associations, signals and concurrent assignments.  Entities become
// modules of the flattener's store with a database model each; a component
// that names no model gets a placeholder model, which an entity of that
// name read later takes over.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <unordered_set>

#include "satime.h"
#include "vhdl.h"
#include "vhdl_state.h"
#include "yfile.h"
#include "ygrammar.h"
#include "ymalloc.h"
#include "yrbtree.h"
#include "yscale.h"
// Last: the token names of the grammar are macros, and the value type it
// needs is declared in the state header.
#include "vhdl_parse.h"

namespace {

VhdlState *stateS = nullptr;  // the read under way

// Whether the VHDL reader declares the module's ports: entities and the
// placeholders of components; a library cell's pins are its own.
bool own(const VerilogModule *m) { return m && m->vhdl; }

// Records that lost their name to another under the case flag: instances
// may still refer to them.
std::vector<std::unique_ptr<VerilogModule>> clashedS;

// What a read changes, so that a read that fails leaves the design as it
// found it: the models and modules made, and the state of the modules of
// earlier reads before this one first changed them.
struct SavedNet {
  VerilogNet *net;
  int type, flags, kind, first, second;
  std::vector<int> bits;
};
struct SavedModule {
  size_t nets = 0, insts = 0;
  std::vector<VerilogAssign> assigns;
  bool dummy = false;
  int type = 0, align = 0;
  std::vector<SavedNet> fields;
};
struct Rebound {
  VerilogInst *inst;
  VerilogModule *module;
  std::vector<VerilogBind> binds;
};
struct Journal {
  std::unordered_set<YMODEL *> models;  // before the read
  std::unordered_set<VerilogModule *> fresh;
  std::unordered_map<VerilogModule *, SavedModule> saved;
  std::vector<Rebound> rebound;
  VerilogModule *last_module = nullptr;
};
Journal journalS;

// Called before a module of an earlier read changes.
void touch(VerilogModule *m) {
  if (!m || !own(m) || journalS.fresh.count(m) || journalS.saved.count(m)) return;
  SavedModule &s = journalS.saved[m];
  s.nets = m->nets.size();
  s.insts = m->insts.size();
  s.assigns = m->assigns;
  s.dummy = m->dummy;
  if (m->model) s.type = m->model->type, s.align = m->model->align;
  for (auto &n : m->nets) s.fields.push_back({n.get(), n->type, n->flags, n->kind, n->first, n->second, n->bits});
}

VerilogModule *made(VerilogModule *m) {
  m->vhdl = true;
  journalS.fresh.insert(m);
  return m;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

bool lower_in_place(char *text) {
  bool changed = false;
  for (char *p = text; p && *p; ++p)
    if (isupper(static_cast<unsigned char>(*p))) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p))), changed = true;
  return changed;
}

// A name as the read takes it: lower-cased under the case flag.
std::string name_of(VhdlState *s, const char *text) { return s->lower ? lowered(text ? text : "") : (text ? text : ""); }

int pin_type_of(const char *mode) {
  if (!mode || !strcmp(mode, "IN")) return YPIN_INPUT;  // a port without a mode is an input
  return strcmp(mode, "OUT") ? YPIN_BIDIRECTIONAL : YPIN_OUTPUT;
}

const char *pin_type_word(int type) { return type == YPIN_INPUT ? "I" : type == YPIN_OUTPUT ? "O" : type == YPIN_BIDIRECTIONAL ? "B" : "U"; }

void make_vector(VerilogNet *net, const VhdlValue &range) {
  if (range.kind != VHDL_RANGE) return;
  net->flags |= VNET_VECTOR;
  net->first = range.first;
  net->second = range.second;
  net->bits.assign(net->width(), -1);
}

// ---- the database side of placeholders

void file_placeholder(YMODEL *model) {
  if (!dummy_cellsG) dummy_cellsG = Yhash_init(10);
  if (!Yhash_find(dummy_cellsG, model->name)) Yhash_insert(dummy_cellsG, model->name, model);
}

void placeholder_pin(const std::string &name, int type, int number) {
  Ystructure_pin_name(name.c_str(), 0);
  Ystructure_pin_type(pin_type_word(type));
  Ystructure_port_name(("port" + std::to_string(number)).c_str());
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_add(0, 0);
  Ystructure_port_end();
  Ystructure_pin_end();
}

// A pin per port bit of the module, named as the flattener binds it.
void placeholder_pins(VerilogModule *m, const VerilogNet *only = nullptr) {
  int number = 0;
  for (YMPIN *p = m->model->pins; p; p = p->next) number++;
  for (auto &n : m->nets) {
    if (!(n->flags & VNET_PORT) || (only && n.get() != only)) continue;
    if (!n->vector()) {
      placeholder_pin(n->name, n->type, ++number);
      continue;
    }
    int step = n->first <= n->second ? 1 : -1;
    for (int b = n->first;; b += step) {
      placeholder_pin(verilog_bit_name(n->name, b), n->type, ++number);
      if (b == n->second) break;
    }
  }
}

// The model becomes a placeholder cell: the 100 by 100 box and a pin per port.
void make_placeholder_geometry(VerilogModule *m) {
  YMODEL *model = m->model;
  Ystructure_model_setup(model, model, nullptr, nullptr);
  verilog_dummy_boundary();
  placeholder_pins(m);
  model->align |= YMODEL_PLACEHOLDER;
  m->dummy = true;
  file_placeholder(model);
}

// A placeholder taken over by the entity or architecture of its name: no
// geometry, no pins; with retire, its ports make way for the ones declared
// (the bindings made to them keep their records).
void take_over(VerilogModule *m, bool retire) {
  YMODEL *model = m->model;
  Ymessage_print2(YMSG_IMMEDIATE, "vhdl_entity_init", "Found entity:%s.  Replacing placeholder model.\n",
                  m->name.c_str());
  model->type = YMODEL_GROUP;
  model->align &= ~YMODEL_PLACEHOLDER;
  Ystructure_free_mpins(model->pins);
  model->pins = nullptr;
  if (model->pintree) Yrbtree_empty(model->pintree, nullptr);
  Ystructure_free_bound(model->boundary);
  model->boundary = nullptr;
  m->dummy = false;
  if (retire)
    for (auto &n : m->nets) n->flags &= ~VNET_PORT;
}

// A new model of the reader's own: a standard cell of one version "v1".
YMODEL *new_model(const std::string &name, bool synthesised) {
  Ystructure_add_model(name.c_str(), YMODEL_STANDARD, synthesised ? 1 : 0);
  YMODEL *model = Ystructure_version_init("v1");
  Ystructure_version_end();
  Ystructure_end_model();
  return model;
}

// The module an instance of the component refers to: an entity or Verilog
// module, a library cell, or a placeholder made now from the component's
// declaration (its further pins come with the associations).
VerilogModule *component_module(VhdlState *s, const std::string &name) {
  VerilogModule *m = verilog_module(name);
  YMODEL *model = Ystructure_model_find(name.c_str());
  if (m && m->model && (!m->nets.empty() || own(m) || !model || !model->pins)) return m;
  if (model) return verilog_library_ports(model);
  Ymessage_print2(YMSG_WARNING, "vhdl_add_instance", "No model or entity %s: a placeholder model is made.\n",
                  name.c_str());
  model = new_model(name, false);
  if (!model) return nullptr;
  m = made(verilog_module_make(name, model));
  auto declared = s->components.find(name);
  if (declared != s->components.end())
    for (const VhdlComponentPort &p : declared->second) {
      auto net = std::make_unique<VerilogNet>();
      net->name = p.name;
      net->type = p.type;
      net->flags = VNET_WHOLE | VNET_PORT;
      make_vector(net.get(), p.range);
      m->add(std::move(net));
    }
  make_placeholder_geometry(m);
  return m;
}

// A port of a placeholder added for a formal it did not declare.
VerilogNet *placeholder_port(VerilogModule *m, const std::string &name) {
  touch(m);
  auto net = std::make_unique<VerilogNet>();
  net->name = name;
  net->type = YPIN_UNSPECIFIED;
  net->flags = VNET_WHOLE | VNET_PORT;
  VerilogNet *port = m->add(std::move(net));
  Ystructure_model_setup(m->model, m->model, nullptr, nullptr);
  placeholder_pins(m, port);
  return port;
}

VerilogNet *internal_net(VerilogModule *m, const std::string &name) {
  if (VerilogNet *n = m->find(name)) return n;
  auto net = std::make_unique<VerilogNet>();
  net->name = name;
  net->type = 11;
  net->kind = VKIND_WIRE;
  return m->add(std::move(net));
}

// The text of a name as an assignment side: an indexed name with its bit.
const char *side_text(VhdlState *s, const VhdlValue &v) {
  if (!v.text) return nullptr;
  std::string text = name_of(s, v.text);
  if (v.kind == VHDL_BIT) text += "[" + std::to_string(v.first) + "]";
  return s->texts.copy(text);
}

// Under the case flag the names of the models read before, and of their
// pins, are lower-cased; the trees are sorted again where a name changed.
void lower_existing_models() {
  if (!model_treeG) return;
  std::vector<YMODEL *> models;
  for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0))
    models.push_back(static_cast<YMODEL *>(m));
  bool resort = false;
  for (YMODEL *model : models) {
    resort |= lower_in_place(model->name);
    for (int v = 0; v < model->numversions; ++v) {
      YMODEL *version = Ystructure_version(model, v);
      if (!version->pintree) continue;
      std::vector<void *> pins;
      bool changed = false;
      for (void *p = Yrbtree_enumerate(version->pintree, 1); p; p = Yrbtree_enumerate(version->pintree, 0)) {
        pins.push_back(p);
        changed |= lower_in_place(static_cast<YMPIN *>(p)->name);
      }
      if (!changed) continue;
      Yrbtree_empty(version->pintree, nullptr);
      for (void *p : pins) Yrbtree_insert(version->pintree, p);
    }
  }
  if (resort) {
    Yrbtree_empty(model_treeG, nullptr);
    for (YMODEL *model : models) Yrbtree_insert(model_treeG, model);
  }
  // The flattener's records and the placeholder table follow the names.
  std::vector<std::unique_ptr<VerilogModule>> moved;
  for (auto it = verilog_modulesG.begin(); it != verilog_modulesG.end();) {
    std::string key = lowered(it->first);
    if (key == it->first) {
      ++it;
      continue;
    }
    moved.push_back(std::move(it->second));
    it = verilog_modulesG.erase(it);
  }
  for (auto &m : moved) {
    m->name = lowered(m->name);
    m->by_name.clear();
    for (auto &n : m->nets) {
      n->name = lowered(n->name);
      m->by_name[n->name] = n.get();
    }
    auto &slot = verilog_modulesG[m->name];
    if (!slot) slot = std::move(m);
    else clashedS.push_back(std::move(m));
  }
  if (dummy_cellsG) {
    std::vector<std::pair<std::string, void *>> entries;
    char *key = nullptr;
    for (void *d = Yhash_enumeratek(dummy_cellsG, &key, 1); d; d = Yhash_enumeratek(dummy_cellsG, &key, 0))
      entries.emplace_back(lowered(key), d);
    Yhash_empty(dummy_cellsG);
    for (auto &[k, d] : entries)
      if (!Yhash_find(dummy_cellsG, k.c_str())) Yhash_insert(dummy_cellsG, k.c_str(), d);
  }
}

}  // namespace

// ---------------------------------------------------------------- texts

const char *VhdlTexts::copy(std::string_view text) {
  size_t need = text.size() + 1;
  if (used_ + need > room_) {
    room_ = std::max<size_t>(need, 1 << 16);
    chunks_.push_back(std::make_unique<char[]>(room_));
    used_ = 0;
  }
  char *out = chunks_.back().get() + used_;
  memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  used_ += need;
  return out;
}

void VhdlTexts::clear() {
  chunks_.clear();
  used_ = room_ = 0;
}

VhdlValue vhdl_text(VhdlState *, const char *text) { return VhdlValue{text, VHDL_TEXT, 0, 0}; }

VhdlValue vhdl_join(VhdlState *state, const VhdlValue &a, const char *op, const VhdlValue &b) {
  std::string text = std::string(a.text ? a.text : "") + op + (b.text ? b.text : "");
  return vhdl_text(state, state->texts.copy(text));
}

VhdlValue vhdl_unary(VhdlState *state, const char *op, const VhdlValue &a) {
  return vhdl_text(state, state->texts.copy(std::string(op) + (a.text ? a.text : "")));
}

VhdlValue vhdl_paren(VhdlState *state, const VhdlValue &a) {
  return vhdl_text(state, state->texts.copy(std::string(" ( ") + (a.text ? a.text : "") + " ) "));
}

VhdlValue vhdl_literal(VhdlState *, const VhdlValue &a) {
  fprintf(VHDL_yyout ? VHDL_yyout : stderr, "literal:%s\n", a.text);
  VhdlValue v = a;
  // A decimal integer keeps its value: it may index a name.
  long value = 0;
  const char *p = a.text;
  for (; *p; ++p) {
    if (*p == '_') continue;
    if (!isdigit(static_cast<unsigned char>(*p))) break;
    value = value * 10 + (*p - '0');
    if (value > INT_MAX) break;
  }
  if (!*p && value <= INT_MAX) v.kind = VHDL_INTEGER, v.first = static_cast<int>(value);
  return v;
}

VhdlValue vhdl_indexed(const VhdlValue &prefix, const VhdlValue &arguments) {
  VhdlValue v = prefix;
  v.kind = VHDL_TEXT;
  if (arguments.kind == VHDL_INTEGER) v.kind = VHDL_BIT, v.first = arguments.first;
  if (arguments.kind == VHDL_RANGE) v.kind = VHDL_RANGE, v.first = arguments.first, v.second = arguments.second;
  return v;
}

VhdlValue vhdl_range(VhdlState *state, const VhdlValue &left, const VhdlValue &right) {
  VhdlValue v = vhdl_text(state, left.text);
  if (left.kind == VHDL_INTEGER && right.kind == VHDL_INTEGER)
    v.kind = VHDL_RANGE, v.first = left.first, v.second = right.first;
  return v;
}

// ---------------------------------------------------------------- entities and interfaces

void vhdl_entity_init(VhdlState *state, const char *text) {
  std::string name = name_of(state, text);
  YMODEL *model = Ystructure_model_find(name.c_str());
  VerilogModule *m = verilog_module(name);
  if (!model) {
    model = new_model(name, true);
    if (!model) return;
    model->type = YMODEL_GROUP;
    file_placeholder(model);
    m = made(verilog_module_make(name, model));
  } else if (m && m->dummy && own(m)) {
    touch(m);
    take_over(m, true);
  } else if (!m || !m->model) {
    m = own(m) ? m : verilog_library_ports(model);
  }
  if (m && own(m) && std::find(state->entities.begin(), state->entities.end(), m) == state->entities.end())
    state->entities.push_back(m);
  state->module = m;
  state->entity = model;
  Verilog_set_top_module(model);
}

void vhdl_architecture(VhdlState *state, const char *entity) {
  // The architecture of an entity read belongs to it, whatever came between.
  VerilogModule *m = verilog_module(name_of(state, entity));
  if (m && own(m)) state->module = m;
}

void vhdl_start_interface(VhdlState *state) {
  state->interface_open = true;
  state->names.clear();
}

void vhdl_add_interface_variable(VhdlState *state, const char *name) { state->names.push_back(name); }

void vhdl_clear_names(VhdlState *state) { state->names.clear(); }

void vhdl_add_interface_element(VhdlState *state, const char *mode, const VhdlValue &subtype) {
  int type = pin_type_of(mode);
  // Only the entity's own port clause makes ports; a component declaration
  // describes the pins its placeholder would get.
  if (state->interface_kind == VHDL_IN_ENTITY_PORTS) {
    VerilogModule *m = state->module;
    touch(m);
    if (m && own(m) && !Ystructure_abortG)
      for (const char *text : state->names) {
        std::string name = name_of(state, text);
        VerilogNet *net = m->find(name);
        if (net && (net->flags & VNET_PORT)) continue;  // an existing port stays as it is
        if (!net) {
          auto made = std::make_unique<VerilogNet>();
          made->name = name;
          net = m->add(std::move(made));
        }
        net->flags = VNET_WHOLE | VNET_PORT;
        net->type = type;
        net->kind = 0;
        make_vector(net, subtype);
      }
  } else if (state->interface_kind == VHDL_IN_COMPONENT_PORTS && !state->component.empty()) {
    auto &ports = state->components[state->component];
    for (const char *text : state->names) ports.push_back({name_of(state, text), type, subtype});
  }
  state->names.clear();
  state->interface_open = false;
}

void vhdl_signal_declaration(VhdlState *state, const VhdlValue &subtype) {
  VerilogModule *m = state->module;
  touch(m);
  if (m && own(m))
    for (const char *text : state->names) {
      VerilogNet *net = internal_net(m, name_of(state, text));
      if (!(net->flags & VNET_PORT) && !net->vector()) make_vector(net, subtype);
    }
  state->names.clear();
}

void vhdl_component_start(VhdlState *state, const char *name) {
  state->component = name_of(state, name);
  state->components[state->component].clear();
}

void vhdl_component_end(VhdlState *state) { state->component.clear(); }

// ---------------------------------------------------------------- instances

void vhdl_add_instance(VhdlState *state, const char *label, const char *component) {
  state->inst = nullptr;
  state->positional_noted = false;
  VerilogModule *owner = state->module;
  VerilogModule *child = owner && !Ystructure_abortG ? component_module(state, name_of(state, component)) : nullptr;
  std::string name = name_of(state, label);
  if (!owner || !child) {
    Ymessage_print2(YMSG_ERROR, "vhdl_add_instance", "Can't find instance:%s\n", name.c_str());
    return;
  }
  touch(owner);
  if (owner->dummy && own(owner)) take_over(owner, false);
  if (owner->model) owner->model->type |= YMODEL_GROUP;
  // An instance read before (the same file read again) takes the new bindings.
  auto earlier = state->earlier.find(owner);
  if (earlier == state->earlier.end()) {
    auto &map = state->earlier[owner];
    for (auto &i : owner->insts) map[i->name] = i.get();
    earlier = state->earlier.find(owner);
  }
  if (!earlier->second.empty()) {
    auto it = earlier->second.find(name);
    if (it != earlier->second.end()) {
      journalS.rebound.push_back({it->second, it->second->module, std::move(it->second->binds)});
      it->second->module = child;
      it->second->binds.clear();
      state->inst = it->second;
      return;
    }
  }
  auto inst = std::make_unique<VerilogInst>();
  inst->name = name;
  inst->module = child;
  state->inst = inst.get();
  owner->insts.push_back(std::move(inst));
}

void vhdl_labeled_call(VhdlState *state, const char *label, const char *name) {
  std::string component = name_of(state, name);
  if (state->components.count(component) || Ystructure_model_find(component.c_str()))
    vhdl_add_instance(state, label, name);
}

void vhdl_add_pmap_bind(VhdlState *state, const VhdlValue &actual, const VhdlValue &formal) {
  VerilogInst *inst = state->inst;
  VerilogModule *m = state->module;
  if (!state->port_map || !inst || !m) return;
  if (actual.kind == VHDL_OPEN) return;  // an open port stays unconnected
  std::string pin = name_of(state, formal.text);
  VerilogModule *child = inst->module;
  auto refuse = [&](const char *format, const char *what) {
    Ymessage_print2(YMSG_ERROR, "vhdl_add_pmap_bind", format, what, child->name.c_str());
    Ymessage_print2(YMSG_ERROR, nullptr, "  Offending instance:%s around line:%d\n\n", inst->name.c_str(),
                    state->line);
  };
  if (formal.kind != VHDL_TEXT) return refuse("Association of a part of pin:%s of model:%s is not read.\n", pin.c_str());
  if (!actual.text) return refuse("The actual of pin:%s of model:%s names no signal.\n", pin.c_str());
  VerilogNet *port = child->find(pin);
  if (port && !(port->flags & VNET_PORT)) port = nullptr;
  if (!port && child->dummy && own(child)) port = placeholder_port(child, pin);
  if (!port) return refuse("Could not find model pin:%s in model:%s\n", pin.c_str());
  std::string net = name_of(state, actual.text);
  if (state->supply && actual.kind == VHDL_TEXT)
    if (const char *bound = static_cast<const char *>(Yhash_find(state->supply, net.c_str()))) net = bound;
  VerilogBind b;
  b.port = port;
  VerilogNet *whole = m->find(net);
  if (actual.kind == VHDL_BIT && whole && whole->vector()) {
    b.bits = std::make_unique<VerilogBits>(VerilogBits{{net, actual.first}});
  } else {
    if (actual.kind == VHDL_BIT) net = verilog_bit_name(net, actual.first);
    b.net = internal_net(m, net);
  }
  inst->binds.push_back(std::move(b));
}

void vhdl_add_pmap_ordered_bind(VhdlState *state, const VhdlValue &) {
  if (!state->port_map || !state->inst || state->positional_noted) return;
  state->positional_noted = true;
  Ymessage_print2(YMSG_WARNING, "vhdl_add_pmap_ordered_bind",
                  "Positional associations of instance %s around line:%d are not bound.\n",
                  state->inst->name.c_str(), state->line);
}

// ---------------------------------------------------------------- assignments

void vhdl_start_assignment(VhdlState *state, const VhdlValue &target) { state->target = side_text(state, target); }

void vhdl_assignment_identifier(VhdlState *state, const VhdlValue &source) {
  state->source = side_text(state, source);
}

void vhdl_end_assignment(VhdlState *state) {
  const char *target = state->target, *source = state->source;
  state->target = state->source = nullptr;
  if (!target || !source) return;
  if (state->supply)
    if (const char *net = static_cast<const char *>(Yhash_find(state->supply, source))) {
      source = net;
      if (SAtime_net_index(source) <= 0) Ystructure_add_signal(source);
    }
  Ymessage_print2(YMSG_IMMEDIATE, "vhdl_end_assignment", "assignment : %s <= %s\n", target, source);
  touch(state->module);
  if (VerilogModule *m = state->module) m->assigns.insert(m->assigns.begin(), {target, source});
}

// ---------------------------------------------------------------- the read

void vhdl_end(VhdlState *state) {
  if (numinstsG > 0) Ystructure_instance_end();
  // An entity without instances is a leaf: the flattener makes an instance
  // of its model, which gets a placeholder's box and a pin per port.
  for (VerilogModule *m : state->entities)
    if (m->insts.empty() && m->model && !m->dummy && !m->model->pins && !Ystructure_abortG) {
      Ymessage_print2(YMSG_WARNING, "vhdl_end",
                      "Entity %s has no instances: its model gets a placeholder implementation.\n",
                      m->name.c_str());
      m->model->type = YMODEL_STANDARD;
      make_placeholder_geometry(m);
    }
  state->names.clear();
  state->components.clear();
  state->earlier.clear();
  state->texts.clear();
}

namespace {

void journal_start() {
  journalS = Journal{};
  if (model_treeG)
    for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0))
      journalS.models.insert(static_cast<YMODEL *>(m));
  journalS.last_module = verilog_settingsG.last_module;
}

// A failed read: the modules of earlier reads get back their nets,
// instances, bindings and placeholder cells; what the read made goes.
void roll_back() {
  Journal &j = journalS;
  for (auto it = j.rebound.rbegin(); it != j.rebound.rend(); ++it) {
    it->inst->module = it->module;
    it->inst->binds = std::move(it->binds);
  }
  for (auto &[m, s] : j.saved) {
    for (size_t i = s.nets; i < m->nets.size(); ++i) m->by_name.erase(m->nets[i]->name);
    m->nets.resize(s.nets);
    m->insts.resize(s.insts);
    m->assigns = std::move(s.assigns);
    for (SavedNet &f : s.fields) {
      VerilogNet *n = f.net;
      n->type = f.type, n->flags = f.flags, n->kind = f.kind, n->first = f.first, n->second = f.second;
      n->bits = std::move(f.bits);
    }
    m->dummy = s.dummy;
    if (!m->model) continue;
    if (s.dummy) {  // its placeholder cell again, a pin per port it had
      Ystructure_free_mpins(m->model->pins);
      m->model->pins = nullptr;
      if (m->model->pintree) Yrbtree_empty(m->model->pintree, nullptr);
      Ystructure_free_bound(m->model->boundary);
      m->model->boundary = nullptr;
      make_placeholder_geometry(m);
    }
    m->model->type = s.type;
    m->model->align = s.align;
  }
  std::unordered_set<YMODEL *> dropped;
  if (model_treeG)
    for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0))
      if (!j.models.count(static_cast<YMODEL *>(m))) dropped.insert(static_cast<YMODEL *>(m));
  for (auto it = verilog_modulesG.begin(); it != verilog_modulesG.end();) {
    VerilogModule *m = it->second.get();
    if (j.fresh.count(m) || dropped.count(m->model)) {
      it = verilog_modulesG.erase(it);
    } else {
      ++it;
    }
  }
  for (YMODEL *model : dropped) {
    if (dummy_cellsG && Yhash_find(dummy_cellsG, model->name) == model) Yhash_delete(dummy_cellsG, model->name);
    Ystructure_free_model(model);
  }
  verilog_settingsG.last_module = j.last_module;
  journalS = Journal{};
}

}  // namespace

int vhdl_line() { return stateS ? stateS->line : 0; }

void VHDL_yyerror(VhdlState *state, const char *report) {
  std::string text = lowered(report);
  size_t at = text.find("expected");
  if (at != std::string::npos) text[at] = 'E';
  Ygrammar_report("vhdl_read", state->path.c_str(), state->line, VHDL_yytext, text.c_str());
}

int vhdl_read(const char *path, YHASH *supply, int case_insensitive, int) {
  VhdlState state;
  state.path = path;
  state.supply = supply;
  state.lower = case_insensitive != 0;
  Ystructure_init(cktNameG, init_functionG);
  Ystructure_lib_func(vhdl_line);
  verilog_portcache_clear();  // the models it held may have been freed since
  if (Yscale_delayG <= 0) Yscale_delayG = 1.0;  // a NaN stays
  if (Yscale_resG <= 0) Yscale_resG = 1.0;
  if (Yscale_capG <= 0) Yscale_capG = 1.0;
  FILE *fp = Yfile_open(path, "Zr", YFILE_REPORT);
  if (!fp) {
    Ymessage_print2(YMSG_ERROR, "vhdl_read", "Could not open:%s\n", path);
    return 1;
  }
  if (state.lower) lower_existing_models();
  journal_start();
  stateS = &state;
  VHDL_yyin = fp;
  VHDL_yyout = stderr;
  VHDL_yydebug = 0;
  int result = 1;
  if (vhdl_scan_start(&state)) {
    result = VHDL_yyparse(&state) ? 1 : 0;
  } else {
    Ymessage_print2(YMSG_ERROR, "vhdl_read", "Could not read:%s\n", path);
  }
  if (result) {
    if (numinstsG > 0) Ystructure_instance_end();
    roll_back();
  } else {
    vhdl_end(&state);
  }
  journalS = Journal{};
  vhdl_scan_end();
  Yfile_close(fp);
  VHDL_yyin = nullptr;
  stateS = nullptr;
  return result;
}
