// The circuit writer and the settings it shares with the library writer.
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "native.h"
#include "rules.h"
#include "timing.h"
#include "ydeck.h"
#include "ydset.h"
#include "ygraph.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ynetlist.h"
#include "yprogram.h"
#include "ysystem.h"

#ifndef ZORVEX_VERSION
// Writes the design records as a circuit file and keeps the settings, the net set and the
// used-model tree that go with it. Ynetlist_ckt drives the write: banner and header, marking of
// internal nets, module section, instances, _ICASSIGN_ lines and end word. The instance writer
// reads the internal-net marks, so they must be made before it runs, and it records the nets it
// wrote in the net set if there is one. Filters and sizes given to the setters stay in force for
// later writes until they are changed.
#define ZORVEX_VERSION "unknown"
#endif

// Holds version 0 of each used model, ordered by name. Ynetlist_ckt starts it afresh and leaves it
// filled after the write; Ynetlist_free drops it.
YRBTREE *ICused_model_treeG = nullptr;

// The constructor and Ynetlist_model_foreign both put the default in place of null, so foreign can
// be called without a test.
YNETLIST_SETTINGS::YNETLIST_SETTINGS() : foreign(Ynetlist_foreign_default) {}
YNETLIST_SETTINGS Ynetlist_settingsG;

namespace {

YNETLIST_SETTINGS &W = Ynetlist_settingsG;

// Nets that stay inside one instance, by net index, for the write under way.
std::vector<char> internalS;

// Equality is by name alone: two records with the same name count as one model in the used tree.
int compare_model_name(const void *a, const void *b) {
  return strcmp(static_cast<const YMODEL *>(a)->name, static_cast<const YMODEL *>(b)->name);
}

// Net indexes start at 1. Index 0, a negative or too large index and an empty slot all give null,
// which the instance writer takes as a pin to leave out.
YNET *net_at(int net) { return netarrayG && net >= 1 && net <= numnetsG ? netarrayG[net] : nullptr; }

bool dont_place(const YNET *net) { return net->flags & SANET_IGNORE_PLACE; }

// A net is internal when all its pins sit on the instance of its first pin and the pin filter, if
// set, claims none of them. Pins u1.A and u1.B alone make it internal; adding u2.A does not. A net
// with a single pin counts as internal as well, while one without pins stays unmarked and is
// warned about unless it is flagged to be ignored in placement.
void mark_internal_nets() {
  internalS.assign(numnetsG + 1, 0);
  for (int i = 1; i <= numnetsG; i++) {
    YNET *net = netarrayG[i];
    if (!net) continue;
    if (!net->pins) {
      if (!dont_place(net)) Ymessage_print2(YMSG_WARNING, "Ynetlist_ckt", "net %s has no pins\n", net->name);
      continue;
    }
    bool inside = true;
    for (YGPIN *g = net->pins; g && inside; g = g->netnext)
      inside = g->inst == net->pins->inst && !(W.pinfilter && W.pinfilter(g));
    internalS[i] = inside;
  }
}

// Looks forward from the pin in its instance's list. With pins A and B, in that order, on net 5,
// the answer is true for A and false for B.
bool later_pin_on_net(const YGPIN *pin) {
  for (const YGPIN *g = pin->next; g; g = g->next)
    if (g->net == pin->net) return true;
  return false;
}

// Looks from the head of the list up to the pin itself, comparing net index and pin name; the same
// name on another net is no repeat. The pin's mpin must not be null, which the caller has checked.
bool repeats_earlier_binding(const YINST *inst, const YGPIN *pin) {
  for (const YGPIN *g = inst->pins; g && g != pin; g = g->next)
    if (g->net == pin->net && g->mpin && !strcmp(g->mpin->name, pin->mpin->name)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- settings

int Ynetlist_precision(int n) {
  // Zero or a negative number just asks for the current value, so a precision of 0 cannot be set.
  if (n > 0) W.precision = n;
  return W.precision;
}

// The size comes from the first source that has one: the value set here, the registered record
// size, then sizeof(YMODEL). A size of 0 or less asks without changing anything.
long Ynetlist_model_size(long size) {
  if (size > 0) W.model_size = size;
  if (W.model_size > 0) return W.model_size;
  long registered = Ystructure_get_record_sizes()->model;
  return registered > 0 ? registered : static_cast<long>(sizeof(YMODEL));
}

// Like the skip, antenna and expander setters, this returns the previous function so that a caller
// can put it back; null removes the filter.
YNETLIST_PINFILTER Ynetlist_pinfilter(YNETLIST_PINFILTER fn) {
  YNETLIST_PINFILTER old = W.pinfilter;
  W.pinfilter = fn;
  return old;
}

YNETLIST_SKIPFILTER Ynetlist_skip_filter(YNETLIST_SKIPFILTER fn) {
  YNETLIST_SKIPFILTER old = W.skip_filter;
  W.skip_filter = fn;
  return old;
}

// Function and data are replaced together, and the old pair is not returned.
void Ynetlist_model_filter(YNETLIST_MODELFILTER fn, void *data) {
  W.model_filter = fn;
  W.model_filter_data = data;
}

YNETLIST_ANTENNA Ynetlist_antenna_func(YNETLIST_ANTENNA fn) {
  YNETLIST_ANTENNA old = W.antenna;
  W.antenna = fn;
  return old;
}

YNETLIST_EXPANDER Ynetlist_expander_func(YNETLIST_EXPANDER fn) {
  YNETLIST_EXPANDER old = W.expander;
  W.expander = fn;
  return old;
}

// Null brings back the default writer, so W.foreign stays callable.
YNETLIST_FOREIGN Ynetlist_model_foreign(YNETLIST_FOREIGN fn) {
  YNETLIST_FOREIGN old = W.foreign;
  W.foreign = fn ? fn : Ynetlist_foreign_default;
  return old;
}

// Writes nothing for a version without a foreign name. The two coordinates get a buffer each
// because both strings must stand until the one fprintf has used them.
void Ynetlist_foreign_default(FILE *stream, YMODEL *version) {
  if (!version || !version->foreign || !*version->foreign) return;
  char x[64], y[64];
  fprintf(stream, "    %s %s ", YNETLIST_KEYWORD("FOREIGN").text, version->foreign);
  fprintf(stream, "%s %s ", Yscale_out_string(x, version->foreign_x, 0),
          Yscale_out_string(y, version->foreign_y, 0));
  fprintf(stream, "%d\n", version->foreign_orient);
}

// With a model size set, the versions are taken as one run of records of that size: from version 2
// with size 400 it steps back 800 bytes to version 0, then index * 400 forward. The steps are in
// bytes because the records may be larger than YMODEL. The index is not checked, so it must name
// an existing version.
YMODEL *Ynetlist_version(YMODEL *version, int index) {
  if (!version) return nullptr;
  if (W.model_size <= 0) return Ystructure_version(version, index);
  long step = W.model_size;
  char *first = reinterpret_cast<char *>(version) - static_cast<long>(version->version) * step;
  return reinterpret_cast<YMODEL *>(first + index * step);
}

// ---------------------------------------------------------------- net set

void Ynetlist_netset_init() {
  // Releases an earlier set first, then makes one with every net off. The extra element lets net
  // numbers, which start at 1, serve as indexes.
  Ynetlist_netset_free();
  W.netset_size = numnetsG;
  W.netset = YCALLOC(numnetsG + 1, unsigned char);
}

void Ynetlist_netset_free() {
  // Pointer and size are reset together, so later queries answer 0 and a second call does nothing.
  if (W.netset) YFREE(W.netset);
  W.netset = nullptr;
  W.netset_size = 0;
}

// Answers 0 both for a net that is off and for one outside the set, or when there is no set.
int Ynetlist_net_valid(int net) {
  return W.netset && net >= 1 && net <= W.netset_size ? W.netset[net] : 0;
}

void Ynetlist_net_valid_state(int net, int on) {
  // The set was sized when it was made: later nets are outside it too.
  if (!W.netset || net < 1 || net > numnetsG || net > W.netset_size) return;
  W.netset[net] = on ? 1 : 0;
}

// ---------------------------------------------------------------- used models

void Ynetlist_add_used_model(YMODEL *model) {
  // Version 0 stands for the model, so instances of different versions lead to a single entry. The
  // tree is made on first use, which lets callers add models without a circuit write before.
  if (!model) return;
  if (!ICused_model_treeG) ICused_model_treeG = Yrbtree_init(compare_model_name);
  YMODEL *first = Ynetlist_version(model, 0);
  if (!Yrbtree_search(ICused_model_treeG, first)) Yrbtree_insert(ICused_model_treeG, first);
}

void Ynetlist_free() {
  // Passes no release function for the entries: the models belong to the design, not to this tree.
  if (ICused_model_treeG) Yrbtree_free(ICused_model_treeG, nullptr);
  ICused_model_treeG = nullptr;
}

// ---------------------------------------------------------------- shared pieces

YNETLIST_KEYWORD::YNETLIST_KEYWORD(const char *word) {
  // The converted word is copied into the object, since buffer ends with the constructor. A
  // temporary used as an fprintf argument lasts until that statement ends; for longer use the
  // object needs a name, as assign has in Ynetlist_ckt.
  char buffer[64];
  snprintf(text, sizeof text, "%s", Yreadpar_cf_string(word, buffer));
}

void Ynetlist_banner(FILE *stream) {
  // The line is written as a C comment, which the circuit reader skips.
  const char *program = Yprogram_getName();
  fprintf(stream, "%c%c Generated by %s %s on %s %c%c\n", '/', '*', program && *program ? program : "Zorvex",
          ZORVEX_VERSION, YcurTime(nullptr), '*', '/');
}

// The group and virtual flags are masked off first, so a standard model that is also a group still
// gives the standard bit. A type without a case gives 0, which no selection can match.
int Ynetlist_select_bit(int type) {
  switch (type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) {
    case YMODEL_STANDARD: return YNETLIST_SEL_STANDARD;
    case YMODEL_HARDCELL: return YNETLIST_SEL_HARDCELL;
    case YMODEL_SOFTCELL: return YNETLIST_SEL_SOFTCELL;
    case YMODEL_NMOS: return YNETLIST_SEL_NMOS;
    case YMODEL_PMOS: return YNETLIST_SEL_PMOS;
    case YMODEL_PAD: return YNETLIST_SEL_PAD;
    case YMODEL_FEED: return YNETLIST_SEL_FEED;
    case YMODEL_SPACER: return YNETLIST_SEL_SPACER;
    case YMODEL_ANTENNA: return YNETLIST_SEL_ANTENNA;
    case YMODEL_FPGA: return YNETLIST_SEL_FPGA;
    case YMODEL_SUPERCELL: return YNETLIST_SEL_SUPERCELL;
    case YMODEL_COREMACRO: return YNETLIST_SEL_COREMACRO;
    case YMODEL_PORT: return YNETLIST_SEL_PORT;
    case 0x8000: return YNETLIST_SEL_TYPE8000;
    case YMODEL_COVERCELL: return YNETLIST_SEL_COVERCELL;
    case YMODEL_SOFTCOVERCELL: return YNETLIST_SEL_SOFTCOVERCELL;
    case YMODEL_SWITCHBOX: return YNETLIST_SEL_SWITCHBOX;
    case YMODEL_VIRTUALREGION: return YNETLIST_SEL_VIRTUALREGION;
    default: return 0;
  }
}

// Zero and sizes from 1e-7 to 1e5, limits included, are written in fixed form and the rest with an
// exponent. With precision 3, 1234.5 becomes 1234.500 and 250000 becomes 2.500e+05. The caller's
// buffer must have room for the precision in force.
char *Ynetlist_table_number(char *buffer, double value) {
  double a = value < 0 ? -value : value;
  if (value == 0 || (a >= 1e-7 && a <= 1e5))
    sprintf(buffer, "%.*f", W.precision, value);
  else
    sprintf(buffer, "%.*e", W.precision, value);
  return buffer;
}

// A type without a case is written as USER_DEFINED, and a non-zero flag turns soft cells into
// HARDCELL. The buffer needs at least 14 bytes, for VIRTUALREGION and its end mark.
char *Ynetlist_model_type(YMODEL *model, char *buffer, int flag) {
  const char *word = "USER_DEFINED";
  switch (model ? model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL) : 0) {
    case YMODEL_STANDARD: word = "STANDARD"; break;
    case YMODEL_FEED: word = "FEED"; break;
    case YMODEL_SPACER: word = "SPACER"; break;
    case YMODEL_ANTENNA: word = "ANTENNA"; break;
    case YMODEL_FPGA: word = "FPGA"; break;
    case YMODEL_HARDCELL: word = "HARDCELL"; break;
    case YMODEL_SOFTCELL: word = flag ? "HARDCELL" : "SOFTCELL"; break;
    case YMODEL_NMOS: word = "NMOS"; break;
    case YMODEL_PMOS: word = "PMOS"; break;
    case YMODEL_SUPERCELL: word = "SUPERCELL"; break;
    case YMODEL_COREMACRO: word = "COREMACRO"; break;
    case YMODEL_PAD: word = "PAD"; break;
    case YMODEL_PORT: word = "PORT"; break;
    case YMODEL_COVERCELL: word = "COVERCELL"; break;
    case YMODEL_SOFTCOVERCELL: word = "SOFTCOVERCELL"; break;
    case YMODEL_SWITCHBOX: word = "SWITCHBOX"; break;
    case YMODEL_VIRTUALREGION: word = "VIRTUALREGION"; break;
  }
  strcpy(buffer, word);
  return buffer;
}

char *Ynetlist_mpin_type(YMPIN *pin, char *buffer) {
  static const char *const words[] = {nullptr, "UKN", "I", "O", "B", "PWR", "GND", "SPECIAL", "F", "SHIELD"};
  // The low four bits select the word: a type of 0x13 has code 3 and gives O. Codes outside 1 to
  // 9, and a null pin, are reported and written as UKN, so the caller still gets a word.
  int code = pin ? pin->type & 0xf : 0;
  if (code < 1 || code > 9) {
    Ymessage_print2(YMSG_ERROR, "Ynetlist_mpin_type", "Pin type unspecified for pin:%s\n",
                    pin && pin->name ? pin->name : "");
    code = 1;
  }
  strcpy(buffer, words[code]);
  return buffer;
}

// Returns null and leaves the buffer alone when there is nothing to write, so callers must use the
// result and not the buffer. ALTERNATIVE, HIGHWAY and FREEWAY exclude each other, the first one
// set winning; the other two words are added to it. All words together take up to 32 bytes.
char *Ynetlist_mpin_attributes(YMPIN *pin, char *buffer) {
  if (!pin) return nullptr;
  std::string words;
  auto add = [&words](const char *w) { words += words.empty() ? w : std::string(" ") + w; };
  if (pin->type & YPIN_ALTERNATIVE)
    add("ALTERNATIVE");
  else if (pin->type & YPIN_HIGHWAY)
    add("HIGHWAY");
  else if (pin->type & YPIN_FREEWAY)
    add("FREEWAY");
  if (pin->type & YPIN_LOGICALPINONLY) add("LOGICALPINONLY");
  if (pin->type & YPIN_ABUT) add("ABUT");
  if (words.empty()) return nullptr;
  strcpy(buffer, words.c_str());
  return buffer;
}

void Ynetlist_echo(FILE *input, FILE *output) {
  // A line longer than the buffer is copied in several pieces and comes out unchanged. Both
  // streams stay open.
  char line[1024];
  while (fgets(line, sizeof line, input)) fputs(line, output);
}

// ---------------------------------------------------------------- instances

int Ynetlist_check_inst_output(YINST *inst, int select, YNETLIST_INSTFILTER filter) {
  // The instance must have a model, pass the caller's filter and be of a selected type, in that
  // order. Ynetlist_ckt relies on this to keep empty slots and instances without a model away from
  // the writer.
  if (!inst || !inst->model) return 0;
  if (filter && !filter(inst)) return 0;
  int bit = Ynetlist_select_bit(inst->model->type);
  if (!bit) return 0;
  if (select & bit) return 1;
  // A second way in for cover cells when their own bit is not selected: names ending in _COVER
  // stay out, others are written. PAD_COVER is left out and PADRING goes in; a name of six
  // characters or fewer is too short to have the ending after a stem and goes in.
  if (bit == YNETLIST_SEL_COVERCELL && (select & YNETLIST_SEL_COVER_BY_NAME)) {
    size_t n = strlen(inst->model->name);
    return n <= 6 || strcmp(inst->model->name + n - 6, "_COVER") != 0;
  }
  return 0;
}

// Writes the instance line and then its (net pin) pairs. The instance must have a model, as
// Ynetlist_check_inst_output ensures.
void Ynetlist_write_inst(FILE *stream, YINST *inst, int write) {
  fprintf(stream, " %s %s %s", YNETLIST_KEYWORD("INSTANCE").text, inst->name, inst->model->name);
  if (inst->flags2 & 0x04)
    fprintf(stream, " %s\n", YNETLIST_KEYWORD("_ICSYNTH_").text);
  else
    fputs("\n", stream);
  fputs(" ", stream);
  int count = 1, on_line = 0;
  for (YGPIN *g = inst->pins; g; g = g->next) {
    YNET *net = net_at(g->net);
    if (!net || !g->mpin) continue;
    if (dont_place(net) && !(write & YNETLIST_WR_DONT_PLACE_NETS)) continue;
    // The size test covers an empty internalS, as when internal nets are to be kept: then no net
    // is dropped here.
    if (g->net < static_cast<int>(internalS.size()) && internalS[g->net]) continue;
    // Two pins of one name on one net (versions with more same-named pins)
    // would give the same text twice, which the reader reports as a
    // multiple bind: one is enough.
    if (repeats_earlier_binding(inst, g)) continue;
    // A pin is shared when another pin of the instance further on is on the same net;
    // YNETLIST_WR_ALL_PINS turns this off.
    bool shared = !(write & YNETLIST_WR_ALL_PINS) && later_pin_on_net(g);
    // The skip filter has the last word when set: it is told 0 for a shared pin and 1 otherwise,
    // and a non-zero answer writes the pin even if it is shared.
    if (W.skip_filter) {
      if (!W.skip_filter(g, shared ? 0 : 1)) continue;
    } else if (shared) {
      Ymessage_print2(YMSG_DEBUG, "Ynetlist_write_inst", "skip pin %s on inst %s\n", g->mpin->name, inst->name);
      continue;
    }
    int add = static_cast<int>(strlen(net->name) + strlen(g->mpin->name)) + 2;
    count += add;
    // The line is broken before the pair that would bring the count to 80. Requiring a pair on the
    // line keeps one very long pair from leaving an empty line ahead of it.
    if (count >= 80 && on_line) {
      fputs("\n ", stream);
      count = 1 + add;
      on_line = 0;
    }
    fprintf(stream, " (%s %s)", net->name, g->mpin->name);
    on_line++;
    // Marked here, after all the tests above, so the set holds nets that really appear in the
    // output.
    if (W.netset) Ynetlist_net_valid_state(g->net, 1);
  }
  fputs("\n", stream);
}

void Ynetlist_write_version(FILE *stream, YINST *inst) {
  // The version line is needed just where there is a choice, so models with a single version get
  // none.
  if (!inst || !inst->model || inst->model->numversions < 2) return;
  fprintf(stream, " %s %s %s\n", YNETLIST_KEYWORD("VERSION").text, inst->name,
          inst->model->version_name ? inst->model->version_name : "");
}

// ---------------------------------------------------------------- module section

// Every resolved model instance is written: the records keep no hierarchy
// or selection flags to restrict a model's section by.
void Ynetlist_write_model_hierarchy(FILE *stream, YMODEL *model, int) {
  // The _MODULE_ line is held back until the first pin or instance, so a model with neither leaves
  // no empty section; the _ENDMODULE_ line at the end depends on the same flag.
  bool written = false;
  auto start = [&]() {
    if (!written) fprintf(stream, " %s %s\n", YNETLIST_KEYWORD("_MODULE_").text, model->name);
    written = true;
  };
  char type[16];
  for (YMNET *m = model->mnets; m; m = m->next_mnet) {
    // The net record is read as a pin record, so the two types must agree on the fields
    // Ynetlist_mpin_type uses, type and name.
    YMPIN *as_pin = reinterpret_cast<YMPIN *>(m);
    // Just interface nets become _PIN_ lines. Type code 11 is passed over; Ynetlist_mpin_type has
    // no word for it and would report an error.
    if (!(m->flags & YMPIN_IO) || (m->type & 0xf) == 11) continue;
    start();
    fprintf(stream, "    %s %s", YNETLIST_KEYWORD("_PIN_").text, m->name);
    fprintf(stream, " %s\n", Ynetlist_mpin_type(as_pin, type));
  }
  for (YMINST *mi = model->minsts; mi; mi = mi->next) {
    if (mi->unresolved || !mi->model) continue;
    start();
    fprintf(stream, "    %s %s %s\n", YNETLIST_KEYWORD("_INSTANCE_").text, mi->name, mi->model->name);
    // The layout state of this instance's binding lines, shared with the expander by address so
    // that its text and the pairs written here can stand on the same line.
    int column = 0, line_start = 1, wrapped = 0;
    for (YMBIND *b = mi->bindings; b; b = b->next) {
      if (!b->mnet || !b->mpin) continue;
      if (b->mpin->flags & YMPIN_IO) {
        // A binding to a pin of a hierarchical model's own interface.
        if (W.expander)
          W.expander(stream, mi->model, b, &column, &line_start, &wrapped);
        else
          Ymessage_print2(YMSG_WARNING, "Ynetlist_write_model_hierarchy", "hierarchical binding: %s\n",
                          b->mpin->name);
        continue;
      }
      // The first pair opens an indented line, and column restarts at 6 to match the six blanks.
      // The width is tested before a pair is written, so a line may run past column 80 by its last
      // pair.
      if (line_start) {
        fputs("      ", stream);
        column = 6;
        line_start = 0;
      } else if (column > 80) {
        fputs("\n      ", stream);
        column = 6;
      } else {
        fputs(" ", stream);
        column++;
      }
      // The reader takes a module binding as (net pin), like an instance's.
      column += fprintf(stream, "(%s %s)", b->mnet->name, b->mpin->name);
    }
    // line_start is still set when no binding was written, and then there is no line to end.
    if (!line_start) fputs("\n", stream);
  }
  if (written) fprintf(stream, " %s %c%c %s %c%c\n\n", YNETLIST_KEYWORD("_ENDMODULE_").text, '/', '*', model->name, '*', '/');
}

void Ynetlist_ckt_hierarchy(FILE *stream, int select, int) {
  // Picks the models that have inner instances, orders them so that a contained model comes before
  // its containers, and writes each one. Without a model tree there is nothing to do.
  if (!model_treeG) return;
  std::unordered_set<YMODEL *> reached;
  if (select & YNETLIST_SEL_MODULES_REACHED) {
    std::vector<YMODEL *> todo;
    auto reach = [&](YMODEL *m) {
      // Version 0 is the key, so that the pointers can be compared with the models of model_treeG
      // below. A model is queued on its first insertion and not again, so the walk ends even if
      // models are reached by several paths.
      if (m && reached.insert(Ynetlist_version(m, 0)).second) todo.push_back(Ynetlist_version(m, 0));
    };
    // The walk starts from every instance in the design, not just from those that the selection
    // will write.
    for (int i = 1; i <= numinstsG; i++) reach(instarrayG[i] ? instarrayG[i]->model : nullptr);
    while (!todo.empty()) {
      YMODEL *m = todo.back();
      todo.pop_back();
      for (YMINST *mi = m->minsts; mi; mi = mi->next)
        if (!mi->unresolved) reach(mi->model);
    }
  }
  YGRAPH *graph = Ygraph_init(nullptr, nullptr, nullptr, 1);
  std::vector<YMODEL *> collected;
  for (void *p = Yrbtree_enumerate(model_treeG, 1); p; p = Yrbtree_enumerate(model_treeG, 0)) {
    YMODEL *model = static_cast<YMODEL *>(p);
    // Models without inner instances get no module section and no node.
    if (!model->minsts) continue;
    if ((select & YNETLIST_SEL_MODULES_REACHED) && !reached.count(model)) continue;
    collected.push_back(model);
    Ygraph_nodeInsert(graph, model);
  }
  for (YMODEL *container : collected)
    for (YMINST *mi = container->minsts; mi; mi = mi->next) {
      if (mi->unresolved || !mi->model) continue;
      YMODEL *inner = Ynetlist_version(mi->model, 0);
      // Edges run from the contained model to its container. If top holds A and A holds B, the
      // edges are B to A and A to top, and the sections come out as B, A, top.
      if (Ygraph_nodeFind(graph, inner)) Ygraph_edgeInsert(graph, nullptr, 1.0, inner, container);
    }
  YDECK *order = Ygraph_dfs(graph, nullptr);
  std::vector<YMODEL *> sequence;
  // Popping gives every contained model before its containers.
  for (void *n; (n = Ydeck_pop(order));) sequence.push_back(static_cast<YMODEL *>(static_cast<YGRAPHNODE *>(n)->data));
  // The popped nodes belong to the graph, so their models were copied into sequence before deck
  // and graph are freed.
  Ydeck_free(order);
  Ygraph_free(graph, nullptr, nullptr);
  for (YMODEL *model : sequence) Ynetlist_write_model_hierarchy(stream, model, select);
}

// ---------------------------------------------------------------- circuit

void Ynetlist_ckt(FILE *stream, const char *circuit, int select, int write, int end, YNETLIST_INSTFILTER filter) {
  // The used-model tree is started afresh, so it describes this write and not an earlier one. A
  // null circuit leaves out the CIRCUIT line, and end 0 leaves the file open for more text.
  Ynetlist_free();
  ICused_model_treeG = Yrbtree_init(compare_model_name);
  Ynetlist_banner(stream);
  if (circuit) fprintf(stream, "%s %s\n", YNETLIST_KEYWORD("CIRCUIT").text, circuit);

  internalS.clear();
  // Must come before the instances, as Ynetlist_write_inst looks up each pin's net in these marks.
  if (!(write & YNETLIST_WR_KEEP_INTERNAL)) mark_internal_nets();
  if (select & YNETLIST_SEL_MODULES) Ynetlist_ckt_hierarchy(stream, select, write);

  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!Ynetlist_check_inst_output(inst, select, filter)) continue;
    Ynetlist_write_inst(stream, inst, write);
    Ynetlist_add_used_model(inst->model);
  }
  // Feeds, and pads whose name starts with port, count as used even when no written instance has
  // them.
  if (model_treeG)
    for (void *p = Yrbtree_enumerate(model_treeG, 1); p; p = Yrbtree_enumerate(model_treeG, 0)) {
      YMODEL *model = static_cast<YMODEL *>(p);
      int type = model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL);
      if (type == YMODEL_FEED || (type == YMODEL_PAD && !strncmp(model->name, "port", 4)))
        Ynetlist_add_used_model(model);
    }

  if (ICassign_setG) {
    YNETLIST_KEYWORD assign("_ICASSIGN_");
    std::vector<char *> reps;
    // The set representatives are gathered first, so that listing the members of one set does not
    // run in the middle of the walk over the sets.
    for (void *r = Ydset_enumerate_parents(ICassign_setG, 1); r; r = Ydset_enumerate_parents(ICassign_setG, 0))
      reps.push_back(static_cast<char *>(r));
    for (char *rep : reps) {
      std::vector<char *> members;
      for (void *m = Ydset_enumerate_subset(ICassign_setG, rep, 1); m;
           m = Ydset_enumerate_subset(ICassign_setG, rep, 0))
        members.push_back(static_cast<char *>(m));
      // Each member but the representative gets a line: a set of a, b and c with representative a
      // gives b = a and c = a. A set of one gives none.
      for (char *m : members)
        if (m != rep) fprintf(stream, " %s %s = %s\n", assign.text, m, rep);
    }
  }
  // The marks hold for this write alone; left in place they could drop nets from a later direct
  // call of Ynetlist_write_inst.
  internalS.clear();
  if (end) fprintf(stream, "\n\n%s\n", YNETLIST_KEYWORD("ENDCIRCUIT").text);
}
