// The pad and pad-group statements of the constraints writer.
#include <string>
#include <vector>

#include "rules.h"
#include "ydeck.h"
#include "ygraph.h"
#include "ynetlist.h"

const char *Ynetlist_padside(int side) {
  switch (side) {
    case 1: return "L";
    case 2: return "T";
    case 3: return "R";
    case 4: return "B";
    default: return "LBRT";
  }
}

namespace {

// Pad flag bits that say how the pad is placed.
constexpr int kPadExact = 0x01;
constexpr int kPadPlacement = 0x01 | 0x04 | 0x10 | 0x20 | 0x40;
constexpr int kPadRelative = 0x40;
constexpr int kPadOriginLow = 0x10;  // RELATIVE ... CELL_ORIGIN B or L
constexpr int kPadOrigin = 0x10 | 0x20;

bool restricted(const YPAD *p) { return !p->any_side; }

std::string side_letters(const YPAD *p) {
  std::string letters;
  if (p->left) letters += 'L';
  if (p->top) letters += 'T';
  if (p->right) letters += 'R';
  if (p->bottom) letters += 'B';
  return letters;
}

// The first allowed side in the order left, top, right, bottom; 0 when the
// pad is not restricted.
int first_side(const YPAD *p) {
  if (p->left) return 1;
  if (p->top) return 2;
  if (p->right) return 3;
  if (p->bottom) return 4;
  return 0;
}

// A boundary point of the pad instance turned by its orientation and moved
// to its position.
void turn(double px, double py, double x, double y, int orient, double *tx, double *ty) {
  switch (orient) {
    case 1: *tx = px + x, *ty = py - y; break;
    case 2: *tx = px - x, *ty = py + y; break;
    case 3: *tx = px - x, *ty = py - y; break;
    case 4: *tx = px - y, *ty = py - x; break;
    case 5: *tx = px + y, *ty = py + x; break;
    case 6: *tx = px - y, *ty = py + x; break;
    case 7: *tx = px + y, *ty = py - x; break;
    default: *tx = px + x, *ty = py + y; break;
  }
}

// Box {left, bottom, right, top} of the placed pad instance, centred on
// its position: the reader takes a box's centre as the pad's position, so a
// boundary not centred on its model's origin would otherwise move the pad on
// a reread.
// Its position alone when its model has no boundary.
void pad_box(const YINST *inst, double box[4]) {
  box[0] = box[2] = inst->x;
  box[1] = box[3] = inst->y;
  const YBOUN *b = inst->model ? inst->model->boundary : nullptr;
  if (!b || b->count < 1) return;
  for (int i = 1; i <= b->count; i++) {
    double x, y;
    turn(inst->x, inst->y, b->x[i], b->y[i], inst->orient, &x, &y);
    if (i == 1 || x < box[0]) box[0] = x;
    if (i == 1 || y < box[1]) box[1] = y;
    if (i == 1 || x > box[2]) box[2] = x;
    if (i == 1 || y > box[3]) box[3] = y;
  }
  double dx = inst->x - (box[0] + box[2]) / 2, dy = inst->y - (box[1] + box[3]) / 2;
  box[0] += dx, box[2] += dx, box[1] += dy, box[3] += dy;
}

const char *member_name(const YPAD *p) {
  if (p->kind == YPAD_GROUP) return p->name ? p->name : "";
  return p->inst && p->inst->name ? p->inst->name : "";
}

void write_restrict(FILE *stream, const YPAD *p) {
  if (!restricted(p)) return;
  fprintf(stream, "%s %s ", YNETLIST_KEYWORD("RESTRICT").text, YNETLIST_KEYWORD("SIDE").text);
  fputs(side_letters(p).c_str(), stream);
}

void write_sidespace(FILE *stream, const YPAD *p) {
  fprintf(stream, " %s %f %f ", YNETLIST_KEYWORD("SIDESPACE").text, p->low, p->high);
}

void write_orients(FILE *stream, int orient, int base_orient) {
  if (orient >= 0) fprintf(stream, " %s %d ", YNETLIST_KEYWORD("ORIENT").text, orient);
  if (base_orient > 0) fprintf(stream, " %s %d ", YNETLIST_KEYWORD("BASE_ORIENT").text, base_orient);
}

// RELATIVE and the position along the side, given as where the reader
// started from before its CELL_ORIGIN shift (half the pad's depth, taken as
// the reader takes it), so that a reread keeps position and origin both.
void write_relative(FILE *stream, const YPAD *p, int side) {
  const YINST *inst = p->inst;
  bool vertical = side == 1 || side == 3;
  double along = vertical ? inst->y : inst->x;
  const char *origin = nullptr;
  if ((p->flags & kPadOrigin) && inst->model) {
    double half = (p->base_orient > 3 ? inst->model->extent[0] : inst->model->extent[1]) / 2.0;
    bool low = p->flags & kPadOriginLow;
    along -= low ? half : -half;
    origin = low ? (vertical ? "B" : "L") : (vertical ? "T" : "R");
  }
  fprintf(stream, " %s ", YNETLIST_KEYWORD("RELATIVE").text);
  Yscale_out_fp(stream, along, origin ? 0 : YSCALE_BLANK_AFTER);
  if (origin) fprintf(stream, " %s %s ", YNETLIST_KEYWORD("CELL_ORIGIN").text, origin);
}

// A pad in the part orders the grammar takes. A side space does not go with
// EXACT or RELATIVE in one statement, nor EXACT with RELATIVE: each gets a
// statement of its own (the parts of several statements on one pad add up),
// the orientations going into the last, as EXACT and RELATIVE reset them.
void write_pad(FILE *stream, const YPAD *p) {
  const YINST *inst = p->inst;
  if (!inst) return;
  // A side space alone is a constraint too: leaving such a pad out would
  // lose it on a reread.
  if (!restricted(p) && !(p->flags & kPadPlacement) && p->base_orient <= 0 && !p->space_given) return;
  YNETLIST_KEYWORD pad("PAD"), endpad("ENDPAD");
  bool exact = p->flags & kPadExact;
  // The grammar takes RELATIVE only with a side restriction.
  int side = first_side(p);
  bool relative = (p->flags & kPadRelative) && side;
  auto begin = [&] { fprintf(stream, "%s %s ", pad.text, inst->name); };
  auto end = [&] { fprintf(stream, " %s\n", endpad.text); };
  if (p->space_given && (exact || relative)) {
    begin();
    write_sidespace(stream, p);
    end();
  }
  if (exact) {
    begin();
    write_restrict(stream, p);
    fprintf(stream, " %s ", YNETLIST_KEYWORD("EXACT").text);
    double box[4];
    pad_box(inst, box);
    Yscale_out_run(stream, {box[0], box[1], box[2], box[3]});
    // Without a side the grammar asks for the orientation: the instance's
    // own, which is what the pad has.
    if (!relative)
      write_orients(stream, p->exact_orient >= 0 || restricted(p) ? p->exact_orient : inst->orient, p->base_orient);
    end();
  }
  if (exact && !relative) return;
  begin();
  write_restrict(stream, p);
  if (relative) {
    write_relative(stream, p, side);
  } else if (p->space_given || (p->exact_orient >= 0 && !restricted(p))) {
    // ORIENT needs a RESTRICT or SIDESPACE before it: the pad's side space
    // (its defaults when none was given) stands in.
    write_sidespace(stream, p);
  }
  write_orients(stream, p->exact_orient, p->base_orient);
  end();
}

void write_group(FILE *stream, const YPAD *g) {
  fprintf(stream, "%s %s %s\n", YNETLIST_KEYWORD("PADGROUP").text, g->name ? g->name : "",
          YNETLIST_KEYWORD(g->group_value ? "PERMUTE" : "NOPERMUTE").text);
  for (int i = 1; i <= g->nummembers; i++) {
    const YPAD *m = g->members[i];
    if (!m) continue;
    fprintf(stream, "\t%s", member_name(m));
    fprintf(stream, " %s\n", YNETLIST_KEYWORD(m->order ? "FIXED" : "NONFIXED").text);
  }
  write_restrict(stream, g);
  fputs("\n", stream);
  if (g->space_given) fprintf(stream, "%s %f %f\n", YNETLIST_KEYWORD("SIDESPACE").text, g->low, g->high);
  fputs("\n", stream);
}

// The groups with every member group before the group that holds it, so
// that a reread finds each member already defined.
std::vector<YPAD *> groups_in_order(const std::vector<YPAD *> &groups) {
  YGRAPH *graph = Ygraph_init(nullptr, nullptr, nullptr, 1);
  for (YPAD *g : groups) Ygraph_nodeInsert(graph, g);
  for (YPAD *g : groups)
    for (int i = 1; i <= g->nummembers; i++) {
      YPAD *m = g->members[i];
      if (m && m->kind == YPAD_GROUP && Ygraph_nodeFind(graph, m)) Ygraph_edgeInsert(graph, nullptr, 1.0, m, g);
    }
  YDECK *order = Ygraph_dfs(graph, nullptr);
  std::vector<YPAD *> sequence;
  for (void *n; (n = Ydeck_pop(order));) sequence.push_back(static_cast<YPAD *>(static_cast<YGRAPHNODE *>(n)->data));
  Ydeck_free(order);
  Ygraph_free(graph, nullptr, nullptr);
  return sequence;
}

}  // namespace

void Ynetlist_write_pads(FILE *stream) {
  if (!pad_treeG) return;
  std::vector<YPAD *> groups;
  for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0)) {
    YPAD *p = static_cast<YPAD *>(d);
    if (p->kind == YPAD_PAD)
      write_pad(stream, p);
    else if (p->kind == YPAD_GROUP)
      groups.push_back(p);
  }
  for (YPAD *g : groups_in_order(groups)) write_group(stream, g);
}
