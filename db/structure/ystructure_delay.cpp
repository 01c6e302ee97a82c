// Delay arcs between the pins of a version, lookup-table templates and the
// tables of an arc, with the unit factors of the technology.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "rules.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"
#include "ystructure_state.h"

namespace {

// Builds the delay arcs that hang on a version's pins, and the lookup tables of those arcs.
// Ystructure_delay_init finds or makes an arc and leaves it in S.delay; the setters and table
// calls act on that arc until Ystructure_delay_end fills in a missing rise or fall time. Templates
// come first, because Ystructure_lu_init creates the context luG that the table calls need. Within
// a table, index values must precede the value lists, since the first list fixes the matrix size.
// Numbers are scaled as they are stored. Tables may borrow a template's index vectors, so
// templates have to outlive the tables.
YSTRUCTURE_STATE &S = Ystructure_stateG;

// The lookup context, created by the first template.
struct LUCONTEXT {
  // Holds the latest template of a name; an earlier one moves to the replaced list.
  YHASH *templates;
  // Templates a later definition of their name replaced: tables made
  // before it still point to them.
  YLUTEMPLATE **replaced;  // 1-based
  int replaced_count;
  // Ystructure_table_add appends to this template while mode is YTABLE_TEMPLATE.
  YLUTEMPLATE *templ;
  // The table kind being read, or YTABLE_TEMPLATE. It decides where Ystructure_table_add puts an
  // index value and which factor Ystructure_table_value applies.
  int mode;
  // Owned by the arc's table slot, not by the context. Null when the template name was unknown or
  // there was no current arc.
  YDELAYTABLE *table;
  // Index vector being filled, 1 or 2. It starts at 0, which Ystructure_table_add rejects.
  int selector;
  // The 1-based matrix position of the value stored last; col is 0 between the start of a row and
  // its first value.
  int row;
  int col;
};
LUCONTEXT *luG = nullptr;

// One numbering for reader and writer, so that every written variable reads back.
const char *const variable_names[] = {
    nullptr,
    "INPUT_NET_TRANSITION",
    "TOTAL_OUTPUT_NET_CAPACITANCE",
    "OUTPUT_NET_LENGTH",
    "OUTPUT_NET_WIRE_CAP",
    "OUTPUT_NET_PIN_CAP",
    "CONSTRAINED_PIN_TRANSITION",
    "RELATED_PIN_TRANSITION",
    "RELATED_OUT_TOTAL_OUTPUT_NET_CAPACITANCE",
    "RELATED_OUT_OUTPUT_NET_LENGTH",
    "RELATED_OUT_OUTPUT_NET_WIRE_CAP",
    "RELATED_OUT_OUTPUT_NET_PIN_CAP",
    "EQUAL_OR_OPPOSITE_OUTPUT_NET_CAP",
};
// Must equal the last index of variable_names: the name search reads up to and including this
// entry.
constexpr int NUM_VARIABLES = 12;

double delay_factor() { return Yscale_delayG / Yscale_norm_resG / Yscale_norm_capG; }
double transition_factor() { return Yscale_delayG / Yscale_norm_resG / Yscale_capG; }
double cap_factor() { return Yscale_capG / Yscale_norm_capG; }
double res_factor() { return Yscale_resG / Yscale_norm_resG; }

const char *model_name() { return S.version && S.version->name ? S.version->name : ""; }

// The tree compares whole records, so the name is wrapped in a temporary pin whose other fields
// are zero.
YMPIN *find_pin(const char *name) {
  if (!S.version || !S.version->pintree || !name) return nullptr;
  YMPIN key{};
  key.name = const_cast<char *>(name);
  return static_cast<YMPIN *>(Yrbtree_search(S.version->pintree, &key));
}

// Table slot (1..4) of a table kind 1..12.
int slot_of(int kind) { return kind <= 4 ? kind : (kind - 5) / 2 + 1; }

// Two slots share a byte: the odd slot sits in the low four bits, the even one in the high four,
// and the neighbour's bits are kept. Storing kind 7 in slot 2 turns kind12 from 0x21 into 0x71.
void set_slot_kind(YDELAY *arc, int slot, int kind) {
  unsigned char &byte = slot <= 2 ? arc->kind12 : arc->kind34;
  if (slot % 2)
    byte = (unsigned char)((byte & 0xf0) | (kind & 0xf));
  else
    byte = (unsigned char)((byte & 0x0f) | ((kind & 0xf) << 4));
}

// Vectors are 1-based, so the raised count is both the new upper bound and the index of the new
// value. The vector may move when it grows, hence the pointer to the caller's field.
void append_value(float **vector, int *count, float value) {
  ++*count;
  *vector = YVECTOR_GROW(*vector, 1, *count, float);
  (*vector)[*count] = value;
}

// Reads the table's template to tell borrowed index vectors from its own, so it has to run before
// that template is freed.
void free_table(YDELAYTABLE *t) {
  if (!t) return;
  if (YDELAYMATRIX *m = t->matrix) {
    for (int r = 1; r <= m->rows; r++) YVECTOR_FREE(m->v[r], 1);
    YVECTOR_FREE(m->v, 1);
    Ymalloc_free(m);
  }
  // An index equal to the template's pointer was taken over in Ystructure_table_valuelist_init and
  // belongs to the template; freeing it here would leave the template with a dead vector.
  if (t->index1 && (!t->templ || t->index1 != t->templ->index1)) YVECTOR_FREE(t->index1, 1);
  if (t->index2 && (!t->templ || t->index2 != t->templ->index2)) YVECTOR_FREE(t->index2, 1);
  Ymalloc_free(t);
}

// The table messages that name the model, the arc's to-pin and the template.
void mismatch(const char *routine, const char *what) {
  // Reads S.delay and the table's template without a test; callers have checked both through
  // table_records and their own S.delay test.
  Ymessage_print2(YMSG_ERROR, routine,
                  "Table for model:%s pin:%s does not match template:%s.  %s\n", model_name(),
                  S.delay->to && S.delay->to->name ? S.delay->to->name : "",
                  luG->table->templ->name ? luG->table->templ->name : "", what);
  Ystructure_probable_line();
}

// The records every value-list builder needs; false after reporting.
bool table_records(const char *routine, bool need_matrix) {
  if (!luG) {
    Ymessage_print(YMSG_ERROR, routine, "Missing table initialization.\n");
    return false;
  }
  if (!luG->table) {
    Ymessage_print(YMSG_ERROR, routine, "Missing delay table record.\n");
    return false;
  }
  if (!luG->table->templ) {
    Ymessage_print(YMSG_ERROR, routine, "Could not find delay template.\n");
    return false;
  }
  // The first value list is what creates the matrix, so Ystructure_table_valuelist_init does not
  // ask for one.
  if (need_matrix && !luG->table->matrix) {
    Ymessage_print(YMSG_ERROR, routine, "Could not find delay matrix.\n");
    return false;
  }
  return true;
}

}  // namespace

// ---- Arcs ----

int Ystructure_delay_unate_type(const char *word) {
  // Zero stands for a null or unknown word, and Ystructure_delay_init refuses that code.
  if (!word) return 0;
  if (Ystricmp(word, "POS") == 0) return 1;
  if (Ystricmp(word, "NEG") == 0) return 2;
  if (Ystricmp(word, "NOT") == 0) return 3;
  if (Ystricmp(word, "UKN") == 0) return 4;
  return 0;
}

int Ystructure_delay_slot_kind(const YDELAY *arc, int slot) {
  if (!arc || slot < 1 || slot > 4) return 0;
  unsigned char byte = slot <= 2 ? arc->kind12 : arc->kind34;
  return slot % 2 ? byte & 0xf : byte >> 4;
}

// Arcs are kept on the from-pin and point to the to-pin. S.delay is cleared at the start, so after
// a failure the setters that follow do nothing instead of changing the previous arc.
YDELAY *Ystructure_delay_init(const char *pin1, const char *pin2, int code) {
  S.delay = nullptr;
  if (Ystructure_retain_delay() || !S.version) return nullptr;
  YMPIN *from = find_pin(pin1);
  YMPIN *to = find_pin(pin2);
  const char *routine = "Ystructure_delay_init";
  if (!from) {
    Ymessage_print2(YMSG_ERROR, routine, "Could not find pin1:%s for delay record on line:%d\n",
                    pin1 ? pin1 : "", Ystructure_line());
    Ystructure_abortG = 1;
    return nullptr;
  }
  if (!to) {
    Ymessage_print2(YMSG_ERROR, routine, "Could not find pin2:%s for delay record on line:%d\n",
                    pin2 ? pin2 : "", Ystructure_line());
    Ystructure_abortG = 1;
    return nullptr;
  }
  if (code == 0) {
    Ymessage_print2(YMSG_ERROR, routine, "Unknown unateness specified:%s for model:%s on line:%d\n",
                    "", model_name(), Ystructure_line());
    Ystructure_abortG = 1;
    return nullptr;
  }
  // The same pins with the same unateness give back the existing arc, so a repeated definition
  // updates it. Another unateness between the same pins gets an arc of its own.
  for (YDELAY *arc = from->delays; arc; arc = arc->next)
    if (arc->to == to && arc->unate == code) return S.delay = arc;
  YDELAY *arc = static_cast<YDELAY *>(Ymalloc_calloc(1, Ystructure_delay_size()));
  arc->to = to;
  arc->unate = (short)code;
  // Slots 1 to 4 start with kinds 1 to 4: 0x21 holds 1 in its low half and 2 in its high half,
  // 0x43 holds 3 and 4.
  arc->kind12 = 0x21;
  arc->kind34 = 0x43;
  // Marks the values as not given; Ystructure_delay_end looks for this -1 in the two times.
  arc->rise = arc->fall = arc->risevar = arc->fallvar = -1.0f;
  arc->next = from->delays;
  from->delays = arc;
  return S.delay = arc;
}

void Ystructure_free_delays(YMPIN *pin) {
  YDELAY *arc = pin->delays;
  while (arc) {
    YDELAY *next = arc->next;
    for (YDELAYTABLE *t : arc->table) free_table(t);
    // Keeps the setters from writing into a released arc.
    if (S.delay == arc) S.delay = nullptr;
    Ymalloc_free(arc);
    arc = next;
  }
  pin->delays = nullptr;
}

void Ystructure_delay_unate(const char *word) {
  int code = Ystructure_delay_unate_type(word);
  if (!code) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_delay_unate",
                    "Unknown unateness specified:%s for model:%s\n", word ? word : "",
                    model_name());
    Ystructure_abortG = 1;
    return;
  }
  _Ystructure_delay_unate(code);
}

void _Ystructure_delay_unate(int code) {
  if (S.delay) S.delay->unate = (short)code;
}

void Ystructure_delay_risetime(double v) {
  if (S.delay) S.delay->rise = (float)(v * delay_factor());
}
void Ystructure_delay_falltime(double v) {
  if (S.delay) S.delay->fall = (float)(v * delay_factor());
}
// Scaled as a resistance here, while Ystructure_delay_time stores a delay in the same field and
// records that in the slot's kind.
void Ystructure_delay_risevar(double v) {
  if (S.delay) S.delay->risevar = (float)(v * res_factor());
}
void Ystructure_delay_fallvar(double v) {
  if (S.delay) S.delay->fallvar = (float)(v * res_factor());
}

// Takes the scalar kinds 5 to 12, two to a slot. Kind 9 gives slot (9 - 5) / 2 + 1 = 3, so the
// value goes to risevar, scaled as a delay, and slot 3 is marked with kind 9.
void Ystructure_delay_time(double v, int kind) {
  if (!S.delay) return;
  if (kind < 5 || kind > 12) {
    Ymessage_print(YMSG_ERROR, "structure_delay_time", "Unexpected time type.\n");
    return;
  }
  float value = (float)(v * delay_factor());
  float *fields[] = {&S.delay->rise, &S.delay->fall, &S.delay->risevar, &S.delay->fallvar};
  int slot = slot_of(kind);
  *fields[slot - 1] = value;
  set_slot_kind(S.delay, slot, kind);
}

void Ystructure_delay_end() {
  YDELAY *arc = S.delay;
  if (!arc) return;
  if (Ystructure_delay_slot_kind(arc, 1) == YTABLE_RISETIME && arc->rise < 0) {
    if (std::fabs(arc->rise + 1) <= 0.00001) {
      arc->rise = arc->fall;
    } else {
      Ymessage_print2(YMSG_WARNING, "Ystructure_delay_end", "Negative rise time for model:%s\n",
                      model_name());
      Ystructure_probable_line();
    }
  }
  // Runs after the rise test, so a negative fall that was just copied into rise is still reported
  // here.
  if (Ystructure_delay_slot_kind(arc, 2) == YTABLE_FALLTIME && arc->fall < 0) {
    if (std::fabs(arc->fall + 1) <= 0.00001) {
      arc->fall = arc->rise;
    } else {
      Ymessage_print2(YMSG_WARNING, "Ystructure_delay_end", "Negative fall time for model:%s\n",
                      model_name());
      Ystructure_probable_line();
    }
  }
}

// ---- Templates ----

const char *Ystructure_lu_variable_name(int kind) {
  return kind >= 1 && kind <= NUM_VARIABLES ? variable_names[kind] : nullptr;
}

int Ystructure_lu_variable_kind(const char *word) {
  for (int kind = 1; word && kind <= NUM_VARIABLES; kind++)
    if (Ystricmp(word, variable_names[kind]) == 0) return kind;
  return 0;
}

// The factor depends on the template variable an index stands for: transitions for 1, 6 and 7,
// capacitances for 2, 4 and 5. Other kinds, such as the net length 3 or an unset 0, are stored as
// given.
double Ystructure_index_scale(int kind) {
  switch (kind) {
    case 1:
    case 6:
    case 7: return transition_factor();
    case 2:
    case 4:
    case 5: return cap_factor();
  }
  return 1.0;
}

// Here the kind is the table's, not a variable's: 3 and 4 hold transitions, 1, 2 and 5 to 14 hold
// delays.
double Ystructure_value_scale(int kind) {
  if (kind == 3 || kind == 4) return transition_factor();
  if (kind == 1 || kind == 2 || (kind >= 5 && kind <= 14)) return delay_factor();
  return 1.0;
}

// Makes the new template current, so the variables and index values that follow go to it until a
// table is started.
void Ystructure_lu_init(const char *name) {
  if (!luG) {
    luG = YCALLOC(1, LUCONTEXT);
    luG->templates = Yhash_init(100);
  }
  luG->mode = YTABLE_TEMPLATE;
  luG->selector = 0;
  YLUTEMPLATE *t = YCALLOC(1, YLUTEMPLATE);
  t->name = Ystructure_strdup(name ? name : "");
  // A later definition of a name is the one found; tables keep the earlier one.
  if (auto *earlier = static_cast<YLUTEMPLATE *>(Yhash_find(luG->templates, t->name))) {
    luG->replaced = YVECTOR_GROW(luG->replaced, 1, ++luG->replaced_count, YLUTEMPLATE *);
    luG->replaced[luG->replaced_count] = earlier;
    Yhash_delete(luG->templates, t->name);
  }
  Yhash_insert(luG->templates, t->name, t);
  luG->templ = t;
}

void Ystructure_lu_variable(int which, const char *word) {
  int kind = Ystructure_lu_variable_kind(word);
  if (!kind) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_lu_variable", "Unknown template variable:%s\n",
                    word ? word : "");
    Ystructure_probable_line();
    return;
  }
  _Ystructure_lu_variable(which, kind);
}

// Set the variable before adding index values, because Ystructure_table_add picks the factor at
// the moment it appends. Any number other than 1 means the second variable.
void _Ystructure_lu_variable(int which, int kind) {
  if (!luG || !luG->templ) return;
  if (which == 1)
    luG->templ->var1 = kind;
  else
    luG->templ->var2 = kind;
}

YHASH *Ystructure_lu_table() { return luG ? luG->templates : nullptr; }

namespace {

void free_template(void *data) {
  auto *t = static_cast<YLUTEMPLATE *>(data);
  if (t->index1) YVECTOR_FREE(t->index1, 1);
  if (t->index2) YVECTOR_FREE(t->index2, 1);
  Ymalloc_free(t->name);
  Ymalloc_free(t);
}

}  // namespace

// Call it once the tables are gone, since free_table looks into the template. Replaced templates
// are no longer in the hash and need their own loop.
void Ystructure_free_templates() {
  if (!luG) return;
  // The hash's keys are its own copies, released with its entries.
  Yhash_free(luG->templates, free_template);
  for (int i = 1; i <= luG->replaced_count; i++) free_template(luG->replaced[i]);
  if (luG->replaced) YVECTOR_FREE(luG->replaced, 1);
  Ymalloc_free(luG);
  luG = nullptr;
}

// ---- Tables ----

void Ystructure_table_type(const char *template_name, int kind) {
  const char *routine = "Ystructure_table_type";
  if (!luG) {
    Ymessage_print(YMSG_ERROR, routine, "Missing table initialization. No templates found.\n");
    Ystructure_probable_line();
    return;
  }
  if (!luG->templates) {
    Ymessage_print(YMSG_ERROR, routine, "No template information found.\n");
    luG->templ = nullptr;
    return;
  }
  YLUTEMPLATE *t = template_name
                       ? static_cast<YLUTEMPLATE *>(Yhash_find(luG->templates, template_name))
                       : nullptr;
  if (!t) {
    Ymessage_print2(YMSG_ERROR, routine, "Could not find timing template:%s\n",
                    template_name ? template_name : "");
    // The values that follow belong to no table (not to the one before).
    luG->templ = nullptr;
    luG->mode = kind;
    luG->table = nullptr;
    return;
  }
  luG->templ = t;
  luG->mode = kind;
  // The old table may be freed a few lines below, so the context lets go of it first.
  luG->table = nullptr;
  if (kind >= 1 && kind <= 12) {
    if (!S.delay) return;
    int slot = slot_of(kind);
    YDELAYTABLE *table = YCALLOC(1, YDELAYTABLE);
    table->templ = t;
    free_table(S.delay->table[slot - 1]);
    S.delay->table[slot - 1] = table;
    // Kinds 1 to 4 leave the slot's mark alone; the higher kinds share a slot in pairs and need it
    // to be told apart.
    if (kind >= 5) set_slot_kind(S.delay, slot, kind);
    luG->table = table;
  } else if (kind != YTABLE_TEMPLATE) {
    Ymessage_print(YMSG_ERROR, routine, "Unknown table type.\n");
  }
}

void Ystructure_table_index(int selector) {
  if (luG) luG->selector = selector;
}

void Ystructure_table_add(double v) {
  const char *routine = "Ystructure_table_add";
  if (!luG) {
    Ymessage_print(YMSG_ERROR, routine, "Missing table initialization.  No templates found.\n");
    Ystructure_probable_line();
    return;
  }
  // While a table is read, the values become its own index vectors, but the template's variables
  // still choose the factors.
  if (luG->mode >= 1 && luG->mode <= 14) {
    if (!S.delay) {
      Ymessage_print(YMSG_ERROR, routine, "Delay information missing.\n");
      return;
    }
    YDELAYTABLE *t = luG->table;
    if (!t) {
      Ymessage_print(YMSG_ERROR, routine, "Delay table not allocated.\n");
      return;
    }
    if (luG->selector == 1)
      append_value(&t->index1, &t->count1, (float)(v * Ystructure_index_scale(t->templ->var1)));
    else if (luG->selector == 2)
      append_value(&t->index2, &t->count2, (float)(v * Ystructure_index_scale(t->templ->var2)));
    else
      Ymessage_print2(YMSG_ERROR, routine, "Invalid vindex:%d\n", luG->selector);
  } else if (luG->mode == YTABLE_TEMPLATE) {
    YLUTEMPLATE *t = luG->templ;
    if (!t) {
      Ymessage_print(YMSG_ERROR, routine, "Couldn't add to template.\n");
      return;
    }
    if (luG->selector == 1)
      append_value(&t->index1, &t->count1, (float)(v * Ystructure_index_scale(t->var1)));
    else if (luG->selector == 2)
      append_value(&t->index2, &t->count2, (float)(v * Ystructure_index_scale(t->var2)));
    else
      Ymessage_print2(YMSG_ERROR, routine, "Invalid vindex:%d\n", luG->selector);
  } else {
    Ymessage_print(YMSG_ERROR, routine, "Table type not implemented.\n");
  }
}

// Starts a row. The first call takes over the template's index vectors where the table has none
// and makes the matrix; later calls move to the next row, whose bound is tested when a value
// arrives.
void Ystructure_table_valuelist_init() {
  if (!S.delay || !table_records("Ystructure_table_valuelist_init", false)) return;
  YDELAYTABLE *t = luG->table;
  if (t->matrix) {
    luG->row++;
    luG->col = 0;
    return;
  }
  YLUTEMPLATE *tp = t->templ;
  if (!t->index1) {
    t->index1 = tp->index1;
    t->count1 = tp->count1;
  }
  if (!t->index2) {
    t->index2 = tp->index2;
    t->count2 = tp->count2;
  }
  int rows, cols;
  // With two indexes, index1 gives the rows and index2 the columns: 3 and 4 entries make a 3 by 4
  // matrix. With index1 alone its entries run along a single row, so 5 entries make 1 by 5. A
  // table index shorter than the template's does not shrink the matrix.
  if (tp->count2 > 0) {
    rows = std::max(t->count1, tp->count1);
    cols = std::max(t->count2, tp->count2);
  } else {
    rows = std::max(t->count2, 0);
    cols = std::max(t->count1, tp->count1);
  }
  if (rows < 1) rows = 1;
  YDELAYMATRIX *m = YCALLOC(1, YDELAYMATRIX);
  m->rows = rows;
  m->cols = cols;
  m->v = YVECTOR_MALLOC(1, rows, float *);
  // Cells start at zero and keep it if no value arrives. A row gets at least one cell even when
  // cols is 0.
  for (int r = 1; r <= rows; r++) m->v[r] = YVECTOR_CALLOC(1, std::max(cols, 1), float);
  t->matrix = m;
  luG->row = 1;
  luG->col = 0;
}

void Ystructure_table_value(double v) {
  const char *routine = "Ystructure_table_value";
  if (!S.delay || !table_records(routine, true)) return;
  YDELAYMATRIX *m = luG->table->matrix;
  if (luG->row > m->rows) {
    mismatch(routine, "Row exceeded.");
    return;
  }
  // The column counts on past the end, so a fourth value in a row of three is reported here, and
  // Ystructure_table_end sees 4 against 3 if that row is the last.
  if (++luG->col > m->cols) {
    mismatch(routine, "Column exceeded.");
    return;
  }
  m->v[luG->row][luG->col] = (float)(v * Ystructure_value_scale(luG->mode));
}

void Ystructure_table_end() {
  const char *routine = "Ystructure_table_end";
  if (!S.delay || !table_records(routine, true)) return;
  YDELAYMATRIX *m = luG->table->matrix;
  if (luG->row != m->rows)
    mismatch(routine, "Row mismatch.");
  else if (luG->col != m->cols)
    mismatch(routine, "Column mismatch.");
}
