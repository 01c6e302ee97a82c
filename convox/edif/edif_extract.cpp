// Taking the cells of an EDIF read into the design database: the libraries
// and cells of the file, the views chosen for each, the renames of cells and
// ports, and the flattening of the hierarchy below one top cell into
// instances of library models, their nets and the port cells of the top.
#include <strings.h>

#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "edif_extract.h"
#include "edif_grammar.h"
#include "timing.h"
#include "verilog_store.h"

namespace edif {

Renames *renamesG = nullptr;

const Keys &keys() {
  static const Keys k = [] {
    auto n = [](const char *text) { return key_hash(text, 0); };
    Keys v;
    v.library = n("library"), v.external = n("external"), v.cell = n("cell"), v.technology = n("technology");
    v.view = n("view"), v.view_type = n("viewType"), v.contents = n("contents"), v.interface = n("interface");
    v.port = n("port"), v.direction = n("direction"), v.array = n("array"), v.rename = n("rename");
    v.instance = n("instance"), v.page = n("page"), v.view_ref = n("viewRef"), v.cell_ref = n("cellRef");
    v.net = n("net"), v.joined = n("joined"), v.port_ref = n("portRef"), v.instance_ref = n("instanceRef");
    v.member = n("member"), v.port_list = n("portList"), v.global_port_ref = n("globalPortRef");
    v.view_list = n("viewList"), v.number_definition = n("numberDefinition"), v.scale = n("scale");
    v.unit = n("unit"), v.grid_map = n("gridMap"), v.e = n("e"), v.bounding_box = n("boundingBox");
    v.rectangle = n("rectangle"), v.pt = n("pt"), v.protection_frame = n("protectionFrame");
    v.symbol = n("symbol"), v.comment = n("comment");
    return v;
  }();
  return k;
}

EDIFNODE *first_of(const EDIFNODE *form, int type) {
  for (EDIFNODE *c = form && form->type > 0 ? form->value.child : nullptr; c; c = c->next)
    if (c->type == type) return c;
  return nullptr;
}

EDIFNODE *last_of(const EDIFNODE *form, int type) {
  EDIFNODE *last = nullptr;
  each_of(form, type, [&](EDIFNODE *c) { last = c; });
  return last;
}

const char *value_word(const EDIFNODE *form) {
  EDIFNODE *v = form && form->type > 0 ? form->value.child : nullptr;
  return v && (v->type == EDIF_IDENT || v->type == EDIF_VARREF) ? v->value.text : nullptr;
}

std::string fix_name(const char *name) {
  if (!name || name[0] != '"' || strchr(name, ' ')) return name ? name : "";
  size_t n = strlen(name);
  if (n >= 2 && name[n - 1] == '"') return std::string(name + 1, n - 2);
  Ymessage_print2(YMSG_ERROR, "edif_fix_name", "Unbalanced double quote for string:%s\n", name);
  return name + 1;
}

EDIFNODE *dimensions(const EDIFNODE *form) { return get_array_size(form); }

const char *Renames::cell_name(const char *id) const {
  auto it = cells.find(id);
  return it == cells.end() ? id : it->second.c_str();
}

std::string Renames::port_name(const EDIFNODE *cell, const char *id) const {
  auto c = cell ? ports.find(cell) : ports.end();
  if (c != ports.end())
    if (auto it = c->second.find(id); it != c->second.end()) return it->second;
  return id;
}

EDIFNODE *cell_interface(EDIFNODE *cell, const CellViews &views) {
  const Keys &k = keys();
  EDIFNODE *i = views.netlist ? last_of(views.netlist, k.interface) : nullptr;
  if (!i && views.geometry) i = last_of(views.geometry, k.interface);
  if (!i && debugG >= 0)
    fprintf(stderr, "EDIF error: Cell '%s', view '%s' has no interface!\n", identifier(cell),
            identifier(views.netlist ? views.netlist : views.geometry));
  return i;
}

void unsupported(const EDIFNODE *item) {
  if (debugG >= 0)
    fprintf(stderr, "line %d: %d  '(%s ...' still unsupported :-(\n", item->line, item->type,
            item->type > 0 && keywordsG[item->type] ? keywordsG[item->type] : "???");
}

CellViews choose_edif_views(EDIFNODE *cell) {
  const Keys &k = keys();
  static bool netlist_warnedS = false, geometry_warnedS = false;
  CellViews v;
  EDIFNODE *candidate = nullptr;
  bool several_netlists = false, several_candidates = false, several_geometries = false;
  auto is = [](const char *type, const char *word) { return type && name_equal(type, word); };
  auto named = [](EDIFNODE *view, const char *wanted) { return !wanted || identifier(view) == wanted; };
  auto add_candidate = [&](EDIFNODE *view) {
    if (candidate) several_candidates = true;
    else candidate = view;
  };
  each_of(cell, k.view, [&](EDIFNODE *view) {
    const char *type = value_word(first_of(view, k.view_type));
    bool netlist = is(type, "NETLIST"), mask = is(type, "MASKLAYOUT"), symbolic = is(type, "SYMBOLIC"),
         schematic = is(type, "SCHEMATIC");
    if ((netlist || mask || symbolic || schematic) && named(view, viewnameG)) {
      if (netlist) {
        if (v.netlist) several_netlists = true;
        else v.netlist = view;
      } else {
        add_candidate(view);
      }
      return;
    }
    if (!get_geometryG || !(mask || symbolic || schematic) || !named(view, geometry_viewG)) return;
    if (schematic) {
      add_candidate(view);
    } else if (v.geometry) {
      several_geometries = true;
    } else {
      v.geometry = view;
    }
  });
  if (several_netlists || (!v.netlist && several_candidates)) {
    if (!v.netlist) v.netlist = candidate;
    viewnameG = identifier(v.netlist);
    if (!netlist_warnedS && debugG >= 0) {
      netlist_warnedS = true;
      fprintf(stderr, "Multiple views available for netlist, choosing '%s'!\n", viewnameG);
      fprintf(stderr, "Use option '-V viewname' to select otherwise.\n");
    }
  }
  if (several_geometries || (!v.geometry && several_candidates && get_geometryG)) {
    if (!v.geometry) v.geometry = candidate;
    geometry_viewG = identifier(v.geometry);
    if (!geometry_warnedS && debugG >= 0) {
      geometry_warnedS = true;
      fprintf(stderr, "Multiple views available for geometry, choosing '%s'!\n", geometry_viewG);
      fprintf(stderr, "Use option '-G viewname' to select otherwise.\n");
    }
  }
  if (!v.netlist) v.netlist = candidate;
  return v;
}

}  // namespace edif

namespace {

using namespace edif;

// A port of the cell being flattened.
struct PortRecord {
  std::string bound;  // the parent's net on this port; empty when none
  bool has_bound = false;
  int direction = 1;  // 1 none, 2 INPUT, 3 OUTPUT, 4 any other
};
using PortRecords = std::map<std::string, PortRecord>;

// One binding of an instance pin to a net, in the order met.
struct Binding {
  std::string pin, net;
};
using Bindings = std::vector<Binding>;

// A binding to a model pin: the pin, the net (empty: none), the pin type.
struct ModelBinding {
  std::string pin, net;
  bool has_net = false;
  int type = 1;
};

struct Extraction {
  Renames renames;
  // The views chosen for each cell when the read met it: a view name chosen
  // for later cells does not take an earlier cell's views away.
  std::unordered_map<const EDIFNODE *, CellViews> views;
  int converted = 0;
  EDIFNODE *last_cell = nullptr;
  bool port_models_made = false;
  std::unordered_set<const EDIFNODE *> open;  // cells being flattened, outermost first
};
Extraction *extractionS = nullptr;

const char *divider() { return SAtime_divider(nullptr); }

int direction_code(EDIFNODE *port) {
  const char *d = value_word(last_of(port, keys().direction));
  if (!d) return 1;
  if (name_equal(d, "INPUT")) return 2;
  if (name_equal(d, "OUTPUT")) return 3;
  return 4;
}

// "name" followed by "[i]" for each index of a member form.
std::string with_indices(std::string name, const EDIFNODE *member) {
  for (EDIFNODE *i = member->value.child ? member->value.child->next : nullptr; i; i = i->next)
    if (i->type == EDIF_INTEGER) name += "[" + std::to_string(i->value.integer) + "]";
  return name;
}

std::string indexed(const std::string &name, long i) { return name + "[" + std::to_string(i) + "]"; }

// The name a portRef gives its port in the cell that owns the port.
std::string port_ref_name(const EDIFNODE *port_ref, const EDIFNODE *owner) {
  EDIFNODE *first = port_ref->value.child;
  if (first && first->type == keys().member) return with_indices(renamesG->port_name(owner, identifier(first)), first);
  return renamesG->port_name(owner, identifier(port_ref));
}

// The instance item of a portRef: its instanceRef, or null (the cell's own
// port); other second items are flagged.
EDIFNODE *port_ref_target(const EDIFNODE *port_ref, bool *other) {
  EDIFNODE *second = port_ref->value.child ? port_ref->value.child->next : nullptr;
  *other = second && second->type != keys().instance_ref;
  return second && second->type == keys().instance_ref ? second : nullptr;
}

void mismatch(const char *routine, const EDIFNODE *dimension, long used) {
  Ymessage_print2(YMSG_ERROR, routine, "Edif error: mismatch in array dimension\n");
  Ymessage_print2(YMSG_ERROR, routine, "      Line %d: declared %ld, used %ld\n", dimension->line,
                  dimension->value.integer, used);
}

// Calls f(portRef, net name) for every portRef a joined item stands for:
// a portList's elements with the net's name indexed by their place.
template <class F>
void expand_joined(EDIFNODE *item, const std::string &net, EDIFNODE *dimension, const char *routine, F f) {
  const Keys &k = keys();
  if (item->type == k.port_ref) {
    f(item, net);
  } else if (item->type == k.port_list) {
    long i = 0;
    for (EDIFNODE *e = item->value.child; e; e = e->next, ++i) {
      std::string element = indexed(net, i);
      EDIFNODE *next = dimension ? dimension->next : nullptr;
      if (e->type == k.port_list || e->type == k.port_ref) expand_joined(e, element, next, routine, f);
      else unsupported(e);
    }
    if (dimension && dimension->type == EDIF_INTEGER && i != dimension->value.integer) mismatch(routine, dimension, i);
  } else if (item->type != k.global_port_ref) {
    unsupported(item);
  }
}

// The nets of a contents and of its pages, in order.
template <class F>
void each_net(EDIFNODE *contents, F f) {
  const Keys &k = keys();
  for (EDIFNODE *c = contents ? contents->value.child : nullptr; c; c = c->next)
    if (c->type == k.net) f(c);
    else if (c->type == k.page) each_of(c, k.net, f);
}

// Every joined item of a net with the net's name (quotes removed) and its
// first dimension.
template <class F>
void each_joined_ref(EDIFNODE *net, const char *routine, F f) {
  const Keys &k = keys();
  std::string name = fix_name(given_name(net));
  EDIFNODE *dimension = dimensions(net);
  each_of(net, k.joined, [&](EDIFNODE *joined) {
    for (EDIFNODE *item = joined->value.child; item; item = item->next)
      expand_joined(item, name, dimension, routine, f);
  });
}

struct Level {
  EDIFNODE *cell;
  std::string prefix;  // empty at the top
  PortRecords ports;
  std::unordered_map<const char *, std::string> instance_names;  // identifier -> given name, as written
  std::unordered_map<std::string, Bindings> pins;                // by instance name, quotes removed
  std::unordered_map<std::string, std::string> port_nets;        // a net on a bound port -> the parent's net
};

// The cellRef of an instance: its identifier (null when none) and the name
// it gives, through the cell renames (empty when none).
const char *instance_cell(EDIFNODE *instance, std::string *name, bool report) {
  const Keys &k = keys();
  EDIFNODE *view_ref = first_of(instance, k.view_ref);
  EDIFNODE *cell_ref = view_ref ? first_of(view_ref, k.cell_ref) : nullptr;
  if (!cell_ref) {
    if (report && view_ref && debugG >= 0)
      fprintf(stderr, "Missing '(cellRef ...' at instance '%s'!\n", fix_name(given_name(instance)).c_str());
    name->clear();
    return nullptr;
  }
  *name = renamesG->cell_name(identifier(cell_ref));
  return identifier(cell_ref);
}

// A cell of the file by identifier (names compare without regard to case),
// else by the name it was given.
EDIFNODE *cell_form(const char *id, const std::string &name) {
  auto &forms = renamesG->cell_forms;
  auto it = id ? forms.find(id) : forms.end();
  if (it == forms.end())
    if (const char *n = str_hash(name.c_str())) it = forms.find(n);
  return it == forms.end() ? nullptr : it->second;
}

YMODEL *find_model(const std::string &name) {
  if (YMODEL *m = Ystructure_model_find(name.c_str())) return m;
  if (!edif_lower_caseG) return nullptr;
  std::string lower = name;
  for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return Ystructure_model_find(lower.c_str());
}

void add_instance(const std::string &name, const std::string &model_name, const std::vector<ModelBinding> &records) {
  if (!verilog_quiet())
    Ymessage_print2(YMSG_PLAIN, nullptr, "Add instance %s of model %s\n", name.c_str(), model_name.c_str());
  YMODEL *model = Ystructure_model_find(model_name.c_str());
  if (!model) {
    Ymessage_print2(YMSG_WARNING, "verilog_find_model", "Could not find model:%s.  Creating a dummy one.\n",
                    model_name.c_str());
    Ystructure_add_model(model_name.c_str(), YMODEL_STANDARD, -1);
    Ystructure_version_init("v1");
    verilog_dummy_boundary();
    static const char *const kTypes[] = {"U", "U", "I", "O", "B"};
    int count = 0;
    for (const ModelBinding &r : records)
      verilog_dummy_pin(r.pin.c_str(), kTypes[r.type >= 1 && r.type <= 4 ? r.type : 1],
                        r.pin + "." + std::to_string(++count));
    Ystructure_version_end();
    Ystructure_end_model();
    model = Ystructure_model_find(model_name.c_str());
    if (!dummy_cellsG) dummy_cellsG = Yhash_init(10);
    if (model) Yhash_insert(dummy_cellsG, model->name, model);
  }
  YINST *inst = Ystructure_inst_init(name.c_str(), model_name.c_str(), 0);
  if (!inst || !(inst = Ystructure_inst_find(name.c_str()))) {
    Ymessage_print2(YMSG_ERROR, "add_verilog_instance", "Can't find instance:%s\n", name.c_str());
    return;
  }
  Ystructure_sigbind_setup(inst, inst->model);
  for (const ModelBinding &r : records)
    if (r.has_net) Ystructure_signal_bind(r.net.c_str(), r.pin.c_str());
}

// The bindings matched to the model's pins: by name, else by upper case.
std::vector<ModelBinding> bind_model_ports(YMODEL *model, const Bindings &bindings) {
  std::vector<ModelBinding> out;
  std::unordered_map<std::string, size_t> seen;
  for (const Binding &b : bindings) {
    if (b.pin.empty()) {
      Ymessage_print2(YMSG_ERROR, "edif_bind_model_ports", "Unexpected bind error.  Please report.\n");
      continue;
    }
    YMPIN *pin = nullptr;
    for (YMPIN *p = model->pins; p && !pin; p = p->next)
      if (b.pin == p->name) pin = p;
    // The name table keeps the first spelling of a name it met, in any
    // file of the run, so a pin may come in another case than the model's.
    for (YMPIN *p = model->pins; p && !pin; p = p->next) {
      if (strcasecmp(p->name, b.pin.c_str())) continue;
      pin = p;
      if (Ywarnctrl("convox/edif_bind_model_ports"))
        Ymessage_print2(YMSG_WARNING, "edif_bind_model_ports", "Case sensitive problem with pin:%s in model:%s\n",
                        p->name, model->name);
    }
    if (!pin) {
      if (Ywarnctrl("convox/edif_bind_model_ports"))
        Ymessage_print2(YMSG_WARNING, "edif_bind_model_ports", "Could bind net:%s to pin:%s in model:%s\n",
                        b.net.c_str(), b.pin.c_str(), model->name);
      continue;
    }
    if (seen.count(pin->name)) continue;
    seen[pin->name] = out.size();
    out.push_back({pin->name, b.net, true, pin->type & 0xf});
  }
  return out;
}

std::vector<ModelBinding> port_bindings(const PortRecords &ports) {
  std::vector<ModelBinding> out;
  for (auto &[name, r] : ports) out.push_back({name, r.bound, r.has_bound, r.direction});
  return out;
}

void port_records(Level &level, EDIFNODE *interface) {
  const Keys &k = keys();
  auto &renames = renamesG->ports[level.cell];
  each_of(interface, k.port, [&](EDIFNODE *port) {
    const char *id = identifier(port);
    std::string name = fix_name(given_name(port));
    if (name != id) renames.emplace(id, name);
    PortRecord r;
    r.direction = direction_code(port);
    if (EDIFNODE *d = dimensions(port)) {
      for (; d; d = d->next)
        if (d->type == EDIF_INTEGER)
          for (long i = 0; i < d->value.integer; ++i) level.ports.emplace(indexed(name, i), r);
    } else {
      level.ports.emplace(name, r);
    }
  });
}

void flatten(EDIFNODE *cell, const std::string &prefix, const std::unordered_map<std::string, std::string> *parent);

// The views chosen for a cell when the read met it.
CellViews views_of(EDIFNODE *cell) {
  auto chosen = extractionS->views.find(cell);
  return chosen != extractionS->views.end() ? chosen->second : choose_edif_views(cell);
}

void flatten_instance(Level &level, EDIFNODE *instance) {
  std::string name = fix_name(given_name(instance));
  std::string cell;
  const char *cell_id = instance_cell(instance, &cell, true);
  std::string path = level.prefix.empty() ? name : level.prefix + divider() + name;
  // The instance's pins on this level's nets, or on the parent's through a port.
  std::unordered_map<std::string, std::string> rewritten;
  Bindings ordered;
  for (const Binding &b : level.pins[name]) {
    if (rewritten.count(b.pin)) continue;
    std::string net;
    auto via_port = level.port_nets.find(b.net);
    auto record = level.ports.find(b.net);
    if (via_port != level.port_nets.end()) net = via_port->second;
    else if (record != level.ports.end() && record->second.has_bound) net = record->second.bound;
    else net = level.prefix.empty() ? b.net : level.prefix + divider() + b.net;
    rewritten[b.pin] = net;
    ordered.push_back({b.pin, net});
  }
  if (debugG > 1) fprintf(stderr, "processing instance:'%s' model:'%s'...\n", name.c_str(), cell.c_str());
  if (YMODEL *model = find_model(cell)) {
    add_instance(path, model->name, bind_model_ports(model, ordered));
    return;
  }
  // A cell of the file without a view to take holds no more than a cell
  // the file lacks: said the same way, not left out in silence.
  EDIFNODE *form = cell_form(cell_id, cell);
  if (form && extractionS->open.count(form)) {
    Ymessage_print2(YMSG_ERROR, "edif_flatten_module", "Line %d: cell %s holds itself: instance %s left out.\n",
                    form->line, identifier(form), path.c_str());
    return;
  }
  if (form && views_of(form).any()) {
    extractionS->open.insert(form);
    flatten(form, path, &rewritten);
    extractionS->open.erase(form);
    return;
  }
  Ymessage_print2(YMSG_ERROR, "edif_flatten_module", "No information on cell:%s model:%s\n", name.c_str(),
                  cell.c_str());
}

// The pins every instance of the contents binds, from the nets; the nets on
// the cell's own bound ports.
void collect_pins(Level &level, EDIFNODE *contents, const std::unordered_map<std::string, EDIFNODE *> &cells_of) {
  each_net(contents, [&](EDIFNODE *net) {
    each_joined_ref(net, "edif_expand_portlist", [&](EDIFNODE *ref, const std::string &net_name) {
      bool other = false;
      EDIFNODE *target = port_ref_target(ref, &other);
      if (other) return;
      if (!target) {
        auto r = level.ports.find(port_ref_name(ref, level.cell));
        if (r != level.ports.end() && r->second.has_bound) level.port_nets.emplace(net_name, r->second.bound);
        return;
      }
      const char *id = identifier(target);
      auto renamed = level.instance_names.find(id);
      std::string instance = fix_name(renamed == level.instance_names.end() ? id : renamed->second.c_str());
      auto owner = cells_of.find(instance);
      level.pins[instance].push_back(
          {port_ref_name(ref, owner == cells_of.end() ? nullptr : owner->second), net_name});
    });
  });
}

// The port cells, made once per read.
void make_port_models() {
  if (extractionS->port_models_made) return;
  extractionS->port_models_made = true;
  verilog_port_cell(1, nullptr, 0, 0, nullptr, -1, -1, -1, -1);
}

void port_instances(Level &level, EDIFNODE *contents) {
  each_net(contents, [&](EDIFNODE *net) {
    const PortRecord *port = nullptr;
    EDIFNODE *joined_list = nullptr;
    each_joined_ref(net, "edif_expand_io_portlist", [&](EDIFNODE *ref, const std::string &net_name) {
      bool other = false;
      if (port || port_ref_target(ref, &other) || other) return;
      auto r = level.ports.find(port_ref_name(ref, level.cell));
      if (r == level.ports.end()) return;
      port = &r->second;
      if (net_name != fix_name(given_name(net))) joined_list = ref;
    });
    if (!port) return;
    if (joined_list)
      Ymessage_print2(YMSG_ERROR, "edif_expand_io_portlist", "Don't support this yet.  Please report.\n");
    make_port_models();
    std::string name = given_name(net);
    int index = SAtime_net_index(name.c_str());
    if (index <= 0) {
      name = fix_name(name.c_str());
      index = SAtime_net_index(name.c_str());
    }
    if (index <= 0) return;
    std::string instance = name;
    for (int n = 1; Ystructure_inst_find(instance.c_str()); ++n) instance = name + "." + std::to_string(n);
    make_icportcell(instance.c_str(), index, port->direction, nullptr, 0, -1, -1, -1, -1);
  });
}

void flatten(EDIFNODE *cell, const std::string &prefix, const std::unordered_map<std::string, std::string> *parent) {
  const Keys &k = keys();
  CellViews views = views_of(cell);
  if (!views.any()) return;
  if (debugG > 1) fprintf(stderr, "Edif_flatten_module: cell=%s\n", identifier(cell));
  EDIFNODE *contents = views.netlist ? last_of(views.netlist, k.contents) : nullptr;
  EDIFNODE *interface = cell_interface(cell, views);
  if (!interface) return;
  Level level{cell, prefix, {}, {}, {}, {}};
  port_records(level, interface);
  if (parent)
    for (auto &[name, r] : level.ports)
      if (auto it = parent->find(name); it != parent->end()) r.bound = it->second, r.has_bound = true;
  std::vector<EDIFNODE *> instances;
  for (EDIFNODE *c = contents ? contents->value.child : nullptr; c; c = c->next)
    if (c->type == k.instance) instances.push_back(c);
    else if (c->type == k.page) each_of(c, k.instance, [&](EDIFNODE *i) { instances.push_back(i); });
  if (instances.empty()) {
    // A leaf of the file: an instance of the model the cell names.
    if (!prefix.empty()) add_instance(prefix, identifier(cell), contents ? std::vector<ModelBinding>{} : port_bindings(level.ports));
    return;
  }
  std::unordered_map<std::string, EDIFNODE *> cells_of;  // instance name -> the file's cell it instantiates
  for (EDIFNODE *i : instances) {
    level.instance_names.emplace(identifier(i), given_name(i));
    std::string cell;
    const char *id = instance_cell(i, &cell, false);
    if (EDIFNODE *form = cell_form(id, cell)) cells_of.emplace(fix_name(given_name(i)), form);
  }
  collect_pins(level, contents, cells_of);
  // A design with ports has port cells, which its cells may name too.
  if (prefix.empty() && !level.ports.empty()) make_port_models();
  for (EDIFNODE *i : instances) flatten_instance(level, i);
  if (prefix.empty()) port_instances(level, contents);
}

// The collecting pass over one cell: its renames, and its description file.
void convert_cell(EDIFNODE *cell, const CellViews &views) {
  const Keys &k = keys();
  if (debugG > 1) fprintf(stderr, "Convert_cell: cell=%s\n", identifier(cell));
  EDIFNODE *contents = views.netlist ? last_of(views.netlist, k.contents) : nullptr;
  EDIFNODE *interface = cell_interface(cell, views);
  if (!interface) return;
  if (!contents && !cell_externsG) return;
  ++extractionS->converted;
  const char *id = identifier(cell);
  std::string name = fix_name(given_name(cell));
  if (name != id) renamesG->cells.emplace(id, name);
  auto &ports = renamesG->ports[cell];
  each_of(interface, k.port, [&](EDIFNODE *port) {
    std::string given = fix_name(given_name(port));
    if (given != identifier(port)) ports.emplace(identifier(port), given);
  });
  write_cell_file(cell, interface, contents);
}

}  // namespace

void findcells(int files) {
  (void)files;
  const Keys &k = keys();
  Extraction extraction;
  extractionS = &extraction;
  renamesG = &extraction.renames;
  init_fh(0, 0);
  static YSTRUCTURE_FUNCS hooksS;
  hooksS.func[YHOOK_VERSION_END] = [](void *version, void *) {
    Ystructure_center_version(static_cast<YMODEL *>(version), nullptr);
    return 0;
  };
  Ystructure_init(nullptr, &hooksS);
  Ystructure_inst_lpin_search(-1);
  for (EDIFNODE *lib = parsetreeG ? parsetreeG->value.child : nullptr; lib; lib = lib->next) {
    if (lib->type != k.library && !(lib->type == k.external && cell_externsG)) continue;
    const char *lib_name = identifier(lib);
    if (debugG > 2) fprintf(stderr, "findcells(): Library '%s' seen\n", lib_name);
    if (librarynameG && lib_name != librarynameG) continue;
    for (EDIFNODE *item = lib->value.child; item; item = item->next) {
      if (item->type == k.cell) {
        if (debugG >= 2) fprintf(stderr, "findcells(): cell '%s' lib '%s' entered\n", identifier(item), lib_name);
        extraction.renames.cell_forms.emplace(identifier(item), item);
        CellViews views = choose_edif_views(item);
        extraction.views.emplace(item, views);
        if (views.any()) convert_cell(item, views);
        extraction.last_cell = item;
      } else if (item->type == k.technology && get_geometryG) {
        read_technology(item);
      }
    }
  }
  EDIFNODE *top = extraction.last_cell;
  bool stop = false;
  if (cellnameG) {
    auto it = extraction.renames.cell_forms.find(cellnameG);
    top = it == extraction.renames.cell_forms.end() ? nullptr : it->second;
    if (!top) {
      Ymessage_print2(YMSG_ERROR, "find_edif_cells", "Could not find cell %s\n", cellnameG);
      stop = true;
    }
  }
  if (!stop) {
    verilog_portcache_clear();  // models of an earlier design may be gone
    if (top) {
      extraction.open.insert(top);
      flatten(top, "", nullptr);
    }
    if (debugG > 0)
      fprintf(stderr, "%d EDIF cell%s translated.\n", extraction.converted, extraction.converted == 1 ? "" : "s");
    if (numinstsG == 0) {
      Ymessage_print2(YMSG_ERROR, "findcells", "No instance information found.\n");
      Ymessage_print2(YMSG_ERROR, nullptr, "Try using the \"-e\" and/or \"-C\" options to read_edif.\n");
    } else {
      Ystructure_instance_end();
    }
  }
  // The translator's own hooks again, for the readers that follow.
  Ystructure_init(nullptr, init_functionG);
  renamesG = nullptr;
  extractionS = nullptr;
}
