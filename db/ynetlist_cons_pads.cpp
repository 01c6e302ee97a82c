// The pad and pad-group statements of the constraints writer.
#include <string>
#include <vector>

#include "ydeck.h"
#include "ygraph.h"
#include "ynetlist.h"
#include "yscale.h"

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

bool restricted(const YPAD *p) { return !p->any_side; }

std::string side_letters(const YPAD *p) {
  std::string letters;
  if (p->left) letters += 'L';
  if (p->top) letters += 'T';
  if (p->right) letters += 'R';
  if (p->bottom) letters += 'B';
  return letters;
}

// The first allowed side in the order left, top, right, bottom; the pad's
// side when none is restricted.
int first_side(const YPAD *p) {
  if (p->left) return 1;
  if (p->top) return 2;
  if (p->right) return 3;
  if (p->bottom) return 4;
  return p->side;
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

// Box {left, bottom, right, top} of the placed pad instance; its position
// alone when its model has no boundary.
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
}

const char *member_name(const YPAD *p) {
  if (p->kind == YPAD_GROUP) return p->name ? p->name : "";
  return p->inst && p->inst->name ? p->inst->name : "";
}

void write_pad(FILE *stream, const YPAD *p) {
  const YINST *inst = p->inst;
  if (!inst) return;
  // A side space alone is a constraint too: leaving such a pad out would
  // lose it on a reread.
  if (!restricted(p) && !(p->flags & kPadPlacement) && p->base_orient <= 0 && !p->space_given) return;
  fprintf(stream, "%s %s ", YNETLIST_KEYWORD("PAD").text, inst->name);
  if (restricted(p)) {
    fprintf(stream, "%s %s ", YNETLIST_KEYWORD("RESTRICT").text, YNETLIST_KEYWORD("SIDE").text);
    fputs(side_letters(p).c_str(), stream);
  }
  if (p->space_given) fprintf(stream, " %s %f %f ", YNETLIST_KEYWORD("SIDESPACE").text, p->low, p->high);
  double box[4];
  pad_box(inst, box);
  if (p->flags & kPadExact) {
    fprintf(stream, " %s ", YNETLIST_KEYWORD("EXACT").text);
    Yscale_out_run(stream, {box[0], box[1], box[2], box[3]});
  }
  int side = first_side(p);
  if ((p->flags & kPadRelative) && side >= 1 && side <= 4) {
    fprintf(stream, " %s ", YNETLIST_KEYWORD("RELATIVE").text);
    double centre = side == 1 || side == 3 ? (box[1] + box[3]) / 2 : (box[0] + box[2]) / 2;
    Yscale_out_fp(stream, centre, YSCALE_BLANK_AFTER);
  }
  if (p->exact_orient >= 0) fprintf(stream, " %s %d ", YNETLIST_KEYWORD("ORIENT").text, p->exact_orient);
  if (p->base_orient > 0) fprintf(stream, " %s %d ", YNETLIST_KEYWORD("BASE_ORIENT").text, p->base_orient);
  fprintf(stream, " %s\n", YNETLIST_KEYWORD("ENDPAD").text);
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
  if (restricted(g)) {
    fprintf(stream, "%s %s ", YNETLIST_KEYWORD("RESTRICT").text, YNETLIST_KEYWORD("SIDE").text);
    fputs(side_letters(g).c_str(), stream);
  }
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
