// The constraints writer: the order of its sections and the sections that
// hold instance or design-wide data (chip outline, change marks, classes,
// required models, scan paths).
#include <cstdint>

#include "constraints.h"
#include "native.h"
#include "pads.h"
#include "rules.h"
#include "structure.h"
#include "yarray.h"
#include "ymessage.h"
#include "ynetlist.h"

// Writes the constraint sections chosen by the bits of sections, in the order of the tests here
// rather than any order the caller gives. Each section is a separate writer that reads the
// design's global tables and appends text to the same stream, so an unset bit simply leaves its
// text out. The filters argument goes only to the fixed, change-mark and net writers, which use it
// to narrow the instances or nets they cover. A null stream ends the call before any writer runs.
void Ynetlist_constraints(FILE *stream, unsigned sections, int filters) {
  if (!stream) return;
  if (sections & CONS_CORE) Ynetlist_write_core(stream);
  if (sections & CONS_FIXED) Ynetlist_write_fixed_section(stream, filters);
  if (sections & CONS_PAD) Ynetlist_write_pads(stream);
  if (sections & CONS_ECO) Ynetlist_write_eco(stream, filters);
  if (sections & CONS_CLASS) Ynetlist_write_classes(stream);
  if (sections & CONS_GLOBAL) Ynetlist_write_global_nets(stream);
  // Either bit runs the net writer once, so setting both does not repeat its lines. It also gets
  // sections because it tests CONS_ROUTING itself.
  if (sections & (CONS_IGNORE | CONS_NET)) Ynetlist_write_nets(stream, sections, filters);
  if (sections & CONS_VERSION) Ynetlist_write_required_models(stream);
  if (sections & CONS_SCANPATH) Ynetlist_write_scanpaths(stream);
  if (sections & CONS_PRIORITY) Ynetlist_write_priorities(stream);
}

// ---------------------------------------------------------------- chip outline

namespace {

// The rectangles are kept as left, right, bottom, top and written as
// left, bottom, right, top.
void write_rectangle(FILE *stream, const char *keyword, const double *r) {
  fprintf(stream, "%s ", YNETLIST_KEYWORD(keyword).text);
  Yscale_out_fp(stream, r[0], YSCALE_BLANK_AFTER);
  // Index 2 goes before index 1: a rectangle kept as 10, 90, 20, 80 is written as 10 20 90 80.
  Yscale_out_fp(stream, r[2], YSCALE_BLANK_AFTER);
  Yscale_out_fp(stream, r[1], YSCALE_BLANK_AFTER);
  Yscale_out_fp(stream, r[3], YSCALE_NEWLINE);
}

}  // namespace

void Ynetlist_write_core(FILE *stream) {
  if (SApad_modeG & SAPAD_CORE_GIVEN) write_rectangle(stream, "CORE", SAcoreG);
  if (SApad_modeG & SAPAD_RING_GIVEN) write_rectangle(stream, "PADRING", SApadringG);
  if (SApad_modeG & SAPAD_DIE_GIVEN) write_rectangle(stream, "DIEAREA", SAdieG);
  // A ratio of 1, zero or less gives no line. Three significant digits are kept, so 1.23456 is
  // written as 1.23.
  if (SAchipaspectG > 0 && SAchipaspectG != 1)
    fprintf(stream, "%s %.3g\n", YNETLIST_KEYWORD("ASPECT").text, SAchipaspectG);
  static const char *const methods[] = {"VARIABLE", "ABUT", "EXACT", "RELATIVE", "ADJUST_SIDE"};
  // The range test guards the table index, and the subtraction puts VARIABLE at entry 0. The words
  // must stay in the order of the constants.
  if (SApadspacingG >= SAPAD_SPACING_VARIABLE && SApadspacingG <= SAPAD_SPACING_ADJUST_SIDE)
    fprintf(stream, "%s %s\n", YNETLIST_KEYWORD("PADSPACING").text,
            methods[SApadspacingG - SAPAD_SPACING_VARIABLE]);
  if (SAmin_pad_spacingG > 0) {
    fprintf(stream, "%s ", YNETLIST_KEYWORD("MINIMUM_PAD_SPACE").text);
    Yscale_out_fp(stream, SAmin_pad_spacingG, YSCALE_NEWLINE);
  }
  if (SApadalignG == 1) fprintf(stream, "%s\n", YNETLIST_KEYWORD("PAD_ALIGN CENTER").text);
  if (SApadalignG == 2) fprintf(stream, "%s\n", YNETLIST_KEYWORD("PAD_ALIGN INSIDE").text);
}

// ---------------------------------------------------------------- instances

namespace {

// The change mark is the low four bits of flags. The higher bits have other uses, so mask before
// comparing.
int eco_state(const YINST *inst) { return inst->flags & 0x0f; }

int base_type(const YMODEL *model) { return model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL); }

}  // namespace

void Ynetlist_write_eco(FILE *stream, int filters) {
  static const char *const marks[] = {nullptr, "ECO_ADDED_CELL", "ECO_DELETED_CELL", "ECO_CHANGED_CELL"};
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model) continue;
    // This compares type numbers, so it depends on their order: with the filter set, base types up
    // to YMODEL_FPGA are left out.
    if ((filters & YNETLIST_ECO_MACROS) && base_type(inst->model) <= YMODEL_FPGA) continue;
    int mark = eco_state(inst);
    // The mask allows 0 to 15, but only 1 to 3 have a word. Entry 0 is null and must not be
    // reached.
    if (mark < 1 || mark > 3) continue;
    fputs(YNETLIST_KEYWORD(marks[mark]).text, stream);
    fprintf(stream, " %s\n", inst->name);
  }
}

void Ynetlist_write_classes(FILE *stream) {
  int limit = Ystructure_max_class(0);
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    // State 2 is the deleted mark, so a deleted instance loses its class line even if it has
    // classes.
    if (!inst || eco_state(inst) == 2 || Ystructure_num_classes(inst) == 0) continue;
    fprintf(stream, "%s %s", YNETLIST_KEYWORD("CLASS").text, inst->name);
    for (int n = 1; n <= limit; n++)
      if (Ystructure_class_member(inst, n)) fprintf(stream, " %d", n);
    fputs("\n", stream);
  }
}

// ---------------------------------------------------------------- design-wide

void Ynetlist_write_required_models(FILE *stream) {
  if (!ICmodel_requiredG) return;
  // A null cursor starts the walk. The same cursor must go into every later call.
  YHASHENTRY *cursor = nullptr;
  char *name = nullptr;
  // Values are 1 or -1, never a null word, so the walk sees every entry.
  for (void *d = Yhash_enumeratekRE(ICmodel_requiredG, &name, &cursor); d;
       d = Yhash_enumeratekRE(ICmodel_requiredG, &name, &cursor))
    if (reinterpret_cast<intptr_t>(d) > 0) fprintf(stream, "REQUIRED_MODEL %s\n", name);
}

void Ynetlist_write_scanpaths(FILE *stream) {
  // The chains are kept newest first; writing them oldest first lets a reread
  // keep their order.
  for (YSCANPATH *p : Ylist_oldest_first(scan_pathG)) {
    // A chain without a complete start or end pin is reported and dropped whole, and the loop goes
    // on to the next.
    if (!p->start || !p->start->inst || !p->start->mpin) {
      Ymessage_print2(YMSG_ERROR, "netlist_write_scanpath", "No scan start pin defined.\n");
      continue;
    }
    if (!p->end || !p->end->inst || !p->end->mpin) {
      Ymessage_print2(YMSG_ERROR, "netlist_write_scanpath", "No scan end pin defined.\n");
      continue;
    }
    fprintf(stream, "%s %s %s %s %s\n", YNETLIST_KEYWORD("SCANPATH").text, p->start->inst->name,
            p->start->mpin->name, p->end->inst->name, p->end->mpin->name);
    // An object whose pins were not found would give an unreadable group.
    for (YSCANOBJ *o = p->first; o; o = o->next) {
      // Only this object is skipped, without a message. The chain's header and its other objects
      // are still written.
      if (!o->in || !o->out || !o->in->inst || !o->out->inst || !o->in->mpin || !o->out->mpin) continue;
      fprintf(stream, "  ( %s %s %s %s )\n", o->in->inst->name, o->in->mpin->name, o->out->inst->name,
              o->out->mpin->name);
    }
  }
}
