// The library writer's delay arcs, delay tables and lookup-table templates.
// Every stored number was multiplied by a unit factor when it was read; it
// is divided by the same factor here, so that a written library reads back
// to the same values.
#include <cstring>
#include <vector>

#include "rules.h"
#include "yhash.h"
#include "ynetlist.h"

namespace {

// A keyword as written (context-free or not).
using K = YNETLIST_KEYWORD;

// The factor the builders multiply scalar delays and their resistances by.
double delay_factor() { return Ystructure_value_scale(YTABLE_RISETIME); }
double resistance_factor() { return Yscale_norm_resG != 0 ? Yscale_resG / Yscale_norm_resG : 1.0; }

void write_numbers(FILE *stream, const float *values, int count, double scale) {
  char number[64];
  for (int i = 1; i <= count; i++)
    fprintf(stream, "%s%s", i > 1 ? " " : "", Ynetlist_table_number(number, values[i] / scale));
}

bool same_index(const float *a, int na, const float *b, int nb) {
  if (na != nb) return false;
  if (a == b) return true;
  for (int i = 1; i <= na; i++)
    if (a[i] != b[i]) return false;
  return true;
}

// A table without values cannot be read back: it is left out.
void write_table(FILE *stream, const YDELAYTABLE *t, int kind) {
  if (!t || !t->templ || !t->matrix) return;
  const YLUTEMPLATE *tp = t->templ;
  fprintf(stream, "   %s %s =\n", K(Ynetlist_write_table_type(kind)).text, tp->name);
  const float *index[2] = {t->index1, t->index2};
  const int count[2] = {t->count1, t->count2};
  const float *own[2] = {tp->index1, tp->index2};
  const int own_count[2] = {tp->count1, tp->count2};
  const int var[2] = {tp->var1, tp->var2};
  const char *word[2] = {"INDEX_1", "INDEX_2"};
  for (int i = 0; i < 2; i++) {
    if (!index[i] || count[i] < 1 || same_index(index[i], count[i], own[i], own_count[i])) continue;
    fprintf(stream, "    %s (", K(word[i]).text);
    write_numbers(stream, index[i], count[i], Ystructure_index_scale(var[i]));
    fputs(")\n", stream);
  }
  const YDELAYMATRIX *m = t->matrix;
  double scale = Ystructure_value_scale(kind);
  if (m->rows == 1) {
    fprintf(stream, "    %s (", K("VALUES").text);
    write_numbers(stream, m->v[1], m->cols, scale);
    fputs(")\n", stream);
    return;
  }
  fprintf(stream, "    %s (\n", K("VALUES").text);
  for (int r = 1; r <= m->rows; r++) {
    fputs("     (", stream);
    write_numbers(stream, m->v[r], m->cols, scale);
    fputs(")\n", stream);
  }
  fputs("    )\n", stream);
}

void write_time(FILE *stream, int kind, double value) {
  fprintf(stream, " %s = %4.4e\n", K(Ynetlist_write_table_type(kind)).text, value / delay_factor());
}

// The rise (edge 0) or fall (edge 1) part of an arc: its delay table in
// slot 1 + edge with the transition table in slot 3 + edge, a hold or
// recovery time of that slot, or the scalar form.
void write_edge(FILE *stream, const YDELAY *arc, int edge, const int *kind, bool scalar) {
  const int slot = 1 + edge;
  const int delay = edge ? YTABLE_FALLTIME : YTABLE_RISETIME;
  const int transition = edge ? YTABLE_FALL_TRANSITION : YTABLE_RISE_TRANSITION;
  const YDELAYTABLE *table = arc->table[edge], *transitions = arc->table[edge + 2];
  const double time = edge ? arc->fall : arc->rise, variance = edge ? arc->fallvar : arc->risevar;
  if (kind[slot] == delay && (table || (kind[slot + 2] == transition && transitions))) {
    fputs("\n", stream);
    write_table(stream, table, delay);
    if (kind[slot + 2] == transition) write_table(stream, transitions, transition);
  } else if (kind[slot] == 5 + 2 * edge || kind[slot] == 6 + 2 * edge) {
    if (table)
      write_table(stream, table, kind[slot]);
    else
      write_time(stream, kind[slot], time);
  } else if (scalar) {
    if (time >= 0) {
      fprintf(stream, "%s%s = %4.4e", edge ? "\t\t" : " ", K(edge ? "FALLTIME" : "RISETIME").text, time / delay_factor());
      if (variance >= 0) fprintf(stream, " %s = %4.4e", K("RESISTANCE").text, variance / resistance_factor());
    }
    fputs("\n", stream);
  }
}

// A setup or hold time keeps its value in the rise, fall or variance field
// of its slot, so the scalar rise and fall forms (which read those fields)
// are written only for arcs without such times: otherwise they would repeat
// a setup or hold value as a delay, in a form the reader rejects.
void write_arc(FILE *stream, const YMPIN *pin, const YDELAY *arc) {
  static const char *const unate[] = {"", " POS", " NEG", " NOT", " UKN"};
  int kind[5] = {0};
  bool checks = false, tables = false;
  for (int slot = 1; slot <= 4; slot++) {
    kind[slot] = Ystructure_delay_slot_kind(arc, slot);
    checks |= kind[slot] >= 5;
    tables |= arc->table[slot - 1] != nullptr;
  }
  bool scalar = !checks && !tables;
  if (scalar && arc->rise < 0 && arc->fall < 0) return;  // nothing the reader could take
  fprintf(stream, "  %s %s %s", K("DELAY").text, pin->name, arc->to->name);
  if (arc->unate >= 1 && arc->unate <= 4) fputs(unate[arc->unate], stream);

  write_edge(stream, arc, 0, kind, scalar);
  write_edge(stream, arc, 1, kind, scalar);
  // Setup times: slots 3 and 4.
  if (kind[3] == 9 || kind[3] == 10) {
    if (arc->table[2])
      write_table(stream, arc->table[2], kind[3]);
    else if (arc->risevar >= 0)
      write_time(stream, kind[3], arc->risevar);
  }
  if (kind[4] == 11 || kind[4] == 12) {
    if (arc->table[3])
      write_table(stream, arc->table[3], kind[4]);
    else if (arc->fallvar >= 0)
      write_time(stream, kind[4], arc->fallvar);
  }
}

}  // namespace

const char *Ynetlist_write_variable(int kind) {
  const char *name = Ystructure_lu_variable_name(kind);
  return name ? name : "unknown_variable";
}

const char *Ynetlist_write_table_type(int kind) {
  switch (kind) {
    case 1:
    case 14: return "RISETIME";
    case 2:
    case 13: return "FALLTIME";
    case 3: return "RISE_TRANSITION";
    case 4: return "FALL_TRANSITION";
    case 5: return "HOLD POSEDGE RISETIME";
    case 6: return "HOLD NEGEDGE RISETIME";
    case 7: return "HOLD POSEDGE FALLTIME";
    case 8: return "HOLD NEGEDGE FALLTIME";
    case 9: return "SETUP POSEDGE RISETIME";
    case 10: return "SETUP NEGEDGE RISETIME";
    case 11: return "SETUP POSEDGE FALLTIME";
    case 12: return "SETUP NEGEDGE FALLTIME";
  }
  return "UNKNOWN";
}

int Ynetlist_compare_lu_by_name(const void *a, const void *b) {
  return strcmp(static_cast<const YLUTEMPLATE *>(a)->name, static_cast<const YLUTEMPLATE *>(b)->name);
}

void Ynetlist_write_lu_template(FILE *stream, YLUTEMPLATE *t) {
  if (!t) return;
  fprintf(stream, " %s %s\n", K("TEMPLATE").text, t->name);
  fprintf(stream, "  %s", K("VARIABLES").text);
  if (t->var1) fprintf(stream, " %s", Ynetlist_write_variable(t->var1));
  if (t->var2) fprintf(stream, " %s", Ynetlist_write_variable(t->var2));
  fputs("\n", stream);
  fprintf(stream, "  %s (", K("INDEX_1").text);
  write_numbers(stream, t->index1, t->count1, Ystructure_index_scale(t->var1));
  fputs(")\n", stream);
  if (t->count2 > 0) {
    fprintf(stream, "  %s (", K("INDEX_2").text);
    write_numbers(stream, t->index2, t->count2, Ystructure_index_scale(t->var2));
    fputs(")\n", stream);
  }
  fprintf(stream, " %s\n\n", K("ENDTEMPLATE").text);
}

YHASH *Ynetlist_used_lu_templates(YMODEL *model, YHASH *hash) {
  if (!hash) hash = Yhash_init(16);
  if (!model) return hash;
  YMODEL *first = Ynetlist_version(model, 0);
  for (int v = 0; v < first->numversions; v++)
    for (YMPIN *pin = Ynetlist_version(first, v)->pins; pin; pin = pin->next)
      for (YDELAY *arc = pin->delays; arc; arc = arc->next)
        for (YDELAYTABLE *t : arc->table)
          if (t && t->templ && !Yhash_find(hash, t->templ->name)) Yhash_insert(hash, t->templ->name, t->templ);
  return hash;
}

void Ynetlist_write_delays(FILE *stream, YMPIN *pin, int select) {
  std::vector<const YDELAY *> arcs;
  for (const YDELAY *arc = pin ? pin->delays : nullptr; arc; arc = arc->next) {
    if (!arc->to || (arc->to->flags & YMPIN_PLACEHOLDER)) continue;
    if ((select & YNETLIST_LIB_NO_FEED_PINS) && (arc->to->type & 0xf) == YPIN_FEED) continue;
    arcs.push_back(arc);
  }
  for (auto it = arcs.rbegin(); it != arcs.rend(); ++it) write_arc(stream, pin, *it);
}
