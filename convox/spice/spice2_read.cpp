// The hierarchical SPICE reader: every .subckt becomes a module (a new
// model, an existing cell, or a placeholder made earlier that it replaces)
// whose header pins are its ports, and every MOSFET or call inside it an
// instance bound to its nets; parameters of headers and calls are filed by
// name.  Asked to, the hierarchy is then flattened from a top module by the
// shared flattener, which resolves each instance's parameters.
#include <cstring>
#include <memory>
#include <unordered_set>

#include "spice.h"
#include "verilog_store.h"
#include "ydeck.h"
#include "ymalloc.h"
#include "yfile.h"
#include "yrbtree.h"

namespace {

// Reads a deck card by card into modules, with one State carried through the whole run and its
// included files. Model files come first, since their pin order decides what a call's nets are
// bound to. A .subckt opens a module, MOSFET and X cards add instances to it, and a call to an
// unknown name makes a dummy that a later .subckt fills in. Modules filled in this way are rebound
// after the whole deck is read, and flattening must wait for that.
constexpr unsigned char MODEL_DUMMY = 0x20;  // in a model's flag byte

struct State {
  // Pointers into the statement split last. Each card reuses the vector, so the words hold only
  // until that statement goes away or the next one is split.
  SpiceWords words;
  VerilogModule *current = nullptr;  // the subcircuit being defined
  // Unlike current, this survives .ends, and process_call falls back to it for cards that follow.
  VerilogModule *last = nullptr;     // the last subcircuit defined
  std::unordered_set<std::string> globals;
  // Dummies whose ports were exchanged; calls read earlier still point to the old ports until
  // rebind_models has run.
  std::unordered_set<VerilogModule *> replaced;
  std::unordered_set<YMODEL *> seen;  // models a model file ordered
  bool model_files = false;
  int flags = 0;
  // The innermost file being read, so that messages name a line of that file.
  SpiceLines *lines = nullptr;
};
// Lets spice2_line, which is passed on as a plain function without arguments, reach the read in
// progress.
State *stateS = nullptr;

int spice2_line() { return stateS && stateS->lines ? stateS->lines->line : 0; }

// ---------------------------------------------------------------- parameters

// Cuts the parameter text off a statement: after "PARAMS:", else from the
// name before the first "=".  The statement ends before it.
std::string spice_split_params(std::string &s) {
  // The upper-case copy serves just to find the keyword; the text is cut from the original, so
  // names and values keep their case.
  std::string upper = s;
  for (char &c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  size_t at = upper.find("PARAMS:");
  if (at != std::string::npos) {
    size_t from = s.find_first_not_of(' ', at + 7);
    std::string text = from == std::string::npos ? "" : s.substr(from);
    // The blank before the keyword goes too. In "X1 A B INV PARAMS: W=1" the keyword is at 11, so
    // the statement is cut to 10 characters, "X1 A B INV", and "W=1" is returned.
    s.resize(at >= 2 ? at - 1 : at);
    return text;
  }
  size_t eq = s.find('=');
  if (eq == std::string::npos) return "";
  // Steps back over blanks and then over the name, so "M1 D G S B NCH W = 2" splits into "M1 D G S
  // B NCH" and "W = 2".
  size_t end = eq;
  while (end > 0 && s[end - 1] == ' ') --end;
  size_t name = end;
  while (name > 0 && s[name - 1] != ' ') --name;
  // Nothing would be left of the statement, and name - 1 below would wrap around.
  if (name == 0) return "";  // the name starts the statement
  std::string text = s.substr(name);
  s.resize(name - 1);
  return text;
}

SpiceParameterList *spice_build_params(const std::string &text) {
  int expected = 0;
  // The count of equal signs is what the loop's result is checked against. With none there is no
  // list, and spice_add_parameters ignores the null.
  for (char c : text) expected += c == '=';
  if (!expected) return nullptr;
  auto *list = static_cast<SpiceParameterList *>(Ymalloc_calloc(1, sizeof(SpiceParameterList)));
  size_t p = 0, n = text.size();
  int read = 0;
  auto blanks = [&] {
    while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
  };
  blanks();
  while (p < n) {
    size_t start = p;
    while (p < n && text[p] != ' ' && text[p] != '=') ++p;
    std::string name = text.substr(start, p - start);
    // Searching from the end of the name passes over blanks before the sign, so "W = 2" reads like
    // "W=2".
    size_t eq = text.find('=', p);
    if (eq == std::string::npos) break;
    p = eq + 1;
    blanks();
    start = p;
    // A braced or quoted value may hold blanks and keeps its delimiters: "L={2 * x}" gives "{2 *
    // x}". Without a closing mark it runs to the end of the text.
    if (p < n && (text[p] == '{' || text[p] == '\'')) {
      char close = text[p] == '{' ? '}' : '\'';
      size_t end = text.find(close, p + 1);
      p = end == std::string::npos ? n : end + 1;
    } else {
      while (p < n && text[p] != ' ' && text[p] != '\t') ++p;
    }
    std::string value = text.substr(start, p - start);
    if (name.c_str()[0] && value.c_str()[0]) {  // a name or value left out is a problem said below
      spice_parameter_set(list, name.c_str(), value.c_str());
      ++read;
    }
    blanks();
  }
  // In "W= L=1" the value of W becomes "L=1", so one pair is read where two were expected. The
  // message is given, but the list with what was read is still returned.
  if (read != expected)
    Ymessage_print2(YMSG_ERROR, "spice_build_params", "Problem processing parameters:%s\n", text.c_str());
  return list;
}

// Takes over the list. A second list under the same key replaces the first, which is freed here,
// so callers must not keep pointers to it.
void spice_add_parameters(const std::string &key, SpiceParameterList *list) {
  if (!list) return;
  if (!parameter_modelsG) parameter_modelsG = Yhash_init(4);
  if (void **slot = Yhash_find_data(parameter_modelsG, key.c_str())) {
    spice_free_parameters(static_cast<SpiceParameterList *>(*slot));
    *slot = list;
  } else {
    Yhash_insert(parameter_modelsG, key.c_str(), list);
  }
}

// ---------------------------------------------------------------- modules

VerilogNet *port_net(VerilogModule *m, const char *name) {
  // A net the module already has, from an existing cell or a name repeated in the header, becomes
  // a port as it is and keeps its type.
  if (VerilogNet *n = m->find(name)) {
    n->flags |= VNET_PORT;
    return n;
  }
  auto net = std::make_unique<VerilogNet>();
  net->name = name;
  net->flags = VNET_WHOLE | VNET_PORT;
  net->type = YPIN_INPUT;
  return m->add(std::move(net));
}

// The header's ports first, in header order, before the module's other nets.
void order_ports(VerilogModule *m, const std::vector<VerilogNet *> &ports) {
  // Finds the slot that owns each net. The slots point into m->nets, so the map is of use just
  // until that vector is replaced below.
  std::unordered_map<VerilogNet *, std::unique_ptr<VerilogNet> *> slot;
  for (auto &n : m->nets) slot[n.get()] = &n;
  std::vector<std::unique_ptr<VerilogNet>> ordered;
  // A slot is null once its net has been moved, so a name repeated in the header is placed once.
  // The nets keep their addresses, and pointers to them elsewhere stay good.
  for (VerilogNet *p : ports)
    if (auto it = slot.find(p); it != slot.end() && *it->second) ordered.push_back(std::move(*it->second));
  for (auto &n : m->nets)
    if (n) ordered.push_back(std::move(n));
  m->nets = std::move(ordered);
}

// The statement comes by value because it is cut here and st.words then points into it.
void start_subckt(State &st, std::string statement) {
  // The parameters have to come off before the split, or their words would be taken for ports.
  std::string params = spice_split_params(statement);
  spice_split(statement, st.words);
  if (st.words.size() < 2) {
    Ymessage_print2(YMSG_ERROR, "spice_process_subckt", "Not enough arguments for the .subckt definition.\n");
    return;
  }
  std::string name = st.words[1];
  // A header's parameters are filed under the subcircuit's name alone; process_call puts the
  // instance name after it for a call made inside.
  spice_add_parameters(name, spice_build_params(params));
  YMODEL *model = Ystructure_model_find(name.c_str());
  VerilogModule *m = verilog_module(name);
  if (model && ((model->align & MODEL_DUMMY) || (m && m->dummy))) {
    Ymessage_print2(YMSG_IMMEDIATE, "spice_process_subckt", "Found subcircuit:%s.  Replacing dummy subcircuit.\n",
                    name.c_str());
    model->type |= YMODEL_GROUP;
    if (model->pins) {
      // The placeholder's pins P1..Pn and its boundary make way for the real definition, and the
      // pin tree is emptied along with the list.
      Ystructure_free_mpins(model->pins);
      model->pins = nullptr;
      if (model->pintree) Yrbtree_empty(model->pintree, nullptr);
    }
    Ystructure_free_bound(model->boundary);
    model->boundary = nullptr;
    if (m) {
      // The nets are retired rather than destroyed because calls already read hold plain pointers
      // to them as ports. Clearing by_name makes port_net create new nets instead of finding the
      // old ones.
      for (auto &n : m->nets) m->retired.push_back(std::move(n));
      m->nets.clear();
      m->by_name.clear();
      m->dummy = false;
      st.replaced.insert(m);
    }
  } else if (!model) {
    // An unknown name gets an empty hard cell, opened and closed at once, and is then looked up to
    // get its pointer.
    Ystructure_add_model(name.c_str(), YMODEL_HARDCELL, 0);
    Ystructure_version_init("v1");
    Ystructure_version_end();
    Ystructure_end_model();
    model = Ystructure_model_find(name.c_str());
    if (!model) return;
    model->type |= YMODEL_GROUP;
    if (!dummy_cellsG) dummy_cellsG = Yhash_init(10);
    if (!Yhash_find(dummy_cellsG, model->name)) Yhash_insert(dummy_cellsG, model->name, model);
  }
  // A real model that existed before takes neither branch above and keeps its pins; it gets a
  // module if it has none, and the header's ports are added to that.
  if (!m) m = verilog_module_make(name, model);
  m->model = model;
  std::vector<VerilogNet *> ports;
  // Word 0 is the card and word 1 the name, so ".subckt INV A Y" gives the ports A and Y.
  for (size_t i = 2; i < st.words.size(); ++i) ports.push_back(port_net(m, st.words[i]));
  order_ports(m, ports);
  // Set last, so a header that fails above does not change which module receives the next cards.
  st.current = st.last = m;
  verilog_settingsG.last_module = m;
}

// The model of a call, or a placeholder with pins P1..Pn.
YMODEL *spice2_find_model(const char *name, int pins, bool *created) {
  *created = false;
  if (YMODEL *m = Ystructure_model_find(name)) return m;
  Ymessage_print2(YMSG_WARNING, "spice_find_model", "Could not find model:%s.  Creating a dummy one.\n", name);
  std::vector<std::string> names;
  // The call gives nets but no port names, so the pins are numbered by position: a call with three
  // nets makes P1, P2 and P3.
  for (int i = 1; i <= pins; ++i) names.push_back("P" + std::to_string(i));
  YMODEL *model = spice_dummy_model(name, YMODEL_STANDARD, 1, names);
  if (!model) return nullptr;
  // The model's flag and the module's dummy mark are the two signs by which start_subckt knows a
  // placeholder it may replace.
  model->align |= MODEL_DUMMY;
  verilog_module_make(name, model)->dummy = true;
  *created = true;
  return model;
}

// The ports a call binds to by position: the module's port nets, else the
// model's pins.
std::vector<VerilogNet *> call_ports(YMODEL *model) {
  VerilogModule *m = verilog_module(model->name);
  // This also serves a module whose nets spice2_reorder_pins has cleared: its ports are taken from
  // the model's pins in their new order.
  if (!m || m->ports().empty()) m = verilog_library_ports(model);
  return m->ports();
}

void process_call(State &st, std::string statement, bool mosfet) {
  const char *routine = mosfet ? "spice_process_mosfet" : "spice_process_xcall";
  std::string params = spice_split_params(statement);
  spice_split(statement, st.words);
  SpiceWords &w = st.words;
  if (w.size() <= 2) {
    Ymessage_print2(YMSG_ERROR, routine, "Not enough arguments to subcircuit on line:%d\n", spice2_line());
    return;
  }
  const char *name = w[0], *model_name = w.back();
  // The first word is the instance and the last the model, so "M1 D G S B NCH" has 6 words and 4
  // connections. This needs the parameters to be cut off before.
  int connections = static_cast<int>(w.size()) - 2;
  bool created = false;
  YMODEL *model = spice2_find_model(model_name, connections, &created);
  if (!model) return;
  // Just a model made for this very card is given a MOSFET type; one that was found keeps its own.
  if (mosfet && created) {
    // PMOS by the instance's second letter (MP1) or, failing that, the model's first.
    char second = static_cast<char>(toupper(static_cast<unsigned char>(name[1])));
    // MN1 with model PCH becomes NMOS because the instance decides first; M1 with PCH becomes
    // PMOS. A one-letter name has the terminator here, so the model's letter decides.
    bool pmos = second == 'P' || (second != 'N' && (model_name[0] == 'P' || model_name[0] == 'p'));
    model->type = pmos ? YMODEL_PMOS : YMODEL_NMOS;
  }
  VerilogModule *parent = st.current ? st.current : st.last;
  // Inside INV the parameters of M1 are filed under "INV M1", which keeps equal instance names in
  // different subcircuits apart. With no subcircuit open the key is "M1" alone.
  spice_add_parameters(st.current ? st.current->name + " " + name : std::string(name), spice_build_params(params));
  if (!parent) {
    Ymessage_print2(YMSG_ERROR, routine, "Instance:%s outside of any subcircuit on line:%d.  Ignored.\n", name,
                    spice2_line());
    return;
  }
  auto inst = std::make_unique<VerilogInst>();
  inst->name = name;
  inst->module = verilog_module(model->name) ? verilog_module(model->name) : verilog_library_ports(model);
  std::vector<VerilogNet *> ports = call_ports(model);
  for (int i = 0; i < connections; ++i) {
    // More nets than ports gives one message, and the instance is kept with the binds made so far.
    if (i >= static_cast<int>(ports.size())) {
      Ymessage_print2(YMSG_ERROR, routine,
                      "Mismatch of model pins during bind of instance:%s model:%s instance:%d model:%d line:%d\n",
                      name, model->name, connections, static_cast<int>(model->pintree ? Yrbtree_size(model->pintree) : 0),
                      spice2_line());
      break;
    }
    const char *net_name = w[i + 1];
    VerilogNet *net = parent->find(net_name);
    // A net first mentioned by a call is made in the parent; later cards with the same name find
    // and share it.
    if (!net) {
      auto fresh = std::make_unique<VerilogNet>();
      fresh->name = net_name;
      fresh->type = 11;
      net = parent->add(std::move(fresh));
    }
    VerilogBind b;
    b.net = net;
    b.port = ports[i];
    // Each bind goes in at the front, so nets A, B, C of the card end up in the order C, B, A.
    inst->binds.insert(inst->binds.begin(), std::move(b));
  }
  parent->insts.push_back(std::move(inst));
}

// ---------------------------------------------------------------- model files

bool spice2_reorder_pins(YMODEL *model, const SpiceWords &names) {
  bool problem = false;
  int pins = 0;
  for (YMPIN *p = model->pins; p; p = p->next) ++pins;
  // A wrong count is reported but does not stop the reordering; the names that match are still put
  // in order. The function returns true when there was a problem.
  if (static_cast<int>(names.size()) != pins) {
    Ymessage_print2(YMSG_WARNING, "spice2_reorder_pins",
                    "Number of model pins in model file (%d) don't match model (%d) for model:%s\n",
                    static_cast<int>(names.size()), pins, model->name);
    problem = true;
  }
  std::vector<YMPIN *> order;
  std::unordered_set<YMPIN *> taken;
  // The inner search does not stop at the first match, so pins of equal name are taken together
  // and a repeated word finds none left and is reported. The taken set keeps a pin from being
  // linked twice, which would turn the chain into a loop.
  for (const char *n : names) {
    bool found = false;
    for (YMPIN *p = model->pins; p; p = p->next)
      if (!strcmp(p->name, n) && taken.insert(p).second) order.push_back(p), found = true;
    if (!found) {
      Ymessage_print2(YMSG_ERROR, "spice2_reorder_pins", "Could not find pin:%s in model:%s.\n", n, model->name);
      problem = true;
    }
  }
  // With no name matched, the model keeps the pin order it had.
  if (order.empty()) return problem;
  // The pins themselves are relinked, not copied: with pins A, Y, VDD and the words Y A VDD the
  // chain becomes Y, A, VDD.
  for (size_t i = 0; i < order.size(); ++i) order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
  model->pins = order[0];
  // A port list built from the old order is made again from the new one.
  if (VerilogModule *m = verilog_module(model->name); m && m->insts.empty()) {
    // Done just for a module without instances. The old nets are retired so that binds to them do
    // not dangle, and the empty list makes call_ports build a new one.
    for (auto &n : m->nets) m->retired.push_back(std::move(n));
    m->nets.clear();
    m->by_name.clear();
  }
  return problem;
}

int spice2_process_models(const char *file, State &st) {
  int result = 0;
  auto line = [&](int number, SpiceWords &words) {
    if (words.empty()) return;
    if (!strcasecmp(words[0], ".model")) {
      if (words.size() < 2) {
        Ymessage_print2(YMSG_ERROR, "spice2_process_models", "Model name not specified on line:%d file:%s\n", number,
                        file);
        return;
      }
      YMODEL *model = Ystructure_model_find(words[1]);
      // A model that is not known is passed over without a message, and the first entry for a
      // model wins, also across several model files.
      if (!model || st.seen.count(model)) return;
      if (spice2_reorder_pins(model, SpiceWords(words.begin() + 2, words.end()))) result = 1;
      st.seen.insert(model);
    } else if (spice_prefix(words[0], ".global")) {
      // Globals named in a model file are taken whatever SPICE_IGNORE_GLOBALS says; that flag is
      // tested for the cards of the deck.
      for (size_t i = 1; i < words.size(); ++i) st.globals.insert(words[i]);
    } else {
      Ymessage_print2(YMSG_WARNING, "spice2_process_models", "Unrecognized statement on line:%d.  Ignored.\n", number);
    }
  };
  if (!spice_file_lines(file, "spice_process_models", "Pin ordering is omitted.\n", line)) return 1;
  return result;
}

// Used models with plain pins that no model file ordered.
int spice2_check_reordered_models(State &st) {
  // Filled from the design's instance array, so the check has to run after flattening has put the
  // instances there.
  std::unordered_set<YMODEL *> used;
  for (int i = 1; i <= numinstsG; ++i)
    if (instarrayG[i] && instarrayG[i]->model) {
      YMODEL *m = Ystructure_model_find(instarrayG[i]->model->name);
      m->align |= YMODEL_REFERENCED;
      used.insert(m);
    }
  int reported = 0;
  for (auto *m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 1)); m;
       m = static_cast<YMODEL *>(Yrbtree_enumerate(model_treeG, 0))) {
    // The port cells are the translator's own: no model file orders them.
    if (!m->pins || !used.count(m) || !m->pintree || Yrbtree_size(m->pintree) <= 1 || st.seen.count(m) ||
        verilog_is_port_cell(m))
      continue;
    int plain = 0;
    for (YMPIN *p = m->pins; p; p = p->next) plain += (p->type & 0xf) <= YPIN_BIDIRECTIONAL;
    // With fewer than two plain pins there is no order to get wrong.
    if (plain <= 1) continue;
    // The heading is printed before the first model reported, and the count then decides the
    // result.
    if (!reported++)
      Ymessage_print2(YMSG_ERROR, "spice2_check_reordered_models",
                      "A model file was specified but the the following referenced models didn't have an entry:\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "\t%s\n", m->name);
  }
  if (reported) Ymessage_print2(YMSG_ERROR, nullptr, "\n");
  return reported ? 1 : 0;
}

// ---------------------------------------------------------------- decks

int read_data(State &st, const char *file);

void include_card(State &st, std::string statement, const char *file, bool *stop) {
  spice_split(statement, st.words);
  // The card must have exactly one file name, so a name with blanks in it is refused even when
  // quoted.
  if (st.words.size() != 2) {
    Ymessage_print2(YMSG_ERROR, "icread_spice", "Problems with include statement on line:%d in file:%s\n",
                    spice2_line(), file);
    return;
  }
  std::string name = st.words[1];
  for (char q : {'\'', '"'})
    if (name.size() >= 2 && name.front() == q && name.back() == q) name = name.substr(1, name.size() - 2);
  int flags = st.flags;
  // An included file is not the top deck. The flags are put back afterwards so that the including
  // file goes on with its own.
  st.flags &= ~SPICE_TOP;
  SpiceLines *outer = st.lines;
  if (read_data(st, name.c_str())) *stop = true;
  // read_data has left st.lines pointing to its own local reader, which is gone by now. The open
  // subcircuit is not saved, so a .subckt around the include goes on inside it.
  st.lines = outer;
  st.flags = flags;
}

void spice_read_data(State &st, SpiceLines &lines, const char *file) {
  st.lines = &lines;
  while (lines.next()) {
    // A working copy, since the cards cut and split their text in place.
    std::string s = lines.statement;
    // spice_build_params ends a plain value at a blank or tab, so in a deck with CRLF line ends
    // "W=2" would otherwise keep the return in its value.
    for (char &c : s)
      if (c == '\r') c = ' ';
    if (s[0] == '*') continue;
    // The cards are told by prefix, so .inc also takes .include and .sub takes .subckt.
    if (spice_prefix(s.c_str(), ".inc")) {
      bool stop = false;
      include_card(st, s, file, &stop);
      if (stop) break;
      continue;
    }
    if (spice_prefix(s.c_str(), ".sub")) {
      start_subckt(st, s);
      continue;
    }
    if (spice_prefix(s.c_str(), ".ends")) {
      st.current = nullptr;
      continue;
    }
    if (spice_prefix(s.c_str(), ".global")) {
      if (!(st.flags & SPICE_IGNORE_GLOBALS)) {
        spice_split(s, st.words);
        for (size_t i = 1; i < st.words.size(); ++i) st.globals.insert(st.words[i]);
      }
      continue;
    }
    // Other dot cards are passed over without a message. A plain .end lands here too, so it
    // neither stops the reading nor closes the open module.
    if (s[0] == '.') continue;
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    s.erase(0, first);
    char kind = static_cast<char>(toupper(static_cast<unsigned char>(s[0])));
    // These two kinds leave no instance and no message; other unhandled letters go to
    // spice_unsupported below.
    if (kind == 'C' || kind == 'R') continue;
    if (kind == 'M') {
      if (!(st.flags & SPICE_IGNORE_MOSFETS)) process_call(st, s, true);
      continue;
    }
    if (kind == 'X') {
      process_call(st, s, false);
      continue;
    }
    spice_unsupported(kind, "spice_read_data", s.c_str(), lines.line);
  }
  lines.rewind();
}

int read_data(State &st, const char *file) {
  // An empty file cannot be mapped, so it is answered here as a deck with no cards rather than as
  // a failure.
  if (spice_empty_file(file)) return 0;
  YMMAP *map = Ymmap_open(file, "r", YFILE_REPORT);
  if (!map) return 1;
  SpiceLines lines;
  // The lines are read straight out of the mapping, so it must stay open until spice_read_data
  // returns.
  lines.text = map->addr;
  lines.length = map->length;
  spice_read_data(st, lines, file);
  Ymmap_close(map);
  return 0;
}

}  // namespace

int read_spice2_deck(const char *file, YDECK *model_files, const char *, const char *module, int flags,
                     YHASH *globals, YHASH *) {
  State st;
  st.flags = flags;
  verilog_portcache_clear();  // models of an earlier design may be gone
  if (globals) {
    void *key = nullptr;
    for (int start = 1; Yhash_enumeratek(globals, &key, start); start = 0) st.globals.insert(static_cast<const char *>(key));
  }
  Ystructure_lib_func(spice2_line);
  if (!model_treeG) Ystructure_init(cktNameG, init_functionG);
  stateS = &st;
  // Clears stateS on each way out of the function, because st is a local and the line callback may
  // be called later.
  struct Reset {
    ~Reset() { stateS = nullptr; }
  } reset;
  if (model_files) {
    st.model_files = true;
    for (YCARD *c = model_files->top; c != Ydeck_sentinel(); c = c->down) {
      int status = spice2_process_models(static_cast<const char *>(c->data), st);
      // Without SPICE_EXIT_ON_ERROR a problem in a model file is just reported; it does not change
      // the value returned.
      if (status && (flags & SPICE_EXIT_ON_ERROR)) return status;
    }
  }
  if (read_data(st, file)) return 1;
  // Waits for the end of the deck, when each replaced dummy has its real ports and the calls read
  // before its .subckt are all known.
  if (!st.replaced.empty()) rebind_models(st.replaced, 0);
  if ((flags & SPICE_TOP) && numinstsG) Ystructure_instance_end();
  // Without this flag the result is the modules themselves, and the check against the model files
  // is not made.
  if (!(flags & SPICE_FLATTEN)) return 0;
  YHASH *set = Yhash_init(4);
  for (const std::string &g : st.globals) Yhash_insert(set, g.c_str(), nullptr);
  // The flattener's VHDL mode (cells with a boundary stay cells) holds for
  // this flattening only.
  unsigned before = umodeG & VUMODE_VHDL;
  umodeG |= VUMODE_VHDL;
  int result = Verilog_to_zorvex(module, set, 0, 0);
  // Puts back the one bit and leaves other mode bits as the flattener set them.
  umodeG = (umodeG & ~VUMODE_VHDL) | before;
  Yhash_free(set);
  // A used model without an entry makes the whole read return 1, although the design has been
  // flattened by then.
  if (st.model_files && spice2_check_reordered_models(st)) result = 1;
  return result;
}
