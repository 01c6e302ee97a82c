// The flat SPICE reader: every capacitor, resistor, MOSFET and subcircuit
// call of a deck becomes a design instance of a library cell, its terminals
// bound by the pin orders of subcircuit headers and model files; pcell maps
// turn SPICE models with parameters into cells, and calls of subcircuits
// that are no cell can be flattened down to cells.
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "physical.h"
#include "spice.h"
#include "timing.h"
#include "yfile.h"
#include "yhash.h"
#include "ymessage.h"
#include "yrbtree.h"

extern YHASH *dummy_cellsG;

namespace {

// The pins a deck's terminals bind to, in terminal order (null: skipped).
struct PinOrder {
  // A null pin still takes up its position, so the terminals after it keep lining up with their
  // own pins.
  YMODEL *model = nullptr;
  std::vector<YMPIN *> pins;
};
using PinOrders = std::unordered_map<std::string, PinOrder>;

struct Definition {
  // The words begin with the .subckt card and the name, so the first formal pin is word 2 and the
  // parameter defaults follow the last pin.
  std::vector<std::string> words;  // of the .subckt line
  int pins = 0;
  std::vector<std::vector<std::string>> body;
};
using Definitions = std::unordered_map<std::string, Definition>;

struct PcellEntry {
  std::string layout;
  std::unordered_map<std::string, std::string> parameters;
};
struct PcellMap {
  // Order within a name matters, because spice_pcell_match settles ties in favour of the earlier
  // line.
  std::multimap<std::string, PcellEntry> models;  // by SPICE model name, file order within a name
  std::unordered_map<std::string, std::string> instances;
};

// SPICE model name -> layout model, from every pcell map of the run.
std::unique_ptr<std::unordered_multimap<std::string, std::string>> model_aliasesS;

// The tables of one top-level read, shared by its included decks.
struct Read {
  // These three point either at tables the caller passed in, which are then extended in place, or
  // at the own_ members below, which end with the read. Null means that no such table is in use,
  // and the card handlers choose their binding by that.
  PinOrders *pin_orders = nullptr;
  PcellMap *pcell = nullptr;
  Definitions *definitions = nullptr;
  std::unordered_set<std::string> globals;
  YHASH *ignore = nullptr;
  int flags = 0;
  std::unique_ptr<PinOrders> own_pin_orders;
  std::unique_ptr<PcellMap> own_pcell;
  std::unique_ptr<Definitions> own_definitions;
};

// The deck being read.
struct Deck {
  std::string file;
  SpiceLines lines;
  SpiceWords words;
  // Set during the definitions pass; when clear, spice_process_subckt merely skips over the body.
  bool collect = false;
  // The deck is one lone subcircuit, whose body is then read as if its cards stood at the top
  // level.
  bool single_cell = false;
};
Deck *deckS = nullptr;

// Registered with the database as the source of the current line; 0 when no deck is open.
int spice_line() { return deckS ? deckS->lines.line : 0; }

const char *routine_of(char kind) {
  return kind == 'C' ? "process_capacitor" : kind == 'R' ? "process_resistor" : kind == 'M' ? "process_mosfet"
                                                                                                 : "process_subcircuit";
}

void not_understood(const char *what, size_t count) {
  Ymessage_print2(YMSG_WARNING, "icread_spice", "Currently %ss with %d arguments are not understood.\n", what,
                  static_cast<int>(count));
  Ymessage_print2(YMSG_WARNING, nullptr, "\tIgnoring component...\n");
}

bool global_explicit() { return bmodeG & (1u << 27); }

YMPIN *model_pin(YMODEL *model, const char *name) {
  for (YMPIN *p = model->pins; p; p = p->next)
    if (!strcmp(p->name, name)) return p;
  return nullptr;
}

// ---------------------------------------------------------------- models

YMODEL *spice_find_model(const char *name, int kind, int pins, bool *created) {
  *created = false;
  // An existing model is returned as it is, without checking its pin count against pins.
  if (YMODEL *m = Ystructure_model_find(name)) return m;
  Ymessage_print2(YMSG_WARNING, "spice_find_model", "Could not find model:%s.  Creating a dummy one.\n", name);
  // Callers pass kind 1 for a MOSFET, 2 for a resistor, 3 for a capacitor and 0 for a subcircuit.
  // A MOSFET's polarity comes from the first letter of its name, so "pch" becomes PMOS and any
  // other initial NMOS.
  int type = YMODEL_STANDARD;
  if (kind == 1) type = name[0] == 'P' || name[0] == 'p' ? YMODEL_PMOS : YMODEL_NMOS;
  else if (kind == 2 || kind == 3) type = YMODEL_SOFTCELL;
  std::vector<std::string> names;
  // These names are the ones mos_default_bind looks for, so a dummy MOSFET can be bound by name.
  // Other dummies get P1, P2 and so on.
  if (kind == 1 && pins == 4) names = {"D", "G", "S", "SUB"};
  else
    for (int i = 1; i <= pins; ++i) names.push_back("P" + std::to_string(i));
  *created = true;
  return spice_dummy_model(name, type, 1, names);
}

// A pin made on demand on a soft cell.
YMPIN *add_soft_pin(YMODEL *model, const char *name) {
  // The model is marked soft and made current first, since the pin and port calls that follow take
  // no model argument.
  model->type = YMODEL_SOFTCELL;
  Ystructure_model_setup(model, model, nullptr, nullptr);
  YMPIN *pin = Ystructure_pin_name(name, 1);
  Ystructure_pin_type("UKN");
  Ystructure_port_name(name);
  Ystructure_port_init(YPORTKIND_SOFT);
  Ystructure_port_end();
  Ystructure_pin_end();
  return pin;
}

// One pin-order record from words (word 1 the model, then its pins).
void spice_add_model(const std::vector<std::string> &words, Read &r, const char *model_file, int flags) {
  if (!r.pin_orders) {
    r.own_pin_orders = std::make_unique<PinOrders>();
    r.pin_orders = r.own_pin_orders.get();
  }
  // Needs at least two words; both callers check that a model name is present.
  const std::string &name = words[1];
  std::vector<std::string> pin_words(words.begin() + 2, words.end());
  YMODEL *model = Ystructure_model_find(name.c_str());
  if (!model) {
    Ymessage_print2(YMSG_WARNING, "spice_build_ordered", "Could not find model:%s.  Creating a dummy one.\n",
                    name.c_str());
    Ymessage_print2(YMSG_WARNING, "spice_build_ordered", "This may not be a problem since model may not be referenced.\n");
    model = spice_dummy_model(name.c_str(), YMODEL_STANDARD, 0, pin_words);
    if (!model) return;
  }
  // The first record of a model wins. The key is the name held by the database model, which is
  // also what bind_by_record looks up.
  if (r.pin_orders->count(model->name)) {
    Ymessage_print2(YMSG_ERROR, "spice_add_model", "Model %s specified more than once.\n", model->name);
    return;
  }
  PinOrder record{model, {}};
  bool mismatched = false;
  // Missing pins are created only under SPICE_SOFTCELLS and only for names ending in "_soft";
  // elsewhere a missing pin is an error.
  bool soft = (flags & SPICE_SOFTCELLS) && name.size() >= 5 && name.compare(name.size() - 5, 5, "_soft") == 0;
  for (const std::string &w : pin_words) {
    // A pin word is tried as it stands, then through its pin alias, then as a new soft pin.
    YMPIN *pin = model_pin(model, w.c_str());
    if (!pin)
      if (const char *alias = alias_find(ALIAS_PIN, w.c_str())) pin = model_pin(model, alias);
    if (!pin && soft) pin = add_soft_pin(model, w.c_str());
    // Unless globals are to be bound explicitly, a pin word naming a known global may be missing
    // from the layout without an error. So a .global has to be read before the pin orders that
    // rely on it.
    if (!pin && !(!global_explicit() && !r.globals.empty() && r.globals.count(w))) {
      Ymessage_print2(YMSG_ERROR, "spice_add_model", "Could not find model pin:%s in model:%s\n", w.c_str(),
                      model->name);
      mismatched = true;
    }
    // Pushed even when null, to keep the index of each pin equal to its terminal position.
    record.pins.push_back(pin);
  }
  long layout = 0;
  if (!r.globals.empty()) {
    // With globals known, layout pins that carry a global's name are left out of the count.
    for (YMPIN *p = model->pins; p; p = p->next) layout += !r.globals.count(p->name);
  } else {
    layout = model->pintree ? Yrbtree_size(model->pintree) : 0;
  }
  // Silences the count warning and the pin dumps, but not the errors for pins that were not found.
  bool quiet = flags & SPICE_NOWARN_MODEL;
  if (layout != static_cast<long>(pin_words.size())) {
    mismatched = true;
    if (!quiet) {
      Ymessage_print2(YMSG_WARNING, "spice_add_model",
                      model_file ? "Model:%s :\n  # pins in model file:%d does not match # pins in layout:%d.\n"
                                 : "Model:%s :\n  # pins in subcircuit:%d does not match # pins in layout:%d.\n",
                      model->name, static_cast<int>(pin_words.size()), static_cast<int>(layout));
      std::string dump = model_file ? "  Dump of .mod file pins:\n" : "  Dump of .subcircuit pins:\n";
      for (const std::string &w : pin_words) dump += "  " + w;
      Ymessage_print2(YMSG_IMMEDIATE, nullptr, "%s\n", dump.c_str());
    }
  }
  if (mismatched && !quiet) {
    std::string dump;
    for (auto *p = static_cast<YMPIN *>(model->pintree ? Yrbtree_enumerate(model->pintree, 1) : nullptr); p;
         p = static_cast<YMPIN *>(Yrbtree_enumerate(model->pintree, 0)))
      dump += std::string("  ") + p->name;
    Ymessage_print2(YMSG_IMMEDIATE, "spice_add_model", "Dump of model:%s pins:\n%s\n\n", model->name, dump.c_str());
  }
  // A mismatched record is stored too. bind_by_record compares its size with the terminals of each
  // card and reports a difference there.
  r.pin_orders->emplace(model->name, std::move(record));
}

// Model files: ".model <cell> <pins>" and ".global <nets>" lines.
void spice_process_models(const char *file, Read &r) {
  spice_file_lines(file, "spice_process_models", "Pin ordering is omitted.\n", [&](int number, SpiceWords &words) {
    if (words.empty()) return;
    if (!strcasecmp(words[0], ".model")) {
      if (words.size() < 2)
        Ymessage_print2(YMSG_ERROR, "spice_process_models", "Model name not specified on line:%d file:%s\n", number,
                        file);
      else
        spice_add_model(std::vector<std::string>(words.begin(), words.end()), r, file, 0);
    } else if (spice_prefix(words[0], ".global")) {
      for (size_t i = 1; i < words.size(); ++i) r.globals.insert(words[i]);
    } else {
      Ymessage_print2(YMSG_WARNING, "spice_process_models", "Unrecognized statement on line:%d.  Ignored.\n", number);
    }
  });
}

// Pcell map files: "<spice model> <layout model> [name=value ...]" and
// "instance <name> <layout model>" lines.
void spice_pcell_map_file(const char *file, Read &r) {
  spice_file_lines(file, "spice_pcell_map_file", "Pcell mapping is omitted.\n", [&](int number, SpiceWords &words) {
    if (words.size() < 2) return;
    // The map is created at the first line with two words, so a file without one leaves r.pcell
    // null and the readers act as if no map had been given.
    if (!r.pcell) {
      r.own_pcell = std::make_unique<PcellMap>();
      r.pcell = r.own_pcell.get();
    }
    if (!strcasecmp(words[0], "instance")) {
      if (words.size() < 3)
        Ymessage_print2(YMSG_ERROR, "spice_pcell_map_file", "Not enough argument to the instance command on line:%d\n",
                        number);
      else
        r.pcell->instances[words[1]] = words[2];
      return;
    }
    if (!model_aliasesS) model_aliasesS = std::make_unique<std::unordered_multimap<std::string, std::string>>();
    // Aliases outlive this read, so a later deck can still give a .subckt pin order to the layout
    // cells named here.
    model_aliasesS->emplace(words[0], words[1]);
    PcellEntry entry{words[1], {}};
    for (size_t i = 2; i < words.size(); ++i) {
      const char *eq = strchr(words[i], '=');
      if (!eq) continue;
      std::string value = eq + 1;
      // Strips one pair of double quotes, so w="0.18u" is stored as 0.18u, ready for spice_value.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      entry.parameters[std::string(words[i], static_cast<size_t>(eq - words[i]))] = value;
    }
    r.pcell->models.emplace(words[0], std::move(entry));
  });
  if (!r.pcell) return;
  // Names starting with '|' are also entered with an x in its place: "|I5" adds "xI5". They are
  // collected first because inserting during the loop could rehash the map and invalidate its
  // iterator. insert leaves an entry already listed under the x name alone.
  std::vector<std::pair<std::string, std::string>> bar;
  for (auto &[name, model] : r.pcell->instances)
    if (name[0] == '|') bar.emplace_back("x" + name.substr(1), model);
  for (auto &b : bar) r.pcell->instances.insert(b);
}

// The layout model of a SPICE model with the parameters of a card: the one
// candidate, else the first candidate that matches most parameters.
YMODEL *spice_pcell_match(const char *name, const SpiceWords &words, int start, PcellMap *map, Definitions *defs) {
  auto [from, to] = map->models.equal_range(name);
  if (from == to) return nullptr;
  // A single candidate is taken whatever its parameters say. The answer is still null if its
  // layout model is not in the database, and callers then look elsewhere.
  if (std::next(from) == to) return Ystructure_model_find(from->second.layout.c_str());
  std::vector<std::pair<std::string, std::string>> list;
  // Parameters as "k=v", "k= v", "k =v", "k = v" or "k v".
  auto pairs = [&](const auto &source, size_t first, bool defaults) {
    for (size_t i = first; i < source.size();) {
      std::string key = source[i], value;
      if (!strcasecmp(key.c_str(), "PARAMS:")) {
        ++i;
        continue;
      }
      size_t eq = key.find('=');
      // "w=1u" uses one word, "w=" "1u" and "w" "=1u" two, "w" "=" "1u" three. A key left without
      // a value at the end stops the scan and keeps the pairs found so far.
      if (eq != std::string::npos && eq + 1 < key.size()) {
        value = key.substr(eq + 1), key.resize(eq), i += 1;
      } else if (eq != std::string::npos) {
        if (i + 1 >= source.size()) break;
        key.resize(eq), value = source[i + 1], i += 2;
      } else if (i + 1 < source.size() && source[i + 1][0] == '=') {
        std::string next = source[i + 1];
        if (next.size() > 1) value = next.substr(1), i += 2;
        else if (i + 2 < source.size()) value = source[i + 2], i += 3;
        else break;
      } else if (i + 1 < source.size()) {
        value = source[i + 1], i += 2;
      } else {
        break;
      }
      // Card values replace defaults of the same name, compared with case, while new names are
      // appended. With a default w=1u and a card w=2u, only 2u is scored.
      auto it = std::find_if(list.begin(), list.end(), [&](auto &e) { return e.first == key; });
      if (it != list.end() && !defaults) it->second = value;
      else list.emplace_back(key, value);
    }
  };
  // One start serves both word lists of a subcircuit call, as each has two words besides the pins
  // before its parameters: "X1 a b INV w=1u" and ".subckt INV a b w=2u" both start at 4. Defaults
  // go in first so that the card can override them.
  if (defs)
    if (auto d = defs->find(name); d != defs->end()) pairs(d->second.words, static_cast<size_t>(start), true);
  pairs(words, static_cast<size_t>(start), false);
  // Values agree to five digits, whatever their size: device sizes are
  // 1e-7 and less, so a fixed tolerance would make them all equal.
  auto same = [](const std::string &a, const std::string &b) {
    double x = spice_value(a.c_str()), y = spice_value(b.c_str());
    // 0.18u and 1.8e-7 agree, whereas 0.18u and 0.181u differ by 1e-9 against an allowance of
    // about 1.8e-12.
    return std::abs(x - y) <= 1e-5 * std::max(std::abs(x), std::abs(y));
  };
  int best = -1;
  const PcellEntry *winner = nullptr;
  // best starts at -1, so even a score of 0 makes the first candidate the winner, and the strict
  // comparison keeps the earlier one on a tie. Parameters the entry lacks neither add nor
  // subtract.
  for (auto it = from; it != to; ++it) {
    int score = 0;
    for (auto &[key, value] : list) {
      auto p = it->second.parameters.find(key);
      if (p != it->second.parameters.end() && same(p->second, value)) ++score;
    }
    if (score > best) best = score, winner = &it->second;
  }
  return winner ? Ystructure_model_find(winner->layout.c_str()) : nullptr;
}

// Words joined where a quoted value ("r='a b'") was split at blanks.
std::vector<std::string> spice_join_quoted_words(const SpiceWords &words) {
  std::vector<std::string> out;
  std::string group;
  bool open = false;
  for (const char *w : words) {
    const char *q = strstr(w, "='");
    if (q) {
      // Two quotes in the word mean the value is already whole; with one, the following words
      // belong to it.
      int quotes = 0;
      for (const char *p = q; *p; ++p) quotes += *p == '\'';
      if (quotes < 2) {
        group = w, open = true;  // an open group is abandoned for the new one
        continue;
      }
      open = false;
      out.emplace_back(w);
      continue;
    }
    if (open) {
      // Pieces are joined without the blank that split them: "r='a" and "b'" become "r='ab'".
      group += w;
      if (strchr(w, '\'')) out.push_back(group), open = false;
      continue;
    }
    out.emplace_back(w);
  }
  return out;
}

// A model named by "c='NAME'" (or r=) in a word from first on.
std::string quoted_model(const std::vector<std::string> &words, size_t first, const char *key) {
  // The fallback is the word at first, or the card's own name when the card is shorter than that.
  std::string fallback = words.size() > first ? words[first] : (words.empty() ? "" : words[0]);
  // A plain word naming a known model wins over any quoted form, and without a model tree there is
  // nothing to check against.
  if (!model_treeG || Ystructure_model_find(fallback.c_str())) return fallback;
  // Drops three characters in front and the closing quote: "r='RPOLY'" has 9, so substr(3, 5)
  // gives RPOLY.
  for (size_t i = first; i < words.size(); ++i)
    if (words[i].find(key) != std::string::npos && words[i].size() > 3) return words[i].substr(3, words[i].size() - 4);
  return fallback;
}

std::string spice_resistor_model(const SpiceWords &words) { return quoted_model(spice_join_quoted_words(words), 3, "r='"); }

std::string spice_capacitor_model(const char *word) {
  std::string w = word;
  if (model_treeG && !Ystructure_model_find(word) && w.find("c='") != std::string::npos && w.size() > 3)
    return w.substr(3, w.size() - 4);
  return w;
}

// ---------------------------------------------------------------- binding

void bind_globals(Read &r, YMODEL *model) {
  // Ties each global net to the model's pin of the same name, and only in explicit mode; models
  // without such a pin are left alone.
  if (!global_explicit() || r.globals.empty()) return;
  for (const std::string &g : r.globals)
    if (model_pin(model, g.c_str())) Ystructure_signal_bind(g.c_str(), g.c_str());
}

// Binds by pin name when pin orders were given but have no record for this MOSFET: words 1 to 3 go
// to D, G and S, in lower case if the model lacks the capital.
void mos_default_bind(Read &r, YMODEL *model, const SpiceWords &w) {
  const char *const names[][2] = {{"D", "d"}, {"G", "g"}, {"S", "s"}};
  for (int i = 0; i < 3 && i + 1 < static_cast<int>(w.size()); ++i) {
    const char *pin = model_pin(model, names[i][0]) ? names[i][0] : names[i][1];
    Ystructure_signal_bind(w[i + 1], pin);
  }
  // The bulk net goes to the first pin whose name begins with "sub" in either case; without one it
  // stays unbound.
  if (w.size() > 4)
    for (YMPIN *p = model->pins; p; p = p->next)
      if (spice_prefix(p->name, "sub")) {
        Ystructure_signal_bind(w[4], p->name);
        break;
      }
  bind_globals(r, model);
}

// Hands over nets without naming pins, so the match rests on the model's own order.
void bind_in_pin_order(const SpiceWords &w, int terminals) {
  for (int i = 1; i <= terminals && i < static_cast<int>(w.size()); ++i) Ystructure_signal_pins(w[i]);
}

// Terminals 1..n bound to the record's pins; false when there is no record.
bool bind_by_record(Read &r, YMODEL *model, const SpiceWords &w, int terminals, char kind) {
  if (!r.pin_orders) return false;
  auto it = r.pin_orders->find(model->name);
  if (it == r.pin_orders->end()) return false;
  const PinOrder &rec = it->second;
  int count = static_cast<int>(rec.pins.size());
  if (count != terminals) {
    const char *routine = routine_of(kind);
    // True although nothing was bound: the mismatch is reported, and the caller must not fall back
    // on binding by position.
    if (kind == 'C' || kind == 'R') {
      Ymessage_print2(YMSG_ERROR, routine, "Pin mismatch of model:%s %d pins (circuit) vs %d pins (model)\n",
                      model->name, terminals, count);
      return true;
    }
    Ymessage_print2(YMSG_ERROR, routine, "Pin mismatch of model:%s %d pins (circuit) vs %d pins (model) on line:%d\n",
                    model->name, terminals, count, spice_line());
  }
  // After a mismatch the terminals both sides share are still bound. With pins A, null, Z the card
  // "X1 n1 vdd n3 CELL" binds n1 to A and n3 to Z, and skips vdd.
  for (int i = 0; i < std::min(count, terminals) && i + 1 < static_cast<int>(w.size()); ++i)
    if (rec.pins[i]) Ystructure_signal_bind(w[i + 1], rec.pins[i]->name);
  return true;
}

// False means the card is dropped, and callers then return without Ystructure_inst_end. A null
// model or an abort raised by the database both lead here.
bool instance(const char *name, YMODEL *model) {
  return model && Ystructure_inst_init(name, model->name, 0) && !Ystructure_abortG;
}

// ---------------------------------------------------------------- cards

void process_capacitor(Read &r, SpiceWords &w) {
  // joined owns the text that card points to after quoted words are merged, so it has to live as
  // long as card.
  std::vector<std::string> joined;
  SpiceWords card = w;
  if (w.size() != 4) {
    joined = spice_join_quoted_words(w);
    card.clear();
    for (std::string &s : joined) card.push_back(s.data());
  }
  if (card.size() != 4) return not_understood("Capacitor", w.size());
  std::string name = spice_capacitor_model(card[3]);
  YMODEL *model = nullptr;
  // Starting at the end of the card means no parameters are compared, so among several candidates
  // the first in the map is taken.
  if (r.pcell) model = spice_pcell_match(name.c_str(), card, static_cast<int>(card.size()), r.pcell, nullptr);
  bool created = false;
  if (!model) model = spice_find_model(name.c_str(), 3, 2, &created);
  if (!instance(card[0], model)) return;
  if (!bind_by_record(r, model, card, 2, 'C')) {
    // Pin orders were supplied but miss this model, which is an error unless
    // SPICE_DUMMY_COMPONENTS allows it. The terminals are bound by position in either case.
    if (r.pin_orders) {
      bool warn = r.flags & SPICE_DUMMY_COMPONENTS;
      Ymessage_print2(warn ? YMSG_WARNING : YMSG_ERROR, "process_capacitor",
                      "Model information furnished but not for model:%s\n", model->name);
      if (warn)
        Ymessage_print2(YMSG_WARNING, "process_capacitor",
                        "Assuming terminals are reversible (which should be ok for capacitors).\n");
    }
    bind_in_pin_order(card, 2);
  }
  Ystructure_inst_end();
}

void rc_warnings(const char *routine, const char *model, const char *what) {
  Ymessage_print2(YMSG_WARNING, routine, "Model information furnished but not for model:%s\n", model);
  Ymessage_print2(YMSG_WARNING, routine, "Assuming terminals are reversible (which should be ok for %s).\n", what);
}

void process_resistor(Read &r, SpiceWords &w) {
  if (w.size() != 4) return not_understood("Resistor", w.size());
  std::string name = spice_resistor_model(w);
  YMODEL *model = nullptr;
  if (r.pcell) model = spice_pcell_match(name.c_str(), w, static_cast<int>(w.size()), r.pcell, nullptr);
  bool created = false;
  if (!model) model = spice_find_model(name.c_str(), 2, 2, &created);
  if (!instance(w[0], model)) return;
  if (!bind_by_record(r, model, w, 2, 'R')) {
    if (r.pin_orders) rc_warnings("process_resistor", model->name, "resistors");
    bind_in_pin_order(w, 2);
  }
  Ystructure_inst_end();
}

void process_mosfet(Read &r, SpiceWords &w) {
  if (w.size() < 6) return not_understood("Mosfet", w.size());
  int start = spice_param_start(w);
  // With a pcell map or words beyond the model, terminals are counted from the first parameter:
  // "M1 d g s b NCH w=1u" starts at 6, giving 4. A bare six-word card has 4 by its form.
  int pins = r.pcell || w.size() > 6 ? start - 2 : 4;
  YMODEL *model = nullptr;
  if (r.pcell) model = spice_pcell_match(w[5], w, start, r.pcell, r.definitions);
  bool created = false;
  if (!model) model = spice_find_model(w[5], 1, pins, &created);
  if (!instance(w[0], model)) return;
  if (!bind_by_record(r, model, w, pins, 'M')) {
    // If a pin order exists for other models but not this one, terminals go by pin name; position
    // is used only when no pin orders were given at all.
    if (r.pin_orders) {
      mos_default_bind(r, model, w);
      Ystructure_inst_end();
      return;
    }
    bind_in_pin_order(w, pins);
  }
  Ystructure_inst_end();
}

void process_subcircuit(Read &r, SpiceWords &w);

// A call of a subcircuit that is no cell, expanded into the cards of its
// definition; the call itself makes no instance (null).  An existing cell
// is answered when a pcell map is given or no definition is known.
YMODEL *spice_flatten_to_lib(Read &r, const char *name, SpiceWords &w, int start) {
  if (!model_treeG) Ystructure_init(cktNameG, init_functionG);
  YMODEL *existing = Ystructure_model_find(name);
  if (r.pcell && existing) return existing;
  // The empty iterator is just a filler; the test below checks r.definitions before it looks at d.
  auto d = r.definitions ? r.definitions->find(name) : Definitions::iterator{};
  if (!r.definitions || d == r.definitions->end()) {
    if (!r.pcell && existing) return existing;
    Ymessage_print2(YMSG_ERROR, "spice_flatten_to_lib", "Could not find model:%s for instance:%s\n", name, w[0]);
    return nullptr;
  }
  const Definition &def = d->second;
  // The call must connect as many nets as the definition has pins, or the mapping below would pair
  // the wrong ones.
  if (start - 2 != def.pins) {
    Ymessage_print2(YMSG_ERROR, "spice_flatten_to_lib", "Mismatch between net connections for instance:%s model:%s\n",
                    w[0], name);
    return nullptr;
  }
  const char *divider = SAtime_divider(nullptr);
  std::string call = w[0];
  std::unordered_map<std::string, std::string> formals;
  // For ".subckt BUF in out" called as "X1 a b BUF", in maps to a and out to b; the offset of one
  // is there because the call has its name in front, not a card word and a name.
  for (int i = 2; i < start && i < static_cast<int>(def.words.size()); ++i) formals[def.words[i]] = w[i - 1];
  for (const std::vector<std::string> &line : def.body) {
    // The element's name is prefixed with the call, as in X1/M3. It keeps the leading X, and
    // spice_element_kind finds the real kind behind the divider.
    std::vector<std::string> card{call + divider + line[0]};
    SpiceWords element;
    for (const std::string &s : line) element.push_back(const_cast<char *>(s.c_str()));
    char kind = spice_element_kind(line[0].c_str());
    int estart = spice_param_start(element);
    int terminals = kind == 'R' || kind == 'C' ? 2 : estart - 2;
    for (int i = 1; i <= terminals && i < static_cast<int>(line.size()); ++i) {
      const std::string &net = line[i];
      auto f = formals.find(net);
      // A formal pin becomes the caller's net, a global keeps its name, and any other net is made
      // local to the call, such as X1/n1. Formals are tried first, so a pin named like a global
      // still follows the call.
      card.push_back(f != formals.end() ? f->second : r.globals.count(net) ? net : call + divider + net);
    }
    // Copying resumes at the model name, word 5 of "M3 d g s b NCH w=1u". The max guards cards
    // like "C1 a b c='CAP'": the '=' puts estart at 3, and estart - 1 would copy net b a second
    // time.
    for (size_t i = static_cast<size_t>(std::max(terminals + 1, estart - 1)); i < line.size(); ++i)
      card.push_back(line[i]);
    SpiceWords words;
    for (std::string &s : card) words.push_back(s.data());
    // Nested calls flatten through this recursion. The words point into card, which lives until
    // the call returns.
    process_subcircuit(r, words);
  }
  // Null after success as well as after an error; process_subcircuit makes no instance for the
  // call in either case.
  return nullptr;
}

bool is_dummy(YMODEL *m) { return m && dummy_cellsG && Yhash_find(dummy_cellsG, m->name); }

void process_subcircuit(Read &r, SpiceWords &w) {
  if (w.size() < 2) return not_understood("Subcircuit", w.size());
  // Flattened elements arrive here as X1/M3 or X1/R2, so R, C and M need their own rules for
  // finding the model and the terminals.
  char kind = spice_element_kind(w[0]);
  std::string name;
  int pins = 0, start = spice_param_start(w);
  if (kind == 'R') {
    name = spice_resistor_model(w);
    pins = w.size() > 2 ? 2 : 0;
  } else if (kind == 'C') {
    name = spice_capacitor_model(w.back());
    pins = w.size() > 2 ? 2 : 0;
  } else if (kind == 'M') {
    if (w.size() < 6) {
      Ymessage_print2(YMSG_ERROR, "process_subcircuit", "Not enough argument to MOSFET related to line:%d.\n",
                      spice_line());
      return;
    }
    name = w[5];
    pins = 4;
  } else {
    if (start < 1) return not_understood("Subcircuit", w.size());
    name = w[start - 1];
    pins = start - 2;
  }
  // Ignored models are dropped before any lookup, so they neither create a dummy nor get
  // flattened.
  if (r.ignore && Yhash_find(r.ignore, name.c_str())) return;
  bool plain = kind != 'R' && kind != 'C' && kind != 'M';
  bool flatten = plain && (r.flags & SPICE_FLATTEN);
  YMODEL *model = nullptr;
  bool created = false;
  if (r.pcell) {
    // An entry for this very instance outranks matching by model name and parameters. If its model
    // is not in the database, the match is still tried.
    auto i = r.pcell->instances.find(w[0]);
    if (i != r.pcell->instances.end()) model = Ystructure_model_find(i->second.c_str());
    if (!model)
      model = spice_pcell_match(name.c_str(), w, plain ? start : static_cast<int>(w.size()), r.pcell, r.definitions);
    // With a map, flattening comes last, and it may answer with an existing cell of that name,
    // which is then placed as an ordinary instance.
    if (!model && flatten && !(model = spice_flatten_to_lib(r, name.c_str(), w, start))) return;
  } else if (flatten) {
    YMODEL *m = Ystructure_model_find(name.c_str());
    // Without a map a real cell is used as it is; only an absent or dummy one is expanded.
    if ((!m || is_dummy(m)) && !(model = spice_flatten_to_lib(r, name.c_str(), w, start))) return;
  }
  if (!model) model = spice_find_model(name.c_str(), 0, pins, &created);
  if (!instance(w[0], model)) return;
  if (bind_by_record(r, model, w, pins, 'X')) {
    bind_globals(r, model);
    Ystructure_inst_end();
    return;
  }
  if (r.pin_orders) {
    if (kind == 'M' && pins == 4) {
      mos_default_bind(r, model, w);
      Ystructure_inst_end();
      return;
    }
    bool rc = (kind == 'R' || kind == 'C') && pins == 2;
    // Reversible two-terminal parts merely get a warning, which SPICE_NOWARN_RC turns off. A dummy
    // just made for one is an error instead, unless SPICE_DUMMY_COMPONENTS is set.
    if (rc && (!created || (r.flags & SPICE_DUMMY_COMPONENTS))) {
      if (!(r.flags & SPICE_NOWARN_RC))
        rc_warnings("process_subcircuit", model->name, kind == 'R' ? "resistors" : "capacitors");
    } else {
      Ymessage_print2(YMSG_ERROR, "process_subcircuit", "Model information furnished but not for model:%s \n\ton line:%d instance:%s\n",
                      model->name, spice_line(), w[0]);
    }
  }
  bind_in_pin_order(w, pins);
  bind_globals(r, model);
  Ystructure_inst_end();
}

// ---------------------------------------------------------------- statements

bool ignored_kind(Read &r, char kind) {
  return (kind == 'C' && (r.flags & SPICE_IGNORE_CAPS)) || (kind == 'R' && (r.flags & SPICE_IGNORE_RESISTORS)) ||
         (kind == 'M' && (r.flags & SPICE_IGNORE_MOSFETS));
}

// A .subckt: its pin orders and, in collect mode, its definition; the body
// is consumed up to the first .ends.
void spice_process_subckt(Read &r, Deck &d) {
  // The header is copied because the words point into it and must survive while the loop below
  // overwrites the statement.
  std::string header = d.lines.statement;
  SpiceWords words;
  spice_split(header, words);
  int start = spice_param_start(words);
  bool named = start > 1;
  if (!named)
    Ymessage_print2(YMSG_ERROR, "spice_process_subckt", "Model name not specified on line:%d\n", d.lines.line);
  Definition *def = nullptr;
  if (named && d.collect) {
    if (!model_treeG || !inst_treeG) Ystructure_init(cktNameG, init_functionG);
    std::vector<std::string> all(words.begin(), words.end());
    // A name defined twice keeps its first words; def points at that entry either way.
    if (r.definitions) def = &r.definitions->emplace(all[1], Definition{all, start - 2, {}}).first->second;
    // Only the words before the parameters form the pin order.
    std::vector<std::string> order(all.begin(), all.begin() + start);
    if (Ystructure_model_find(all[1].c_str()) || !model_aliasesS) {
      spice_add_model(order, r, nullptr, r.flags);
    } else {
      // The subcircuit is no cell itself, so its pin order is recorded for each layout model the
      // pcell maps give for it, with the name in word 1 replaced.
      auto [from, to] = model_aliasesS->equal_range(all[1]);
      for (auto it = from; it != to; ++it) {
        order[1] = it->second;
        spice_add_model(order, r, nullptr, r.flags);
      }
      // When flattening, no record is made for an unmapped subcircuit, since spice_add_model would
      // create a dummy cell for it.
      if (from == to && !(r.flags & SPICE_FLATTEN)) spice_add_model(order, r, nullptr, r.flags);
    }
  }
  // Cards are stored only into an empty body, so a repeated definition can't append its cards to
  // the first one.
  bool store = def && (r.flags & SPICE_FLATTEN) && def->body.empty();
  while (d.lines.next()) {
    std::string &s = d.lines.statement;
    if (spice_prefix(s.c_str(), ".ends")) break;
    if (!store || s.empty() || s[0] == '*' || s[0] == '.') continue;
    spice_split(s, d.words);
    // Elements switched off by flags are left out here, so expanding the definition won't bring
    // them back.
    if (d.words.empty() || ignored_kind(r, static_cast<char>(toupper(static_cast<unsigned char>(d.words[0][0])))))
      continue;
    def->body.emplace_back(d.words.begin(), d.words.end());
  }
}

// Exactly one .sub line and no component line outside it.
bool spice_single_cell_deck(Deck &d) {
  int depth = 0, subs = 0;
  bool component_outside = false;
  std::string_view l;
  while (d.lines.physical(&l)) {
    // The size is tested first because the view has no terminator and may end at the end of the
    // mapping.
    if (l.size() >= 4 && !strncasecmp(l.data(), ".sub", 4)) ++depth, ++subs;
    else if (l.size() >= 5 && !strncasecmp(l.data(), ".ends", 5)) --depth;
    else if (depth == 0 && !l.empty() && strchr("CDEGHIJKLMQRTVX", toupper(static_cast<unsigned char>(l[0]))))
      component_outside = true;
  }
  // The scan used up the lines, and the passes that follow start from the top.
  d.lines.rewind();
  return subs == 1 && !component_outside;
}

int read_deck(const char *file, Read &r);

// An include card: its file read at once with this read's tables.
void include_card(Read &r, Deck &d, bool read_it) {
  spice_split(d.lines.statement, d.words);
  if (d.words.size() != 2) {
    Ymessage_print2(YMSG_ERROR, "icread_spice", "Problems with include statement on line:%d in file:%s\n",
                    d.lines.line, d.file.c_str());
    return;
  }
  // The definitions pass checks only the form of the card. The included deck gets both of its
  // passes when the main pass reaches this point, so its subcircuits are known from here on.
  if (!read_it) return;
  std::string name = d.words[1];
  // Cuts up to the first quote, then from the last one on, so a quoted name loses both and a bare
  // name is unchanged.
  if (size_t q = name.find('"'); q != std::string::npos) name = name.substr(q + 1);
  if (size_t q = name.rfind('"'); q != std::string::npos) name = name.substr(0, q);
  // read_deck leaves deckS null when it finishes, so the outer deck is put back for line numbers
  // in later messages.
  Deck *outer = deckS;
  int flags = r.flags;
  r.flags &= ~SPICE_TOP;
  read_deck(name.c_str(), r);
  r.flags = flags;
  deckS = outer;
}

// Runs ahead of the main pass so that a call may come before the .subckt it uses. Globals take
// effect in deck order and influence the pin checks of the subcircuits after them.
void definitions_pass(Read &r, Deck &d) {
  d.collect = true;
  while (d.lines.next()) {
    const char *s = d.lines.statement.c_str();
    if (s[0] != '.') continue;
    if (spice_prefix(s, ".inc")) include_card(r, d, false);
    else if (spice_prefix(s, ".sub")) spice_process_subckt(r, d);
    else if (spice_prefix(s, ".global") && !(r.flags & SPICE_IGNORE_GLOBALS)) {
      spice_split(d.lines.statement, d.words);
      for (size_t i = 1; i < d.words.size(); ++i) r.globals.insert(d.words[i]);
    }
  }
  d.collect = false;
  d.lines.rewind();
}

void main_pass(Read &r, Deck &d) {
  while (d.lines.next() && !Ystructure_abortG) {
    const char *s = d.lines.statement.c_str();
    if (s[0] == '*') continue;
    if (spice_prefix(s, ".inc")) {
      include_card(r, d, true);
      continue;
    }
    // In a single-cell deck the .subckt line falls through to the dot-card test and is skipped
    // alone, which leaves its body to be read as components.
    if (spice_prefix(s, ".sub") && !d.single_cell) {
      spice_process_subckt(r, d);
      continue;
    }
    if (s[0] == '.') continue;
    spice_split(d.lines.statement, d.words);
    if (d.words.empty()) continue;
    // Only the first letter counts here, so a name like X1/M3 goes to process_subcircuit, which
    // looks past the divider.
    char kind = static_cast<char>(toupper(static_cast<unsigned char>(d.words[0][0])));
    switch (kind) {
      case 'C':
        if (!(r.flags & SPICE_IGNORE_CAPS)) process_capacitor(r, d.words);
        continue;
      case 'R':
        if (!(r.flags & SPICE_IGNORE_RESISTORS)) process_resistor(r, d.words);
        continue;
      case 'M':
        if (!(r.flags & SPICE_IGNORE_MOSFETS)) process_mosfet(r, d.words);
        continue;
      case 'X':
        process_subcircuit(r, d.words);
        continue;
      default:
        break;
    }
    spice_unsupported(kind, "icread_spice", d.words[0], d.lines.line);
  }
}

int read_deck(const char *file, Read &r) {
  // An empty deck counts as read successfully and is never mapped.
  if (spice_empty_file(file)) return 0;
  YMMAP *map = Ymmap_open(file, "r", YFILE_REPORT);
  if (!map) return 1;
  Deck d;
  d.file = file;
  d.lines.text = map->addr;
  d.lines.length = map->length;
  // Set before the passes, because messages and the database ask spice_line for the position.
  deckS = &d;
  d.single_cell = spice_single_cell_deck(d);
  if (!d.single_cell) definitions_pass(r, d);
  main_pass(r, d);
  // Must follow both passes, since the deck's lines are views into the mapping.
  Ymmap_close(map);
  deckS = nullptr;
  return 0;
}

}  // namespace

int read_spice_deck(const char *file, const char *model_file, const char *pcell_map_file, int flags, void *pin_orders,
                    void *pcell_map, void *definitions, YHASH *globals, YHASH *ignore) {
  Read r;
  r.flags = flags;
  r.ignore = ignore;
  r.pin_orders = static_cast<PinOrders *>(pin_orders);
  r.pcell = static_cast<PcellMap *>(pcell_map);
  r.definitions = static_cast<Definitions *>(definitions);
  if (globals) {
    void *key = nullptr;
    // The first step starts the enumeration and the later ones continue it; names are copied into
    // this read's own set, leaving the caller's table unchanged.
    for (int start = 1; Yhash_enumeratek(globals, &key, start); start = 0) r.globals.insert(static_cast<const char *>(key));
  }
  Ystructure_lib_func(spice_line);
  Ystructure_init(cktNameG, init_functionG);
  // Pin orders and the pcell map have to be in place before the deck is read: its subcircuit
  // headers consult the aliases, and its cards bind by the records.
  if (model_file) spice_process_models(model_file, r);
  if (pcell_map_file) spice_pcell_map_file(pcell_map_file, r);
  // Definitions are kept only when something will use them, for expansion or for parameter
  // defaults in pcell matching. Otherwise headers just supply pin orders.
  if ((flags & SPICE_TOP) && (r.pcell || (flags & SPICE_FLATTEN)) && !r.definitions) {
    r.own_definitions = std::make_unique<Definitions>();
    r.definitions = r.own_definitions.get();
  }
  int result = read_deck(file, r);
  if ((flags & SPICE_TOP) && numinstsG) Ystructure_instance_end();
  if (Ystructure_abortG) {
    // The database refused a record: the design is not whole.
    Ymessage_print2(YMSG_ERROR, "icread_spice", "Reading of %s failed.\n", file);
    // Cleared so that the next read does not stop at its first statement.
    Ystructure_abortG = 0;
    result = 1;
  }
  return result;
}
