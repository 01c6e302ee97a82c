// The fixed-placement lines of the constraints writer, for instances and,
// inside a library version, for model instances.
#include <cmath>

#include "legalise.h"
#include "rules.h"
#include "yarray.h"
#include "ynetlist.h"

char *Ynetlist_fixed_type(int type, char *buffer) {
  static const char *const words[] = {"NONE",         "",          "INITIALLY",          "VALID_ORIENTS",
                                      "RIGIDLY",      "NEIGHBORHOOD", "APPROXIMATELY",   "NOCHECK",
                                      "HARDCELL",     "RIGID_NEIGHBORHOOD"};
  buffer[0] = '\0';
  if (type == FHFIX_FIXED)
    sprintf(buffer, " ");
  else if (type >= FHFIX_NONE && type <= FHFIX_RIGID_NEIGHBORHOOD)
    sprintf(buffer, " %s", YNETLIST_KEYWORD(words[type]).text);
  return buffer;
}

namespace {

// Block (row) numbers are counts: halves go away from zero.
long block_number(double v) { return std::lround(v); }

const char *x_origin_letter(int code) {
  switch (code) {
    case FHORIGIN_LEFT: return "L";
    case FHORIGIN_RIGHT: return "R";
    case FHORIGIN_FOREIGN: return "F";
    default: return "C";
  }
}

const char *y_origin_letter(int code) {
  switch (code) {
    case FHORIGIN_BOTTOM: return "B";
    case FHORIGIN_TOP: return "T";
    case FHORIGIN_FOREIGN: return "F";
    default: return "C";
  }
}

// One corner: " (x[ FROM side] y[ FROM side])" with BLOCK numbers in place
// of the coordinates they replace, then its cell origin.
void write_corner(FILE *stream, double x, double y, int xref, int yref, int xorigin, int yorigin) {
  YNETLIST_KEYWORD from("FROM"), block("BLOCK");
  if (xref == FHREF_BLOCK) {
    fprintf(stream, " (%s %ld", block.text, block_number(x));
  } else {
    fputs(" (", stream);
    Yscale_out_fp(stream, x, 0);
    if (xref == FHREF_LEFT || xref == FHREF_RIGHT)
      fprintf(stream, " %s %s", from.text, xref == FHREF_LEFT ? "LEFT" : "RIGHT");
  }
  if (yref == FHREF_BLOCK) {
    fprintf(stream, " %s %ld)", block.text, block_number(y));
  } else {
    fputs(" ", stream);
    Yscale_out_fp(stream, y, 0);
    if (yref == FHREF_BOTTOM || yref == FHREF_TOP)
      fprintf(stream, " %s %s)", from.text, yref == FHREF_BOTTOM ? "BOTTOM" : "TOP");
    else
      fputs(")", stream);
  }
  // A y origin alone (CELL_ORIGIN C B) must be written too, or a reread
  // loses it.
  if (xorigin || yorigin)
    fprintf(stream, " %s %s %s", YNETLIST_KEYWORD("CELL_ORIGIN").text, x_origin_letter(xorigin),
            y_origin_letter(yorigin));
}

// Every location, one per line, in the order they were given: the list is
// kept newest first, and a reread rebuilds it the same way.
void write_locations(FILE *stream, const YFIXCONS *fc) {
  for (const YFIXLOC *loc : Ylist_oldest_first<const YFIXLOC>(fc->locs)) {
    if (loc->xref & 0x0f)
      write_corner(stream, loc->x1, loc->y1, loc->xref & 0x0f, loc->yref & 0x0f, loc->xorigin & 0x0f,
                   loc->yorigin & 0x0f);
    if (loc->xref >> 4)
      write_corner(stream, loc->x2, loc->y2, loc->xref >> 4, loc->yref >> 4, loc->xorigin >> 4, loc->yorigin >> 4);
    fputs("\n", stream);
  }
}

void write_valid_orients(FILE *stream, unsigned bits) {
  fprintf(stream, " %s", YNETLIST_KEYWORD("VALID_ORIENTS").text);
  for (int o = 0; o < 8; o++)
    if (bits & (1u << o)) fprintf(stream, " %d", o);
}

constexpr int kValidOrientsGiven = 0x20;  // YINST::flags
constexpr int kModelValidOrients = 0x40;  // YFIXCONS::flags

// The filter bit that selects the fixed placements of a model type, 0 for
// the types that are never written.
int fixed_filter_bit(const YMODEL *model) {
  switch (model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) {
    case YMODEL_STANDARD:
    case YMODEL_FEED:
    case YMODEL_SPACER: return YNETLIST_FIX_CORE_CELLS;
    case YMODEL_HARDCELL:
    case YMODEL_SOFTCELL:
    case YMODEL_NMOS:
    case YMODEL_PMOS:
    case YMODEL_SWITCHBOX:
    case YMODEL_VIRTUALREGION: return YNETLIST_FIX_MACROS;
    case YMODEL_PAD: return YNETLIST_FIX_PADS;
    case YMODEL_COVERCELL:
    case YMODEL_SOFTCOVERCELL: return YNETLIST_FIX_COVERS;
    case YMODEL_PORT: return YNETLIST_FIX_PORTS;
    default: return 0;
  }
}

}  // namespace

void Ynetlist_write_fixed(FILE *stream, YINST *inst) {
  if (!inst) return;
  YNETLIST_KEYWORD fixed("FIXED");
  bool valid = inst->flags & kValidOrientsGiven;
  YFIXCONS *fc = inst->fixcons;
  if (!fc) {
    if (!valid) return;
    fprintf(stream, "%s %s", fixed.text, inst->name);
    write_valid_orients(stream, inst->valid_orient);
    fputs("\n", stream);
    return;
  }
  char type[80];
  fprintf(stream, "%s %s", fixed.text, inst->name);
  fprintf(stream, " %s", Ynetlist_fixed_type(fc->type, type));
  write_locations(stream, fc);
  if (fc->orient >= 0) fprintf(stream, " %s %d", YNETLIST_KEYWORD("ORIENT").text, fc->orient);
  if (valid) write_valid_orients(stream, inst->valid_orient);
  fputs("\n", stream);
}

void Ynetlist_write_model_fixed(FILE *stream, YMINST *minst) {
  if (!minst || !minst->fixcons) return;
  YFIXCONS *fc = minst->fixcons;
  char type[80];
  fprintf(stream, "     %s", YNETLIST_KEYWORD("FIXED").text);
  fprintf(stream, " %s", Ynetlist_fixed_type(fc->type, type));
  write_locations(stream, fc);
  if (fc->orient >= 0) fprintf(stream, "      %s %d", YNETLIST_KEYWORD("ORIENT").text, fc->orient);
  if (fc->flags & kModelValidOrients) write_valid_orients(stream, fc->valid_orient);
  fputs("\n", stream);
}

void Ynetlist_write_fixed_section(FILE *stream, int filters) {
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (!inst || !inst->model) continue;
    if (inst->fixcons && inst->fixcons->type == FHFIX_INITIALLY && !(filters & YNETLIST_FIX_INITIALLY)) continue;
    if (!(filters & fixed_filter_bit(inst->model))) continue;
    Ynetlist_write_fixed(stream, inst);
  }
}
