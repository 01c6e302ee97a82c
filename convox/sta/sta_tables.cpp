// The library table queries of icsta: lookup evaluates every arc between two
// pins at given or computed slews and load; matrix answers the raw contents
// of one table of such an arc.
#include <algorithm>
#include <cstring>

#include "ictable.h"
#include "satime.h"
#include "sta_frame.h"
#include "structure.h"
#include "ymessage.h"
#include "ynetlist.h"
#include "yscale.h"
#include "ystring.h"
#include "zsa.h"

namespace {

using namespace sta;

// Answers two Tcl queries about the library tables on the arcs between an input and an output pin.
// Both commands resolve their pin words through pin_argument, then walk the delay list of the
// input's model pin and keep the arcs that end at the output's model pin. The nibbles of kind12
// and kind34 tell which kind of table an arc holds in its slots 0 to 3. lookup converts slews and
// load to engine units before the walk and turns results back as it builds records. matrix settles
// type, unateness, operation and positions first, then reads stored cells without interpolating.
int nibble(unsigned char byte, bool high) { return high ? byte >> 4 : byte & 0xf; }

// The new list has no owner until the caller appends it to a record, which takes the reference.
Tcl_Obj *positions(short i, short j) {
  Tcl_Obj *pair = Tcl_NewListObj(0, nullptr);
  Tcl_ListObjAppendElement(nullptr, pair, Tcl_NewIntObj(i));
  Tcl_ListObjAppendElement(nullptr, pair, Tcl_NewIntObj(j));
  return pair;
}

// The interpreter can be null here because the list is always one just created by the caller:
// unshared and a true list, so the append has no error to report.
void append_text(Tcl_Obj *list, const char *text) { Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(text, -1)); }
void append_number(Tcl_Obj *list, double v) { Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(v)); }

// {{rise|fall [u]} d text {i j} slewin s cap q slewout t {i j}}
Tcl_Obj *delay_record(const char *edge, int unate, const YDELAYTABLE *delay, const YDELAYTABLE *transition,
                      double load, double slew) {
  Tcl_Obj *head = Tcl_NewListObj(0, nullptr);
  append_text(head, edge);
  // Codes 2 and 3 both read as "neg". Any code outside 1 to 4 adds nothing, so the head is then a
  // list of the edge alone and a script must not count on a second element.
  if (unate == 1) append_text(head, "pos");
  else if (unate == 2 || unate == 3) append_text(head, "neg");
  else if (unate == 4) append_text(head, "ukn");
  Tcl_Obj *r = Tcl_NewListObj(0, nullptr);
  Tcl_ListObjAppendElement(nullptr, r, head);
  short i = 0, j = 0;
  // The evaluation hands back the table positions it used through i and j, so it must come before
  // the pair is appended.
  append_time(r, ICtable_calc_delay(delay, load, slew, &i, &j));
  Tcl_ListObjAppendElement(nullptr, r, positions(i, j));
  append_text(r, "slewin");
  append_number(r, slew_out(slew));
  append_text(r, "cap");
  // Undoes the scaling of the load, so the script reads the capacitance in its own unit.
  append_number(r, load / cap_unit());
  append_text(r, "slewout");
  // The transition table may have other axes than the delay table, so its positions start again
  // from zero and are reported as a second pair.
  i = j = 0;
  append_number(r, slew_out(ICtable_calc_delay(transition, load, slew, &i, &j)));
  Tcl_ListObjAppendElement(nullptr, r, positions(i, j));
  return r;
}

// {name d text {i j} slew1 s1 slew2 s2}
Tcl_Obj *check_record(const char *name, const YDELAYTABLE *table, double s1, double s2) {
  Tcl_Obj *r = Tcl_NewListObj(0, nullptr);
  append_text(r, name);
  short i = 0, j = 0;
  // A check table has no load axis: the second slew goes in the place where delay_record passes
  // the load, and the first slew where it passes the input slew. Swapping them would read the
  // table across its axes.
  append_time(r, ICtable_calc_delay(table, s2, s1, &i, &j));
  Tcl_ListObjAppendElement(nullptr, r, positions(i, j));
  append_text(r, "slew1");
  append_number(r, slew_out(s1));
  append_text(r, "slew2");
  append_number(r, slew_out(s2));
  return r;
}

// The table types of matrix: a name to its code 1..12, or 0.
int table_type(const char *w) {
  if (!strcmp(w, "rise")) return 1;
  // Six characters are enough, so "rise_transition" gives 3, while "rise" has to match in full
  // above.
  if (!strncmp(w, "rise_t", 6)) return 3;
  if (!strcmp(w, "fall")) return 2;
  if (!strncmp(w, "fall_t", 6)) return 4;
  static const char *const kChecks[] = {"hold_rise_posedge",  "hold_rise_negsedge",  "hold_fall_posedge",
                                        "hold_fall_negsedge", "setup_rise_posedge",  "setup_rise_negsedge",
                                        "setup_fall_posedge", "setup_fall_negsedge"};
  // Twelve characters are just enough to tell the two clock edges apart: "hold_rise_po" against
  // "hold_rise_ne", "setup_rise_p" against "setup_rise_n". The order of the list is the numbering:
  // "setup_fall_posedge" stands at k = 6 and gives 11. Moving an entry would break carries, which
  // relies on these codes.
  for (int k = 0; k < 8; ++k)
    if (!strncmp(w, kChecks[k], 12)) return 5 + k;
  return 0;
}

// Whether the arc carries a code of the type's family where the type's
// table is kept, and which slot holds that table.
bool carries(const YDELAY *arc, int type, int *slot) {
  // Each pair of types reads one nibble. For type 7 and kind12 = 0x75 the high nibble is 7, which
  // lies in 7 to 8, so the arc is taken with slot 2.
  int code = 0, low = 0, high = 0;
  switch (type) {
    case 1: case 2: code = nibble(arc->kind12, false), low = 1, high = 2; break;
    case 3: case 4: code = nibble(arc->kind34, false), low = 3, high = 4; break;
    case 5: case 6: code = nibble(arc->kind12, false), low = 5, high = 6; break;
    case 7: case 8: code = nibble(arc->kind12, true), low = 7, high = 8; break;
    case 9: case 10: code = nibble(arc->kind34, false), low = 9, high = 10; break;
    case 11: case 12: code = nibble(arc->kind34, true), low = 11, high = 12; break;
    default: return false;
  }
  // Slots count from 1 here, and the caller subtracts one to index the arc's tables. Hold types
  // share slots 1 and 2 with the delays, setup types slots 3 and 4 with the transitions; entry 0
  // is a filler.
  static const int kSlot[13] = {0, 1, 2, 3, 4, 1, 1, 2, 2, 3, 3, 4, 4};
  *slot = kSlot[type];
  // The slot is written even when the answer is false, so it has a meaning only after true.
  return code >= low && code <= high;
}

}  // namespace

namespace sta {

// Gives one flat list of records for all matching arcs: a rise and a fall record for a delay arc,
// and up to four records for a check arc. With no matching arc the result is an empty list, not an
// error.
int lookup(StaState *s, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 4) return fail(interp, "wrong number of arguments to the lookup command.\n");
  // The state is tested but not read further on.
  if (!s) return fail(interp, "you must call icsta init before calling the execute function.\n");
  YGPIN *in = pin_argument(interp, objv[2], {"Incorrect input pin format in lookup command.\n",
                                             "Incorrect input instance pin pair.\n"});
  if (!in) return TCL_ERROR;
  YGPIN *out = pin_argument(interp, objv[3], {"Incorrect output pin format in lookup command.\n",
                                              "Incorrect output instance pin pair.\n"});
  if (!out) return TCL_ERROR;
  double s1r = 1, s1f = 1, s2r = 1, s2f = 1, load = 0;
  // Values from the command line count only when both are present; otherwise slews and load come
  // from the design, with the load taken from the net at the output pin.
  if (objc < 6) {
    zsa_node_slew(zsa_timing_graph(), in, out, &s1r, &s1f, &s2r, &s2f);
    load = zsa_net_cap(out->net);
  } else {
    double slew = 0, second = 0;
    // Tcl leaves its own message in the interpreter when the word is not a number, so nothing is
    // added here.
    if (Tcl_GetDoubleFromObj(interp, objv[4], &slew) != TCL_OK) return TCL_ERROR;
    if (Tcl_GetDoubleFromObj(interp, objv[5], &second) != TCL_OK) return TCL_ERROR;
    // One number serves both edges, so the swap for negative arcs below changes nothing in this
    // case.
    s1r = s1f = slew_in(slew);
    // The second number has two readings: the second slew of a check arc, and the load of a delay
    // arc two lines below. An arc uses the one that fits its kind.
    s2r = s2f = slew_in(second);
    load = second * Yscale_capG;
  }
  Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
  // A pin without a model pin has no arcs and leads to the empty result.
  for (YDELAY *arc = in->mpin ? in->mpin->delays : nullptr; arc; arc = arc->next) {
    if (arc->to != out->mpin) continue;
    // The low nibble describes the rise side and the high nibble the fall side. With kind12 = 0x75
    // the arc yields hold_rise_posedge from table 0 and hold_fall_posedge from table 1.
    const int first_low = nibble(arc->kind12, false), first_high = nibble(arc->kind12, true);
    const int second_low = nibble(arc->kind34, false), second_high = nibble(arc->kind34, true);
    if (first_low == 1 || first_low == 2) {
      double rise_in = s1r, fall_in = s1f;
      // On a negative arc the output rises when the input falls, so the rise record needs the
      // input's fall slew. With s1r = 0.1 and s1f = 0.3 the rise record is evaluated at 0.3.
      if (arc->unate == 2 || arc->unate == 3) std::swap(rise_in, fall_in);
      // Either input edge may cause the output edge here, so the larger slew stands for both.
      if (arc->unate == 4) rise_in = fall_in = std::max(s1r, s1f);
      // A record names the output's edge; a negative arc keeps the output's
      // rise in the slots of its input's fall.
      const int r = arc->unate == 2 || arc->unate == 3 ? 1 : 0, f = 1 - r;
      // The transition table lies two slots after its delay table, so r = 1 pairs tables 1 and 3.
      Tcl_ListObjAppendElement(nullptr, result,
                               delay_record("rise", arc->unate, arc->table[r], arc->table[r + 2], load, rise_in));
      Tcl_ListObjAppendElement(nullptr, result,
                               delay_record("fall", arc->unate, arc->table[f], arc->table[f + 2], load, fall_in));
    }
    // The checks are separate tests, not alternatives, because one arc may hold hold and setup
    // tables for both edges at once.
    if (first_low >= 5 && first_low <= 8)
      Tcl_ListObjAppendElement(nullptr, result,
                               check_record(first_low == 5 ? "hold_rise_posedge" : "hold_rise_negedge", arc->table[0],
                                            s1r, s2r));
    if (first_high >= 5 && first_high <= 8)
      Tcl_ListObjAppendElement(nullptr, result,
                               check_record(first_high == 7 ? "hold_fall_posedge" : "hold_fall_negedge", arc->table[1],
                                            s1f, s2f));
    if (second_low >= 9 && second_low <= 12)
      Tcl_ListObjAppendElement(nullptr, result,
                               check_record(second_low == 9 ? "setup_rise_posedge" : "setup_rise_negedge",
                                            arc->table[2], s1r, s2r));
    if (second_high >= 9 && second_high <= 12)
      Tcl_ListObjAppendElement(nullptr, result,
                               check_record(second_high == 11 ? "setup_fall_posedge" : "setup_fall_negedge",
                                            arc->table[3], s1f, s2f));
  }
  Tcl_SetObjResult(interp, result);
  return TCL_OK;
}

// Words from objv[4] on are {type [unateness]}, the operation and its positions. Every word the
// operation needs is parsed before the walk, so a malformed one is reported even if no arc
// matches.
int matrix(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 6) return fail(interp, "wrong number of arguments to the matrix command.\n");
  YGPIN *in = pin_argument(interp, objv[2], {"Incorrect input pin format in lookup command.\n",
                                             "Incorrect input instance pin pair.\n"});
  if (!in) return TCL_ERROR;
  YGPIN *out = pin_argument(interp, objv[3], {"Incorrect output pin format in matrix command.\n",
                                              "Incorrect output instance pin pair.\n"});
  if (!out) return TCL_ERROR;
  int count = 0;
  Tcl_Obj **words = nullptr;
  // With a null interpreter Tcl writes no message of its own, which leaves the text to fail.
  if (Tcl_ListObjGetElements(nullptr, objv[4], &count, &words) != TCL_OK || count < 1)
    return fail(interp, "Incorrect type format in matrix command.\n");
  const char *type_word = Tcl_GetString(words[0]);
  const int type = table_type(type_word);
  if (!type) return fail_word(interp, "Unknown table type:%s\n", type_word);
  int unate = 0;
  // Zero means no filter on unateness, which is why an unknown word, also answered by zero, has to
  // be refused.
  if (count >= 2) {
    const char *w = Tcl_GetString(words[1]);
    unate = Ystructure_delay_unate_type(w);
    if (!unate) return fail_word(interp, "Unknown unateness type:%s\n", w);
  }
  const char *op = Tcl_GetString(objv[5]);
  enum { VALUE, SIZE, INDEX1, INDEX2, INDEX3, VARIABLES } operation;
  if (!Ystricmp(op, "VALUE")) operation = VALUE;
  else if (!Ystricmp(op, "SIZE")) operation = SIZE;
  else if (!Ystricmp(op, "INDEX1")) operation = INDEX1;
  else if (!Ystricmp(op, "INDEX2")) operation = INDEX2;
  else if (!Ystricmp(op, "INDEX3")) operation = INDEX3;
  else if (!Ystricmp(op, "VARIABLES")) operation = VARIABLES;
  else return fail_word(interp, "unknown operation: %s\n", op);
  int i = 0, j = 0;
  if (operation == VALUE) {
    if (objc < 8) return fail(interp, "no enough arguments to the icsta matrix VALUE command.\n");
    if (Tcl_GetIntFromObj(interp, objv[6], &i) != TCL_OK || Tcl_GetIntFromObj(interp, objv[7], &j) != TCL_OK)
      return TCL_ERROR;
  } else if (operation == INDEX1 || operation == INDEX2 || operation == INDEX3) {
    // INDEX3 needs its position word too, although it reads no axis below.
    if (objc < 7) return fail(interp, "no enough arguments to the icsta matrix INDEXx command.\n");
    if (Tcl_GetIntFromObj(interp, objv[6], &i) != TCL_OK) return TCL_ERROR;
  }
  // Any word after the two positions turns VALUE into a question: whether the position lies inside
  // the table, answered as a boolean instead of an error.
  const bool check = operation == VALUE && objc > 8;
  Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
  for (YDELAY *arc = in->mpin ? in->mpin->delays : nullptr; arc; arc = arc->next) {
    int slot = 0;
    if (arc->to != out->mpin || (unate && arc->unate != unate) || !carries(arc, type, &slot)) continue;
    // Types name the output's edge: a negative arc keeps the output's rise
    // tables in the slots of its input's fall.
    if (type <= 4 && (arc->unate == 2 || arc->unate == 3)) slot = slot % 2 ? slot + 1 : slot - 1;
    const YDELAYTABLE *t = arc->table[slot - 1];
    // A slot may be empty, or its table may lack a matrix; the walk then goes on to the next arc.
    if (!t || !t->matrix) continue;
    const YLUTEMPLATE *templ = t->templ;
    // An operation ends the walk at the first arc with a usable table unless it clears this.
    bool stop = true;
    switch (operation) {
      case SIZE:
        Tcl_ListObjAppendElement(nullptr, result, Tcl_NewIntObj(t->matrix->rows));
        Tcl_ListObjAppendElement(nullptr, result, Tcl_NewIntObj(t->matrix->cols));
        break;
      case VARIABLES:
        append_text(result, Ynetlist_write_variable(templ ? templ->var1 : 0));
        append_text(result, Ynetlist_write_variable(templ ? templ->var2 : 0));
        break;
      case INDEX1:
      case INDEX2: {
        const bool first = operation == INDEX1;
        const int length = templ ? (first ? templ->count1 : templ->count2) : 0;
        const int own = first ? t->count1 : t->count2;
        const float *index = first ? t->index1 : t->index2;
        // Positions count from 1 and must lie within both the template's count and the table's
        // own. A missing template gives length 0, so i = 1 already fails here, and the template
        // can be read below without a test.
        if (i < 1 || i > length || i > own || !index)
          return fail(interp, first ? "pos1 is out of index1" : "pos1 is out of index2");
        const double scale = Ystructure_index_scale(first ? templ->var1 : templ->var2);
        // A scale of zero would divide by zero and is replaced by 1, which leaves the stored
        // number as it is.
        append_number(result, index[i] / (scale != 0 ? scale : 1.0));
        break;
      }
      // Answers an empty list, as the tables read here have two axes.
      case INDEX3: break;
      case VALUE: {
        const bool inside = i >= 1 && i <= t->matrix->rows && j >= 1 && j <= t->matrix->cols;
        if (check) {
          Tcl_ListObjAppendElement(nullptr, result, Tcl_NewBooleanObj(inside));
          break;
        }
        if (i < 1 || i > t->matrix->rows) return fail(interp, "pos1 is out of table.\n");
        if (j < 1 || j > t->matrix->cols) return fail(interp, "pos2 is out of table.\n");
        const double scale = Ystructure_value_scale(type);
        // The matrix is addressed from 1 in both directions, so i and j are used without
        // subtracting one.
        append_number(result, t->matrix->v[i][j] / (scale != 0 ? scale : 1.0));
        // Plain VALUE goes on through the list and collects one number for each matching arc, in
        // the order of the arcs.
        stop = false;
        break;
      }
    }
    if (stop) break;
  }
  Tcl_SetObjResult(interp, result);
  return TCL_OK;
}

}  // namespace sta
