// The default actions of the library timing reader: a cell of the library
// is matched to a model the database holds, and its templates, pin
// capacitances, directions, functions and delay arcs (with their delay,
// transition and check tables, or single values) go into the database's
// records.  Times are kept in seconds, capacitances in farads, transitions
// in seconds per farad of the library's units; every table value keeps
// four significant digits.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "liberty.h"
#include "physical.h"
#include "rules.h"
#include "sdf.h"
#include "structure.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"

namespace {

// The four tables of a timing group, in the order of the state's lists.
enum { RISE, FALL, RISE_TRANSITION, FALL_TRANSITION };

// Working state of one read, handed to the callbacks as their user data. The cell sets the model,
// the pin head sets the pin, and the timing group then gathers templates, indexes and values until
// syn_process_timing builds the arc from them. A null model or pin makes the later callbacks drop
// what they are given, so a cell unknown to the database passes through without changing it.
struct SYNSTATE {
  YMODEL *model = nullptr;
  YMPIN *pin = nullptr;
  // Lists owned by the state, one per table; syn_value puts them here and reset_timing frees them.
  SYNVALUEROW *values[4] = {};
  std::string templates[4];
  // Kept apart from the names because an empty template name still counts as given.
  bool template_given[4] = {};
  int unate = SYN_NON_UNATE;
  std::string related;
  bool related_given = false;
  int timing_type = SYN_COMBINATIONAL;
  // Set by syn_timing_type for the types that build no arc; it holds until the next timing group
  // resets it.
  bool skip = false;
  // The numbers stand here as written. Their factor depends on the template's variables, so
  // build_table applies it.
  std::vector<double> index[4][2];  // per table, index 1 and 2
  bool index_given[4][2] = {};
  // Kind of the table being read: 0 at the start of a timing group, -1 for a table whose index and
  // value lines are to be dropped.
  int table_kind = 0;
  double saved_delay = 1, saved_cap = 1, saved_precision = 1;
  double time_factor = 1;  // seconds per library time unit
  double cap_factor = 1;   // farads per library capacitance unit
  // Empty for a pin head with a single name; otherwise element 0 is the name that pin was looked
  // up by.
  std::vector<std::string> group;  // the names of a multi-name pin group
  // The template being defined in the library's head, needed to scale its index values.
  YLUTEMPLATE *templ = nullptr;
  std::vector<std::string> missing;  // pins of the cell the model lacks
  bool no_models_reported = false;
  // The value list still being built. It belongs to the state until syn_value moves it into
  // values, and head and tail are then cleared so that it is not freed twice.
  SYNVALUEROW *head = nullptr, *tail = nullptr;
};

SYNSTATE &state_of(void *data) { return *static_cast<SYNSTATE *>(data); }

const char *model_name(const SYNSTATE &s) { return s.model && s.model->name ? s.model->name : "unknown"; }
const char *pin_name(const SYNSTATE &s) { return s.pin && s.pin->name ? s.pin->name : ""; }

// The table of a table kind: kinds 1 and 14 the rise table, 2 and 13 the
// fall table, 3 and 4 the transitions; -1 for the others.
int table_of(int kind) {
  switch (kind) {
    case SYN_CELL_RISE:
    case SYN_RISE_CONSTRAINT: return RISE;
    case SYN_CELL_FALL:
    case SYN_FALL_CONSTRAINT: return FALL;
    case SYN_RISE_TRANSITION: return RISE_TRANSITION;
    case SYN_FALL_TRANSITION: return FALL_TRANSITION;
  }
  return -1;
}

// The words of a text split at blanks, double quotes, tabs, line ends,
// ")", ";" and ","; a missing text (an empty value list) has none.
template <class F>
void each_word(const char *c_text, F f) {
  const std::string_view text = c_text ? c_text : "";
  // The blank is a separator here, unlike in the related pin text of syn_process_timing, where it
  // is part of the name.
  constexpr std::string_view kSeparators = " \"\t\n\r);,";
  size_t at = 0;
  while ((at = text.find_first_not_of(kSeparators, at)) != std::string_view::npos) {
    size_t end = text.find_first_of(kSeparators, at);
    if (end == std::string_view::npos) end = text.size();
    f(text.substr(at, end - at));
    at = end;
  }
}

// A word converted as a double, as atof would.
double number_of(std::string_view word) {
  double value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The fast conversion counts only if it used up the whole word. A leading "+", trailing letters
  // or a value out of range fall through to strtod, so "1.5x" gives 1.5 and a word with no number
  // gives 0.
  if (error == std::errc() && end == word.data() + word.size()) return value;
  return strtod(std::string(word).c_str(), nullptr);
}

std::vector<double> numbers_of(const char *text) {
  std::vector<double> values;
  each_word(text, [&](std::string_view w) { values.push_back(number_of(w)); });
  return values;
}

// Factor of a template variable's values, by the variable's kind.
double variable_factor(const SYNSTATE &s, int kind) {
  // With a time factor of 1e-9 and a capacitance factor of 1e-12, kinds 1, 6 and 7 get 1000 and
  // the capacitance kinds get 1e-12. An unlisted kind keeps its values as written.
  switch (kind) {
    case 1: case 6: case 7: return s.time_factor / s.cap_factor;
    case 2: case 4: case 5: case 8: case 9: case 10: case 11: return s.cap_factor;
  }
  return 1.0;
}

// Factor of a table's values, by the table's kind.
double row_factor(const SYNSTATE &s, int kind) {
  // Kinds 3 and 4 are the transition tables, which are divided by the capacitance factor too;
  // delays and the check kinds are plain times.
  if (kind == 3 || kind == 4) return s.time_factor / s.cap_factor;
  if (kind == 1 || kind == 2 || (kind >= 5 && kind <= 14)) return s.time_factor;
  return 1.0;
}

// Clearing the caller's pointer lets the same slot be freed again or refilled without a double
// free.
void free_values(SYNVALUEROW *&list) {
  syn_value_list_free(list);
  list = nullptr;
}

// The pin of the current model named (through the name cross-references) as written.
YMPIN *find_pin(const SYNSTATE &s, const char *name) {
  // Without a model there is nothing to search, so callers may pass the name on without checking
  // the model first.
  if (!s.model || !name) return nullptr;
  int found = 0;
  const std::string mapped = crossref_string(name, &found);
  for (YMPIN *p = s.model->pins; p; p = p->next)
    if (p->name && mapped == p->name) return p;
  return nullptr;
}

// The current pin and the further members of its group that the model has.
template <class F>
void each_group_pin(SYNSTATE &s, F f) {
  // Without a current pin nothing is visited, even if the group has further names.
  if (!s.pin) return;
  f(s.pin);
  // Starts at 1 because element 0 is the current pin, already visited. Names the model lacks are
  // passed over without a report.
  for (size_t i = 1; i < s.group.size(); ++i)
    if (YMPIN *p = find_pin(s, s.group[i].c_str())) f(p);
}

// The pin owns its function text: the old one is freed and a clone stored, so the pins of a group
// do not share one string.
void set_function(YMPIN *pin, const char *text) {
  if (pin->function) Ymalloc_free(pin->function);
  pin->function = Ystrclone(text);
}

// ---- tables of a timing group

// A single value straight into the arc.
void scalar_table(YDELAY *arc, int kind, const SYNVALUEROW *values) {
  const char *routine = "syn_scalar_table";
  if (!arc) {
    Ymessage_print2(YMSG_ERROR, routine, "Logic error.  Delay not initialized. Please report.\n");
    return;
  }
  if (!values) {
    Ymessage_print2(YMSG_ERROR, routine, "Value is NULL.  Please report.\n");
    return;
  }
  // The text was already scaled and rounded by syn_value_list, so the number is stored without a
  // further factor.
  std::vector<double> row = numbers_of(values->text);
  if (row.size() != 1) {
    Ymessage_print2(YMSG_ERROR, routine, "Unexpected number of arguments.  Please report.\n");
    return;
  }
  const float v = static_cast<float>(row[0]);
  // The slots in order 0 to 3. Delay kinds 1 and 2 use the first two and transition kinds 3 and 4
  // the last two; check kinds 5 to 8 share the first pair and 9 to 12 the second.
  float *slot[] = {&arc->rise, &arc->fall, &arc->risevar, &arc->fallvar};
  int which;
  switch (kind) {
    case 1: case 14: which = 0; break;
    case 2: case 13: which = 1; break;
    case 3: which = 2; break;
    case 4: which = 3; break;
    case 5: case 6: which = 0; break;
    case 7: case 8: which = 1; break;
    case 9: case 10: which = 2; break;
    case 11: case 12: which = 3; break;
    default: return;
  }
  *slot[which] = v;
  // A check value needs its kind beside it, since several kinds share a slot. Each byte serves two
  // slots, the even one in the low four bits and the odd one in the high four, and the mask keeps
  // the neighbour's half. Kind 6 in slot 0 and then kind 8 in slot 1 leave kind12 at 0x86.
  if (kind >= 5 && kind <= 12) {
    unsigned char &byte = which < 2 ? arc->kind12 : arc->kind34;
    byte = which % 2 == 0 ? static_cast<unsigned char>((byte & 0xf0) | kind)
                          : static_cast<unsigned char>((byte & 0x0f) | (kind << 4));
  }
}

// One table of the group's arc (made by the group's first table).
void build_table(SYNSTATE &s, YMPIN *related, int table, int kind, YDELAY *&arc) {
  const char *routine = "synopysy_build_table";
  // The delay tables of a combinational or edge arc are requested without a check by the caller,
  // so a missing cell_rise or cell_fall is reported here; the caller tests the optional tables
  // first.
  if (!s.template_given[table]) {
    Ymessage_print2(YMSG_ERROR, routine, "Null template for model:%s pin:%s\n", model_name(s), pin_name(s));
    return;
  }
  const std::string &name = s.templates[table];
  YHASH *templates = Ystructure_lu_table();
  auto *templ = templates ? static_cast<YLUTEMPLATE *>(Yhash_find(templates, name.c_str())) : nullptr;
  // The name "scalar" needs no template in the database. For other names a missing template ends
  // the work here, which is why templ can be used unchecked further down.
  if (!templ && name != "scalar") {
    Ymessage_print2(YMSG_ERROR, routine, "Could not find rise time template:%s for model:%s pin:%s\n", name.c_str(),
                    model_name(s), pin_name(s));
    return;
  }
  // The arc is passed by reference: the first table that gets this far creates it, and the group's
  // later tables add to the same one.
  if (!arc) arc = Ystructure_delay_init(related->name, s.pin->name, s.unate);
  if (name == "scalar") {
    scalar_table(arc, kind, s.values[table]);
    return;
  }
  // The table calls carry no handle, so their order matters: the type first, then each index with
  // its values, then the rows.
  Ystructure_table_type(name.c_str(), kind);
  for (int n = 0; n < 2; ++n) {
    // An index the timing group did not give adds nothing here.
    if (!s.index_given[table][n]) continue;
    Ystructure_table_index(n + 1);
    const double factor = variable_factor(s, n == 0 ? templ->var1 : templ->var2);
    for (double v : s.index[table][n]) Ystructure_table_add(v * factor);
  }
  // Row values were scaled when they were read, so they go in as they stand, in contrast to the
  // index values above.
  for (const SYNVALUEROW *row = s.values[table]; row; row = row->next) {
    Ystructure_table_valuelist_init();
    each_word(row->text, [](std::string_view w) { Ystructure_table_value(number_of(w)); });
  }
}

// Brings the state back to the defaults of a new timing group, non-unate and combinational, and
// frees the value lists. It runs at the start of each group and once more at the end of the read,
// so the last group's lists are freed as well.
void reset_timing(SYNSTATE &s) {
  s.unate = SYN_NON_UNATE;
  s.timing_type = SYN_COMBINATIONAL;
  s.table_kind = 0;
  for (int t = 0; t < 4; ++t) {
    free_values(s.values[t]);
    s.templates[t].clear();
    s.template_given[t] = false;
    for (int n = 0; n < 2; ++n) {
      s.index[t][n].clear();
      s.index_given[t][n] = false;
    }
  }
  s.related.clear();
  s.related_given = false;
  s.skip = false;
}

}  // namespace

// ---------------------------------------------------------------- units and templates

void synopsys_time_scale(void *data, const char *text) {
  SYNSTATE &s = state_of(data);
  double factor = calc_time_scale(text);
  // A factor that is not positive is reported and the previous one stays in force.
  if (factor > 0)
    s.time_factor = factor;
  else
    Ymessage_print2(YMSG_ERROR, "synopsys_time_scale", "Invalid time scale on line:%d\n", synopsys_line());
}

void synopsys_cap_units(void *data, double number, const char *unit) {
  SYNSTATE &s = state_of(data);
  // Only the first letter of the unit is looked at. A number of 10 with "ff" gives 1e-14 farads,
  // and 1 with "pf" gives 1e-12; a missing or empty unit counts as picofarads.
  if (unit && (unit[0] == 'f' || unit[0] == 'F')) {
    s.cap_factor = number * 1e-15;
  } else if (!unit || !*unit || unit[0] == 'p' || unit[0] == 'P') {
    s.cap_factor = number * 1e-12;
  } else {
    Ymessage_print2(YMSG_ERROR, "synopsys_cap_units", "Unknown cap unit. Please report.\n");
    s.cap_factor = 1.0;
  }
}

void syn_lu_init(void *data, const char *name) {
  Ystructure_lu_init(name);
  YHASH *templates = Ystructure_lu_table();
  // Remembered so that synopsys_lu_index can ask which variables the template has; if it is null,
  // the index values go in unscaled.
  state_of(data).templ = templates ? static_cast<YLUTEMPLATE *>(Yhash_find(templates, name)) : nullptr;
}

void syn_lu_variable(void *, int n, int kind) { _Ystructure_lu_variable(n, kind); }

void synopsys_lu_index(void *data, int n, const char *text) {
  SYNSTATE &s = state_of(data);
  Ystructure_table_index(n);
  // The third index is selected but gets no values, as only two variables are kept per table.
  if (n == 3) return;
  if (n != 1 && n != 2) {
    Ymessage_print2(YMSG_ERROR, "synopsys_lu_index", "Invalid var index:%d\n", n);
    return;
  }
  const double factor = s.templ ? variable_factor(s, n == 1 ? s.templ->var1 : s.templ->var2) : 1.0;
  for (double v : numbers_of(text)) Ystructure_table_add(v * factor);
}

// ---------------------------------------------------------------- cells and pins

void syn_init_model(void *data, const char *name) {
  SYNSTATE &s = state_of(data);
  // Cleared before any early return, so that a cell without a model cannot add to the model of the
  // cell before it.
  s.model = nullptr;
  s.pin = nullptr;
  if (!model_treeG || !Yrbtree_enumerate(model_treeG, 1)) {
    // Reported once per read, not once per cell, because the flag lives in the state of the read.
    if (!s.no_models_reported) {
      Ymessage_print2(YMSG_ERROR, "syn_init_model", "No model information found.\n");
      Ymessage_print2(YMSG_ERROR, nullptr, "You must read in the physical description of the models");
      Ymessage_print2(YMSG_ERROR, nullptr, " before reading synopsys description.\n\n");
      s.no_models_reported = true;
    }
    return;
  }
  int found = 0;
  const std::string mapped = crossref_string(name, &found);
  s.model = Ystructure_model_find(mapped.c_str());
  // Bit 0x2000 of bmodeG silences the warning. The model stays null either way, and the rest of
  // the cell is dropped.
  if (!s.model && !(bmodeG & 0x2000))
    Ymessage_print2(YMSG_WARNING, "syn_init_model", "Could not find model:%s\n", name);
  Ystructure_sigbind_setup(nullptr, s.model);
  // The arcs are made on the current version of the model.
  if (s.model) Ystructure_model_setup(s.model, s.model, nullptr, nullptr);
  s.missing.clear();
}

void syn_cell_string_attr(void *, const char *, const char *) {}
void syn_cell_number_attr(void *, const char *, double) {}
void syn_cell_number_attr(void *, const char *, int) {}

void syn_pin(void *data, const char *name, const char *group) {
  SYNSTATE &s = state_of(data);
  if (!s.model) return;
  // Names of an earlier head must go first, or each_group_pin would reach them from a single-name
  // pin.
  s.group.clear();
  if (group) {
    std::string_view text = group;
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t\n\r", at)) != std::string_view::npos) {
      size_t end = text.find_first_of(" \t\n\r", at);
      if (end == std::string_view::npos) end = text.size();
      s.group.emplace_back(text.substr(at, end - at));
      at = end;
    }
    if (s.group.empty()) {
      Ymessage_print2(YMSG_ERROR, "syn_pin", "Unexpected pin in group:%s\n", group);
      return;
    }
    // The first name stands for the whole group; it points into s.group, which stays unchanged
    // until the pin ends.
    name = s.group[0].c_str();
  }
  s.pin = find_pin(s, name);
  // Noted but not reported yet, since the direction that follows may show the pin to be internal.
  // syn_pin_end does the reporting.
  if (!s.pin) s.missing.emplace_back(name);
}

void syn_pin_cap(void *data, double number) {
  SYNSTATE &s = state_of(data);
  const float cap = static_cast<float>(number * s.cap_factor);
  each_group_pin(s, [&](YMPIN *p) {
    // The capacitance goes to each port of the pin: 0.05 with a factor of 1e-12 is stored as 5e-14
    // farads.
    for (YPORT *port = p->ports; port; port = port->next) port->cap = cap;
  });
}

void syn_pin_direction(void *data, int code) {
  SYNSTATE &s = state_of(data);
  if (!s.pin) {
    // A pin of the cell's inner workings is not one the model lacks.
    if (code == SYN_INTERNAL) s.missing.clear();
    return;
  }
  each_group_pin(s, [&](YMPIN *p) { p->type = static_cast<unsigned short>(code); });
}

void syn_pin_function(void *data, const char *text) {
  SYNSTATE &s = state_of(data);
  if (!s.pin) return;
  // Rewritten once for the whole group; each pin takes its own clone, so the text is freed here.
  char *rewritten = syn_function_text(text);
  each_group_pin(s, [&](YMPIN *p) { set_function(p, rewritten); });
  Ymalloc_free(rewritten);
}

void syn_pin_end(void *data) {
  SYNSTATE &s = state_of(data);
  s.pin = nullptr;
  s.group.clear();
  // Only the first missing name is reported, and only if the warning control lets it through.
  if (!s.missing.empty() && Ywarnctrl("convox/syn_pin"))
    Ymessage_print2(YMSG_ERROR, "syn_pin", "Could not find pin:%s in model:%s\n", s.missing[0].c_str(),
                    model_name(s));
  s.missing.clear();
}

// ---------------------------------------------------------------- timing groups

void syn_timing_init(void *data) { reset_timing(state_of(data)); }

// The text is kept as written and resolved to a pin in syn_process_timing.
void syn_related_pin(void *data, const char *text) {
  SYNSTATE &s = state_of(data);
  s.related = text;
  s.related_given = true;
}

void syn_pin_tsense(void *data, int code) {
  SYNSTATE &s = state_of(data);
  if (s.pin) s.unate = code;
}

void syn_timing_type(void *data, int code) {
  SYNSTATE &s = state_of(data);
  s.timing_type = code;
  // Codes 11 to 14 are the non-sequential checks, and synopsys_timing_type_text gives 14 to
  // recovery and removal as well. Their tables are still read, but no arc is built.
  if (code >= 11 && code <= 14) s.skip = true;
}

void syn_table_type(void *data, int kind, const char *template_name) {
  SYNSTATE &s = state_of(data);
  // A kind of -1 makes syn_value_list and synopsys_timing_index ignore the table's contents.
  if (!s.pin) {
    s.table_kind = -1;
    return;
  }
  // A table type is accepted only if it has one of the four places. A second table of the same
  // kind in a group takes over the template name, and syn_value then replaces its values.
  const int table = table_of(kind);
  if (table >= 0) {
    s.templates[table] = template_name ? template_name : "";
    s.template_given[table] = template_name != nullptr;
    s.table_kind = kind;
  } else if (kind == -1 || (kind >= 5 && kind <= 12)) {
    s.table_kind = -1;
  }
}

void synopsys_timing_index(void *data, int n, const char *text) {
  SYNSTATE &s = state_of(data);
  if (!s.model || s.table_kind == -1) return;
  const int table = table_of(s.table_kind);
  const char *routine = "synopsys_timing_index";
  if (n != 1 && n != 2) {
    Ymessage_print2(YMSG_ERROR, routine, "Invalid var index:%d\n", n);
    return;
  }
  if (table < 0) {
    Ymessage_print2(YMSG_ERROR, routine, "Unknown table type\n");
    return;
  }
  // Replaces the list of an earlier index line for the same variable, where a template's index
  // values are added one by one.
  s.index[table][n - 1] = numbers_of(text);
  s.index_given[table][n - 1] = true;
}

// Adds one row to the list being built and returns the list's head, which the front end hands to
// syn_value at the table's end. A null return tells it that the table is being dropped.
SYNVALUEROW *syn_value_list(void *data, int first, const char *text) {
  SYNSTATE &s = state_of(data);
  if (s.table_kind == -1) return nullptr;
  // Every value, scaled, with four significant digits.
  const double factor = row_factor(s, s.table_kind);
  // Three digits after the point in scientific form give the four significant ones. With a delay
  // factor of 1e-9, the word "0.0123456" becomes "1.235e-11". Words are joined by single blanks,
  // and an empty text gives an empty row.
  std::string row;
  each_word(text, [&](std::string_view w) {
    char number[32];
    auto [end, error] = std::to_chars(number, number + sizeof number, number_of(w) * factor,
                                      std::chars_format::scientific, 3);
    if (!row.empty()) row += ' ';
    row.append(number, error == std::errc() ? end : number);
  });
  auto *node = YCALLOC(1, SYNVALUEROW);
  node->text = Ystrclone(row.c_str());
  if (first || !s.head) {
    // A list no table took over (an earlier values group) goes.
    syn_value_list_free(s.head);
    s.head = s.tail = node;
  } else {
    s.tail->next = node;
    s.tail = node;
  }
  return s.head;
}

// Takes over the finished list for its table. A list that is refused stays at the head, where the
// next values group or the end of the read frees it.
void syn_value(void *data, SYNVALUEROW *list) {
  SYNSTATE &s = state_of(data);
  const int table = table_of(s.table_kind);
  if (!s.pin || table < 0 || !list) return;
  // An earlier list of the same table is freed, unless it is the very list being stored.
  if (s.values[table] != list) free_values(s.values[table]);
  s.values[table] = list;
  if (s.head == list) s.head = s.tail = nullptr;
}

// Runs at the end of a timing group, when its lines have all been seen, because type, sense and
// related pin may come in any order relative to the tables. Nothing is freed here; the lists wait
// for the next reset_timing.
void syn_process_timing(void *data) {
  SYNSTATE &s = state_of(data);
  if (!s.pin || !s.model) return;
  if (!Ystructure_lu_table()) {
    Ymessage_print2(YMSG_ERROR, "synopsys_process_timing",
                    "No timing templates found while operating on model:%s pin:%s.\n", model_name(s), pin_name(s));
    return;
  }
  // Tested before the related pin, so that a skipped type does not report a missing one.
  if (s.skip) return;
  const char *routine = "syn_process_timing";
  if (!s.related_given) {
    Ymessage_print2(YMSG_ERROR, routine, "No related pin for model:%s pin %s\n", model_name(s), pin_name(s));
    return;
  }
  // The first piece of the text; blanks stay inside it.
  constexpr std::string_view kCuts = "\"\t\n);,";
  std::string_view text = s.related;
  size_t at = text.find_first_not_of(kCuts);
  if (at == std::string_view::npos) {
    Ymessage_print2(YMSG_ERROR, routine, "Invalid related pin %s model:%s\n", pin_name(s), model_name(s));
    return;
  }
  // For a text of "CK" in its double quotes the name starts at 1 and the cut is found at 3, giving
  // two characters. Without a closing cut the length exceeds the text and substr stops at its end.
  const std::string name(text.substr(at, text.find_first_of(kCuts, at) - at));
  YMPIN *related = find_pin(s, name.c_str());
  if (!related) {
    Ymessage_print2(YMSG_ERROR, routine, "Related pin:%s not found for pin:%s model:%s\n", name.c_str(), pin_name(s),
                    model_name(s));
    return;
  }
  YDELAY *arc = nullptr;
  switch (s.timing_type) {
    case SYN_THREE_STATE_DISABLE:
    case SYN_COMBINATIONAL:
    case SYN_RISING_EDGE:
    case SYN_FALLING_EDGE: {
      // The database keeps an arc's tables by the edge of its input: for a
      // negative arc the output's rise (cell_rise) follows an input fall.
      const bool inverting = s.unate == SYN_NEGATIVE_UNATE;
      // Rise and fall swap kinds for a negative arc: cell_rise goes in as kind 2 and
      // rise_transition as kind 4. The table number still names the list the data is read from;
      // only its place in the database changes.
      build_table(s, related, RISE, inverting ? 2 : 1, arc);
      if (s.template_given[RISE_TRANSITION]) build_table(s, related, RISE_TRANSITION, inverting ? 4 : 3, arc);
      build_table(s, related, FALL, inverting ? 1 : 2, arc);
      if (s.template_given[FALL_TRANSITION]) build_table(s, related, FALL_TRANSITION, inverting ? 3 : 4, arc);
      break;
    }
    case SYN_HOLD_FALLING:
    case SYN_HOLD_RISING:
    case SYN_SETUP_FALLING:
    case SYN_SETUP_RISING: {
      // Check kinds of the rise and the fall table by timing type.
      static const int kKinds[4][2] = {{6, 8}, {5, 7}, {10, 12}, {9, 11}};
      // The row index relies on the four check types having consecutive codes from
      // SYN_HOLD_FALLING in the order of the cases above. Hold rising is row 1, so its rise table
      // is kind 5 and its fall table kind 7.
      const int *kinds = kKinds[s.timing_type - SYN_HOLD_FALLING];
      if (s.template_given[RISE]) build_table(s, related, RISE, kinds[0], arc);
      if (s.template_given[FALL]) build_table(s, related, FALL, kinds[1], arc);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- the read

void syn_value_list_free(SYNVALUEROW *list) {
  while (list) {
    // The next pointer is read before the row that holds it is freed.
    SYNVALUEROW *next = list->next;
    Ymalloc_free(list->text);
    Ymalloc_free(list);
    list = next;
  }
}

// Resets the callback record, so slots not set below stay null, and enters the default actions.
// The data pointer given is shared by the slots from SYN_SLOT_TIME_UNIT on and must stay valid for
// the whole read.
SYNCALLBACKS *synopsys_defaults(void *user_data) {
  SYNCALLBACKS *r = synopsys_callback_funcs(1);
  r->time_unit = synopsys_time_scale;
  r->cap_unit = synopsys_cap_units;
  r->lu_template = syn_lu_init;
  r->lu_variable = syn_lu_variable;
  r->lu_index = synopsys_lu_index;
  r->cell = syn_init_model;
  r->cell_string = syn_cell_string_attr;
  r->cell_float = syn_cell_number_attr;
  r->cell_integer = syn_cell_number_attr;
  r->pin = syn_pin;
  r->function = syn_pin_function;
  r->capacitance = syn_pin_cap;
  r->direction = syn_pin_direction;
  r->related_pin = syn_related_pin;
  r->timing_sense = syn_pin_tsense;
  r->pin_end = syn_pin_end;
  r->timing = syn_timing_init;
  r->timing_index = synopsys_timing_index;
  r->timing_type = syn_timing_type;
  r->timing_end = syn_process_timing;
  r->table = syn_table_type;
  r->table_end = syn_value;
  r->values = syn_value_list;
  if (user_data)
    for (int slot = SYN_SLOT_TIME_UNIT; slot < SYN_SLOTS; ++slot) r->data[slot] = user_data;
  return r;
}

// Reads one library with the default actions and returns the result of read_synopsys. The state
// lives on this stack frame; read_synopsys frees the record that points to it before it returns.
int synopsys_parse(const char *path) {
  SYNSTATE s;
  s.saved_delay = Yscale_delayG;
  s.saved_cap = Yscale_capG;
  s.saved_precision = Yscale_precisionG;
  // The global scales stand at 1.0 while the file is read and are put back whether the read
  // succeeds or fails.
  Yscale_delayG = Yscale_capG = Yscale_precisionG = 1.0;
  synopsys_defaults(&s);
  const int result = read_synopsys(path);
  Yscale_delayG = s.saved_delay;
  Yscale_capG = s.saved_cap;
  Yscale_precisionG = s.saved_precision;
  reset_timing(s);
  // Frees a list that no table took over, such as one left when the parse stopped inside a table.
  syn_value_list_free(s.head);
  return result;
}
