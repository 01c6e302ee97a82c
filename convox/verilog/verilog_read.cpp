// Reading one Verilog file into modules: the read, the identifier filter,
// module start and end with the merging of modules into existing models,
// ports and nets, instances, assignments, the header file and the module
// reference graph.
#include <cstdlib>
#include <cstring>

#include "verilog_parse.h"
#include "verilog_store.h"
#include "ygraph.h"
#include "ygrammar.h"
#include "ymalloc.h"
#include "yfile.h"
#include "yscale.h"
#include "ystring.h"

// Turns the text of one Verilog file into modules with nets, instances and assignments.
// read_verilog points verilog_readerG at a reader on its own stack and runs the parser, and the
// functions that fill a module work through that pointer, so they are valid only during a read.
// Names and ranges gather in the reader's queue, concat and first/second until a declaration
// consumes them. Nets and instances collect in a private module that Verilog_module_init merges
// into verilog_modulesG, creating or reusing the database model. In a reference scan the same
// calls build just a graph of which module instantiates which.
int VERILOG_yyparse();

std::unordered_map<std::string, std::unique_ptr<VerilogModule>> verilog_modulesG;
VerilogSettings verilog_settingsG;
VerilogReader *verilog_readerG = nullptr;

namespace {

// The graph outlives a single read and grows until reference_free. The current node is the module
// whose instances are being scanned.
struct ReferenceGraph {
  YGRAPH *graph = nullptr;
  YGRAPHNODE *current = nullptr;
};
ReferenceGraph referencesS;

int compare_names(const void *a, const void *b) { return strcmp(static_cast<const char *>(a), static_cast<const char *>(b)); }
void free_name(void *name) { Ymalloc_free(name); }

YGRAPHNODE *reference_node(const char *name) {
  YGRAPH *graph = Verilog_ref_graph();
  if (YGRAPHNODE *node = Ygraph_nodeFind(graph, const_cast<char *>(name))) return node;
  // The node gets its own copy of the name, which reference_free releases through free_name.
  return Ygraph_nodeInsert(graph, Ystrclone(name));
}

VerilogModule *current() { return verilog_readerG->module.get(); }

// A new net of the module being read, or the one already declared.
VerilogNet *new_net(const char *name, bool port) {
  VerilogReader &r = *verilog_readerG;
  if (VerilogNet *old = current()->find(name)) {
    // Declaring a port again is normal Verilog, as in "output q; reg q;", so the warning is kept
    // for nets that are not ports. Either way the first net is returned and keeps its kind and
    // type.
    if (!(old->flags & VNET_PORT)) {
      Ymessage_print2(YMSG_WARNING, "new_net", "Net %s declared more than once\n", name);
      return old;
    }
    return old;
  }
  auto net = std::make_unique<VerilogNet>();
  net->name = name;
  net->flags = VNET_WHOLE | (port ? VNET_PORT : 0);
  net->kind = r.kind;
  if (!port && r.kind == VKIND_WIRE) net->type = 11;
  return current()->add(std::move(net));
}

// Keeps the bounds in their declared order, so [7:0] stores 7 and 0. The bit table gets one entry
// of -1 per bit, and calling this again discards what the table held.
void make_vector(VerilogNet *net, int first, int second) {
  net->flags |= VNET_VECTOR;
  net->first = first;
  net->second = second;
  net->bits.assign(net->width(), -1);
}

// Removes a single leading backslash and turns null into an empty string.
std::string strip_backslash(const char *name) { return name && name[0] == '\\' ? name + 1 : (name ? name : ""); }

void header_text(const char *text) {
  FILE *f = verilog_settingsG.header;
  if (!f) return;
  fputs(text, f);
}

}  // namespace

bool verilog_quiet() { return bmodeG & VBMODE_QUIET; }
bool verilog_scanning_references() { return umodeG & VUMODE_REFERENCE_SCAN; }

VerilogModule *verilog_module(const std::string &name) {
  auto it = verilog_modulesG.find(name);
  return it == verilog_modulesG.end() ? nullptr : it->second.get();
}

// An entry that already exists keeps its nets and instances and only has its name and model set
// again.
VerilogModule *verilog_module_make(const std::string &name, YMODEL *model) {
  auto &slot = verilog_modulesG[name];
  if (!slot) slot = std::make_unique<VerilogModule>();
  slot->name = name;
  slot->model = model;
  return slot.get();
}

// ---------------------------------------------------------------- the read

void VERILOG_yyerror(const char *text) {
  Ygrammar_report("read_verilog", verilog_readerG->file.c_str(), VERILOG_yylineno, VERILOG_yytext, text);
}

// Returns 0 on success, 1 when parsing or scanning fails and -1 when the file cannot be opened.
// Modules completed before an error stay in the store.
int read_verilog(const char *file, const char *transcmd) {
  if (!verilog_scan_open(file)) return -1;
  VerilogReader reader;
  reader.file = file;
  if (transcmd && *transcmd) {
    // Tcl_FindCommand gives null for an unknown command, and verilog_fix_string then falls back to
    // its own backslash handling.
    reader.transcmd = Tcl_FindCommand(interpreterG, transcmd, nullptr, 0);
    reader.cell_type = transcmd;  // the command's name until the first instance
  }
  std::string filter_name = transcmd ? transcmd : "";
  verilog_readerG = &reader;
  Verilog_start();
  reader.cell_type = filter_name;
  int result;
  // The scanner's exception is caught here so that the global pointer is reset and the scanner
  // closed on this path too. Otherwise verilog_readerG would point at a reader that no longer
  // exists.
  try {
    result = VERILOG_yyparse() ? 1 : 0;
  } catch (const VerilogScanError &) {
    result = 1;
  }
  verilog_readerG = nullptr;
  verilog_scan_close();
  return result;
}

void verilog_database_setup() {
  Ystructure_lib_func(verilog_line);
  Ystructure_init(cktNameG, init_functionG);
  // Runs at the start of every read, so the instance count and its progress messages begin again
  // with each file.
  verilog_settingsG.instance_count = 0;
  // A scale that is zero or negative is replaced by the neutral factor 1.
  if (Yscale_delayG <= 0) Yscale_delayG = 1.0;
  if (Yscale_resG <= 0) Yscale_resG = 1.0;
  if (Yscale_capG <= 0) Yscale_capG = 1.0;
}

// Needs verilog_readerG to be set already, since it puts a fresh module and empty queues into that
// reader.
void Verilog_start() {
  verilog_database_setup();
  if (!verilog_scanning_references()) verilog_portcache_clear();
  VerilogReader &r = *verilog_readerG;
  r.module = std::make_unique<VerilogModule>();
  r.queue.clear();
  r.concat.clear();
  r.first = r.second = -1;
}

// ---------------------------------------------------------------- identifiers

bool verilog_filter_call(Tcl_Interp *interp, const char *command, const char *text, const char *kind,
                         const char *routine, std::string *result) {
  // The command is passed as three separate words, so Tcl does not parse the text again. A name
  // such as CO[15] would otherwise be taken as a command substitution.
  Tcl_Obj *words[3] = {Tcl_NewStringObj(command, -1), Tcl_NewStringObj(text, -1), Tcl_NewStringObj(kind, -1)};
  // Tcl_EvalObjv requires the caller to hold references to its words, and dropping them afterwards
  // frees the objects if nothing else uses them.
  for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
  int code = Tcl_EvalObjv(interp, 3, words, TCL_EVAL_GLOBAL);
  for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
  if (code == TCL_OK) {
    *result = Tcl_GetStringResult(interp);
    return true;
  }
  // The message has to be printed first, because evaluating "set errorInfo" replaces the
  // interpreter's result.
  Ymessage_print2(YMSG_ERROR, routine, "%s\n", Tcl_GetStringResult(interp));
  if (Tcl_Eval(interp, "set errorInfo\n") == TCL_OK && *Tcl_GetStringResult(interp))
    Ymessage_print2(YMSG_ERROR, routine, "stack trace:%s\n", Tcl_GetStringResult(interp));
  return false;
}

// Returns either the argument itself or a string from verilog_pool, and a failed filter leaves the
// name unchanged. Verilog_end_item calls verilog_pool_release, so the pointer should not be kept
// beyond the current item; the functions below copy the text into their own strings.
const char *verilog_fix_string(const char *identifier, const char *kind) {
  VerilogReader &r = *verilog_readerG;
  if (r.transcmd) {
    std::string result;
    if (!verilog_filter_call(interpreterG, Tcl_GetCommandName(interpreterG, r.transcmd), identifier, kind,
                             "verilog_fix_string", &result))
      return identifier;
    return verilog_pool(result);
  }
  // In literal mode a name that starts with a backslash is passed on whole, whatever its kind.
  if ((bmodeG & VBMODE_LITERAL) && identifier[0] == '\\') return identifier;
  if (!strchr(identifier, '\\')) return identifier;
  // A net named by an escaped identifier keeps its leading backslash, so
  // that the connection takes it whole: "\\CO[15]" is no bit of CO.
  bool escaped_net = identifier[0] == '\\' && !strcmp(kind, "net");
  // All backslashes are dropped and one is put back for an escaped net: \a\b becomes \ab as a net
  // and ab as any other kind.
  std::string out = escaped_net ? "\\" : "";
  for (const char *p = identifier; *p; ++p)
    if (*p != '\\') out.push_back(*p);
  return verilog_pool(out);
}

// ---------------------------------------------------------------- modules

void Verilog_module_name(const char *name) {
  VerilogReader &r = *verilog_readerG;
  r.module_name = strip_backslash(name);
  r.module->name = r.module_name;
  r.no_model = false;
  VerilogSettings &s = verilog_settingsG;
  // The header file describes one chosen module, so writing is switched on only when the names
  // match.
  s.header_active = s.header && s.header_module == r.module_name;
  if (s.header_active) {
    fprintf(s.header, "module %s ( ", r.module_name.c_str());
    s.header_column = 9 + static_cast<int>(r.module_name.size());
    s.header_ports = 0;
    s.header_ports_done = false;
  }
  if (verilog_scanning_references()) referencesS.current = reference_node(r.module_name.c_str());
}

void verilog_header_port(const char *name) {
  VerilogSettings &s = verilog_settingsG;
  if (!s.header_active || s.header_ports_done) return;
  // The separator is written before every port but the first. The line is broken after the port
  // that passes column 80, so a line can run somewhat longer.
  int n = fprintf(s.header, s.header_ports++ ? " , %s" : "%s", name);
  s.header_column += n;
  if (s.header_column > 80) {
    header_text("\n");
    s.header_column = 0;
  }
}

void verilog_header_declare(const char *name, int pin_type) {
  VerilogSettings &s = verilog_settingsG;
  if (!s.header_active) return;
  // The first declaration closes the port list, and this comes before the port test so that it
  // happens even when the name turns out not to be a port.
  if (!s.header_ports_done) {
    header_text(" ) ;\n");
    s.header_ports_done = true;
  }
  VerilogNet *net = current()->find(name);
  if (!net || !(net->flags & VNET_PORT)) return;
  VerilogReader &r = *verilog_readerG;
  fputs(pin_type == 2 ? " input" : pin_type == 3 ? " output" : " inout", s.header);
  // Relies on the pending range, so it has to run before Verilog_check_nets resets first and
  // second.
  if (r.first != -1) fprintf(s.header, " [%d:%d]", r.first, r.second);
  fprintf(s.header, " %s ;\n", name);
}

void verilog_instance_primative(const char *) {
  VerilogSettings &s = verilog_settingsG;
  if (s.header_active) s.header_ports_done = true;
}

namespace {

// A module defined again, or replacing a library description: the new ports
// must match the old; the new nets join the old list.
void merge_module_nets(VerilogModule *old, VerilogModule *fresh) {
  std::vector<VerilogNet *> old_ports = old->ports(), new_ports = fresh->ports();
  bool mismatch = false;
  std::unordered_map<VerilogNet *, VerilogNet *> redirect;
  // Ports are paired by name, not by position. A difference is reported, but the merge goes on.
  for (VerilogNet *n : new_ports) {
    VerilogNet *o = old->find(n->name);
    if (!o || !(o->flags & VNET_PORT) || o->first != n->first || o->second != n->second || o->type != n->type ||
        o->vector() != n->vector()) {
      Ymessage_print2(YMSG_ERROR, "verilog_merge_module_nets", "replacement interface mismatch for net:%s on module:%s\n",
                      n->name.c_str(), old->name.c_str());
      mismatch = true;
      continue;
    }
    redirect[n] = o;
  }
  if (old_ports.size() != new_ports.size()) {
    Ymessage_print2(YMSG_ERROR, "verilog_merge_module_nets",
                    "replacement interface mismatch in module:%s (%d originally vs %d replaced)\n", old->name.c_str(),
                    static_cast<int>(old_ports.size()), static_cast<int>(new_ports.size()));
    mismatch = true;
  }
  // The new instances still bind to the fresh module's ports, which go away with that module, so
  // matched ones are redirected to the ports that stay.
  for (auto &inst : fresh->insts)
    for (VerilogBind &b : inst->binds) {
      auto it = redirect.find(b.net);
      if (it != redirect.end()) b.net = it->second;
    }
  for (auto &n : fresh->nets)
    if (!(n->flags & VNET_PORT) || mismatch) {
      if (!(n->flags & VNET_PORT)) {
        if (!old->find(n->name)) old->add(std::move(n));
      } else {
        old->nets.push_back(std::move(n));  // kept alive: bindings may refer to it
      }
    }
}

// A dummy implementation of a leaf module: a 100 by 100 box with a pin per
// port or net (vector bits "%s_%d").
void build_dummy(const char *name, VerilogModule *ports, int with_layer) {
  verilog_dummy_boundary();
  int count = 0;
  auto pin = [&](const std::string &pin_name) {
    // The running number gives each pin's port its own name, such as A.1 for the first pin and B.2
    // for the second.
    return verilog_dummy_pin(pin_name.c_str(), "U", pin_name + "." + std::to_string(++count), with_layer);
  };
  if (ports)
    for (auto &n : ports->nets) {
      if (!n->vector()) {
        n->pin = pin(n->name);
        continue;
      }
      // The range is walked in its declared direction, and the end test sits inside the loop so
      // that the last bit is included. For A[3:0] this makes A_3, A_2, A_1 and A_0, and the net
      // itself refers to the pin of A_3.
      int step = n->first <= n->second ? 1 : -1;
      for (int b = n->first;; b += step) {
        YMPIN *p = pin(n->name + "_" + std::to_string(b));
        if (b == n->first) n->pin = p;
        if (b == n->second) break;
      }
    }
  (void)name;
}

// Leaves the model and its version open so that boundary and pins can be added. Each use must be
// closed by end_model.
YMODEL *new_model(const char *name, int type) {
  Ystructure_add_model(name, type, 0);
  return Ystructure_version_init("v1");
}

void end_model() {
  Ystructure_version_end();
  Ystructure_end_model();
}

void file_dummy(const char *name, YMODEL *model) {
  if (!dummy_cellsG) dummy_cellsG = Yhash_init(10);
  Yhash_insert(dummy_cellsG, name, model);
}

}  // namespace

void verilog_dummy_boundary() {
  Ystructure_boundary_init();
  Ystructure_boundary_add(0, 0);
  Ystructure_boundary_add(0, 100);
  Ystructure_boundary_add(100, 100);
  Ystructure_boundary_add(100, 0);
  Ystructure_boundary_end();
}

// The port is a single point at the origin, placed on layer 1 when a layer is wanted. A model
// version must be open when this is called.
YMPIN *verilog_dummy_pin(const char *name, const char *type, const std::string &port, bool with_layer) {
  YMPIN *pin = Ystructure_pin_name(name, 0);
  Ystructure_pin_type(type);
  Ystructure_port_name(port.c_str());
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_add(0, 0);
  if (with_layer) Ystructure_port_layer(1);
  Ystructure_port_end();
  Ystructure_pin_end();
  return pin;
}

// When the model is missing, one is built from the nets given, and their pin pointers are set on
// the way. With null ports the dummy has a boundary but no pins.
YMODEL *verilog_find_model(const char *name, VerilogModule *ports, int with_layer) {
  if (YMODEL *model = Ystructure_model_find(name)) return model;
  Ymessage_print2(YMSG_WARNING, "verilog_find_model", "Could not find model:%s.  Creating a dummy one.\n", name);
  YMODEL *model = new_model(name, YMODEL_STANDARD);
  build_dummy(name, ports, with_layer);
  end_model();
  model = Ystructure_model_find(name);
  file_dummy(name, model);
  return model;
}

void Verilog_module_init(const char *name) {
  VerilogReader &r = *verilog_readerG;
  VerilogSettings &s = verilog_settingsG;
  // Closed as soon as the chosen module ends, and before the return for reference scans, so the
  // file holds just that module.
  if (s.header_active) {
    fclose(s.header);
    s.header = nullptr;
    s.header_active = false;
  }
  if (verilog_scanning_references()) return;
  // The finished module is taken out of the reader and replaced by an empty one, so the next
  // module starts clean. Whatever is not moved into the store below is destroyed at the end of
  // this function.
  std::unique_ptr<VerilogModule> fresh = std::move(r.module);
  r.module = std::make_unique<VerilogModule>();
  YMODEL *model = Ystructure_model_find(name);
  VerilogModule *existing = verilog_module(name);
  bool created = !model;
  if (model && existing && existing->dummy) {
    Ymessage_print2(YMSG_IMMEDIATE, "Verilog_module_init", "Found subcircuit:%s.  Replacing dummy subcircuit.\n", name);
    model->type |= YMODEL_GROUP;
    Ystructure_free_mpins(model->pins);
    model->pins = nullptr;
    // The tree is emptied along with the pin list, so that it does not keep entries for pins that
    // were just freed.
    if (model->pintree) Yrbtree_empty(model->pintree, nullptr);
    Ystructure_free_bound(model->boundary);
    model->boundary = nullptr;
    // Instances made against the dummy still bind to these nets. They are kept alive in the
    // retired list, and the module goes into the replaced set, so that rebind_models can look up
    // the new ports by the old names.
    for (auto &n : existing->nets) existing->retired.push_back(std::move(n));
    existing->nets.clear();
    existing->by_name.clear();
    existing->dummy = false;
    s.replaced.insert(existing);
  }
  if (created) {
    // A leaf module without a library model gets a dummy implementation.
    model = new_model(name, YMODEL_STANDARD);
    if (fresh->insts.empty() && !fresh->nets.empty()) {
      Ymessage_print2(YMSG_WARNING, "verilog_find_model",
                      "Could not find physical implementation of model:%s.\n  Creating a dummy one.\n", name);
      // Has to come before the nets are moved, since it stores each pin in the fresh net that the
      // target then takes over.
      build_dummy(name, fresh.get(), 1);
    }
    end_model();
    model = Ystructure_model_find(name);
    if (fresh->insts.empty() && !fresh->nets.empty()) file_dummy(name, model);
  }
  VerilogModule *target = existing ? existing : verilog_module_make(name, model);
  target->model = model;
  // Nets change owner by pointer, so bindings that refer to them stay valid.
  if (target->nets.empty()) {
    for (auto &n : fresh->nets) target->add(std::move(n));
  } else {
    merge_module_nets(target, fresh.get());
  }
  // Instances: a name already there takes the new bindings when it has none.
  std::unordered_map<std::string_view, VerilogInst *> by_name;
  // The keys are views of the instances' own names. These stay valid while the vector grows,
  // because each instance lives in its own allocation.
  for (auto &i : target->insts) by_name[i->name] = i.get();
  for (auto &i : fresh->insts) {
    auto it = by_name.find(i->name);
    if (it == by_name.end()) {
      target->insts.push_back(std::move(i));
      continue;
    }
    if (it->second->binds.empty()) {
      it->second->binds = std::move(i->binds);
      it->second->flag = i->flag;
    }
  }
  for (auto &a : fresh->assigns) target->assigns.push_back(std::move(a));
  r.queue.clear();
  // This map holds pointers and name views into the module just finished and would give wrong
  // answers for the next one.
  r.earlier.reset();
  if (!verilog_quiet())
    Ymessage_print2(YMSG_PLAIN, nullptr, created ? "New verilog module %s\n" : "Replacing verilog module %s\n", name);
  // Only a model created here is changed to a group. One that was found keeps its type, except
  // that the dummy branch above has already added the group flag.
  if (created) {
    if (!target->insts.empty()) model->type = YMODEL_GROUP;
    s.last_module = target;
  }
}

// ---------------------------------------------------------------- ports and nets

void Verilog_add_net(const char *name, int is_port) {
  VerilogReader &r = *verilog_readerG;
  if (verilog_scanning_references() || r.no_model) return;
  std::string n = strip_backslash(name);
  // The header kind keeps new_net from giving the port the type of a plain wire.
  r.kind = VKIND_HEADER;
  VerilogNet *net = new_net(n.c_str(), is_port);
  if (r.first != -1) {
    make_vector(net, r.first, r.second);
    // The value -1 in first alone means that no range is pending, so the range is consumed by this
    // one net.
    r.first = -1;
  }
  verilog_header_port(n.c_str());
}

void Verilog_queue_name(const char *name) {
  VerilogConnection c;
  c.name = strip_backslash(name);
  // Tells a missing name from an empty one, as both are stored as an empty string.
  c.has_name = name != nullptr;
  verilog_readerG->queue.push_back(std::move(c));
}

void Verilog_add_var(const char *name) {
  VerilogReader &r = *verilog_readerG;
  VerilogConnection c;
  // A collected concatenation takes precedence over the name. With neither, an entry without name
  // or bits is queued and still holds its place in the order.
  if (!r.concat.empty()) {
    c.bits = std::make_unique<VerilogBits>(std::move(r.concat));
    // A moved-from container has no guaranteed content, so it is cleared explicitly before the
    // next concatenation.
    r.concat.clear();
  } else if (name) {
    c.name = name;  // an escaped name keeps its backslash: the binding takes it whole
    c.has_name = true;
  }
  r.queue.push_back(std::move(c));
}

void Verilog_net_type(int kind) { verilog_readerG->kind = kind; }

void Verilog_add_range(const char *first, const char *second) {
  // A missing bound counts as 0, and storing any value but -1 here makes the range pending.
  verilog_readerG->first = first ? atoi(first) : 0;
  verilog_readerG->second = second ? atoi(second) : 0;
}

// Applies one direction and one pending range to every queued name, so "input [3:0] a, b;" makes
// both nets vectors. Names the module does not know are skipped, and queue and range are cleared
// even in a reference scan.
void Verilog_check_nets(int pin_type) {
  VerilogReader &r = *verilog_readerG;
  if (!verilog_scanning_references())
    for (VerilogConnection &c : r.queue) {
      VerilogNet *net = current()->find(c.name);
      if (!net) continue;
      net->type = pin_type;
      verilog_header_declare(c.name.c_str(), pin_type);
      if (r.first != -1) make_vector(net, r.first, r.second);
    }
  r.queue.clear();
  r.first = r.second = -1;
}

void Verilog_add_internal_nets() {
  VerilogReader &r = *verilog_readerG;
  if (!verilog_scanning_references() && !r.no_model)
    for (VerilogConnection &c : r.queue) {
      VerilogNet *net = new_net(c.name.c_str(), false);
      // A net that already has a range keeps it, so "output [3:0] q; reg [3:0] q;" does not reset
      // the bit table.
      if (r.first != -1 && !net->vector()) make_vector(net, r.first, r.second);
    }
  r.queue.clear();
  r.first = -1;
}

void Verilog_add_concat(const char *name) {
  if (!name) {
    Ymessage_print(YMSG_ERROR, "Verilog_add_concat", "Invalid name.\n");
    return;
  }
  VerilogBitRef b;
  b.name = name;
  // Each name goes to the front, so adding a, b and c in turn leaves c, b, a. For {a, b, c} read
  // from left to right, the list thus starts with the least significant part.
  verilog_readerG->concat.insert(verilog_readerG->concat.begin(), std::move(b));
}

void Verilog_end_item() {
  VerilogReader &r = *verilog_readerG;
  r.queue.clear();
  r.concat.clear();
  r.first = r.second = -1;
  verilog_pool_release();
}

// ---------------------------------------------------------------- instances

void Verilog_nameless_instance() {
  VerilogReader &r = *verilog_readerG;
  Ymessage_print2(YMSG_WARNING, "Verilog_add_instance",
                  "Instance of %s without a name in module %s near line %d dropped.\n", r.cell_type.c_str(),
                  r.module_name.c_str(), VERILOG_yylineno);
  r.queue.clear();
  // Without this the reader would still point at the instance before the dropped one.
  r.inst = nullptr;
  r.no_model = true;
}

void Verilog_add_instance(const char *instance, const char *model_name) {
  VerilogReader &r = *verilog_readerG;
  VerilogSettings &s = verilog_settingsG;
  std::string iname = strip_backslash(instance), mname = strip_backslash(model_name);
  r.dummy_inst = false;
  std::string key = r.module_name + " " + iname;
  int found = 0;
  // A cross reference entry under "module instance" overrides the model named in the file for that
  // single instance.
  const char *mapped = crossref_string(key.c_str(), &found);
  if (found && mapped) mname = mapped;
  r.queue.clear();
  r.inst = nullptr;
  if (verilog_scanning_references()) {
    // This call also creates the graph if needed, so it must precede the uses of referencesS.graph
    // below.
    YGRAPHNODE *to = reference_node(mname.c_str());
    if (!referencesS.current) {
      Ymessage_print(YMSG_ERROR, "reference_module_instance", "No module found.\n");
    } else if (to != referencesS.current && !Ygraph_edgeFindByNodes(referencesS.graph, referencesS.current, to)) {
      Ygraph_edgeInsertByNodes(referencesS.graph, nullptr, 1.0, referencesS.current, to);
    }
    return;
  }
  VerilogModule *module = nullptr;
  YMODEL *model = Ystructure_model_find(mname.c_str());
  if (!model) {
    // When a module is read again and the model name is unknown, an earlier instance of the same
    // name supplies its module. The map is built on first need and lasts until the module ends.
    if (VerilogModule *self = verilog_module(r.module_name)) {
      if (!r.earlier) {
        r.earlier = std::make_unique<std::unordered_map<std::string_view, VerilogInst *>>();
        for (auto &i : self->insts) (*r.earlier)[i->name] = i.get();
      }
      auto it = r.earlier->find(iname);
      if (it != r.earlier->end()) module = it->second->module, model = module->model;
    }
  }
  if (model) {
    if (!module) module = verilog_module(mname);
    // A model that comes from a library may have no module yet, so its ports are derived from the
    // library description.
    if (!module || !module->model) module = verilog_library_ports(model);
    r.no_model = false;
  } else {
    r.no_model = true;
    if (!verilog_quiet())
      Ymessage_print2(YMSG_WARNING, "Verilog_add_instance", "Verilog module %s not declared for instance %s\n",
                      mname.c_str(), iname.c_str());
    // An aliased module gets a plain dummy model without pins and is not flagged as dummy, so a
    // later definition does not take the replacement path in Verilog_module_init.
    if (s.aliases.count(mname)) {
      verilog_find_model(mname.c_str(), nullptr, 1);
      module = verilog_module_make(mname, Ystructure_model_find(mname.c_str()));
      if (!verilog_quiet()) Ymessage_print2(YMSG_PLAIN, nullptr, "New verilog module %s\n", mname.c_str());
      s.last_module = module;
      r.no_model = false;
    } else if (umodeG & VUMODE_PARTIAL) {
      return;
    } else {
      r.dummy_inst = true;
      Ymessage_print3(YMSG_WARNING, "Verilog_add_instance",
                      "MODEL %s not declared in .lib file or .lib file not read or   model not found in the physical "
                      "implementation supplied (LEF,GDS2,...).   Dummy model created...\n",
                      mname.c_str());
      YMODEL *made = new_model(mname.c_str(), YMODEL_HARDCELL);
      end_model();
      made = Ystructure_model_find(mname.c_str());
      file_dummy(mname.c_str(), made);
      module = verilog_module_make(mname, made);
      // This flag is what lets a later definition in Verilog_module_init replace the pins and nets
      // of the model.
      module->dummy = true;
      s.last_module = module;
      r.no_model = false;
    }
  }
  auto inst = std::make_unique<VerilogInst>();
  inst->name = iname;
  inst->module = module;
  // The address is taken before the ownership moves into the vector and stays valid, since only
  // the owning pointer moves.
  r.inst = inst.get();
  current()->insts.push_back(std::move(inst));
  ++s.instance_count;
  if (!verilog_quiet()) {
    Ymessage_print2(YMSG_PLAIN, nullptr, "New instance %s\n", iname.c_str());
  } else if (s.instance_count % 1000 == 0) {
    printf("processing instance %d\n", s.instance_count);
    fflush(stdout);
  }
}

// ---------------------------------------------------------------- assignments

int verilog_assign_valid(int flag) {
  // A negative argument only asks for the current setting.
  if (flag >= 0) verilog_readerG->assign_valid = flag;
  return verilog_readerG->assign_valid;
}

void verilog_assign(const char *left, const char *right) {
  VerilogReader &r = *verilog_readerG;
  if (!r.assign_valid || verilog_scanning_references() || r.no_model || !left) return;
  // Both sides are stored as text and not resolved to nets here. A missing right side becomes an
  // empty string.
  current()->assigns.push_back({left, right ? right : ""});
}

// ---------------------------------------------------------------- settings

void verilog_tieoff_lo(const char *name) { verilog_settingsG.tieoff_lo = name ? name : ""; }
void verilog_tieoff_hi(const char *name) { verilog_settingsG.tieoff_hi = name ? name : ""; }
void verilog_add_alias(const char *module) {
  if (module) verilog_settingsG.aliases.insert(module);
}

void verilog_header(const char *file, const char *module) {
  // The new file is opened before the old one is closed, so a failed open leaves the earlier
  // header request in force.
  FILE *f = Yfile_open(file, "w", YFILE_REPORT);
  if (!f) return;
  if (verilog_settingsG.header) fclose(verilog_settingsG.header);
  verilog_settingsG.header = f;
  verilog_settingsG.header_module = module ? module : "";
}

YGRAPH *Verilog_ref_graph() {
  // Built on first use and keyed by the text of the name, since the comparison is strcmp.
  if (!referencesS.graph) referencesS.graph = Ygraph_init(compare_names, nullptr, nullptr, 1);
  return referencesS.graph;
}

void reference_free() {
  if (referencesS.graph) Ygraph_free(referencesS.graph, free_name, nullptr);
  // Clearing the whole structure drops the current node too, which pointed into the freed graph.
  // The next use builds a new one.
  referencesS = {};
}

// Narrows the table to names that are also in the graph and enters them again in dependency order.
// Names that the graph does not know are dropped.
void reference_list(YGRAPH *graph, YHASH *names) {
  if (!graph || !names) return;
  // Modules first, then what they instantiate; a cycle (an error of the
  // netlist) has no such order, and the nodes keep the order they were met in.
  std::vector<std::string> kept;
  auto take = [&](YGRAPHNODE *node) {
    const char *name = static_cast<const char *>(node->data);
    // The name is copied because the table is emptied before the names go back in.
    if (Yhash_find_data(names, name)) kept.emplace_back(name);
  };
  if (YGRAPHNODE **order = Ygraph_topsort(graph)) {
    for (YGRAPHNODE **n = order; *n; ++n) take(*n);
    // The array of nodes belongs to the caller, while the nodes themselves stay with the graph.
    Ymalloc_free(order);
  } else {
    for (YGRAPHNODE *n = Ygraph_nodeEnumerate(graph, 1); n; n = Ygraph_nodeEnumerate(graph, 0)) take(n);
  }
  Yhash_empty(names);
  for (const std::string &name : kept) Yhash_insert(names, name.c_str(), nullptr);
  // Each name is also its entry's value: the table's own copy of the key.
  void *key = nullptr;
  // The values need a second pass because the table's key exists only after the insertion. The
  // comma expression advances the cursor first and then tests it, so the loop ends when no entry
  // is left.
  for (YHASHENTRY *cursor = nullptr; (Yhash_enumeratekRE(names, &key, &cursor), cursor);) cursor->data = key;
}

