// Fixed placement of instances, pads and pad groups, placement groups,
// freeways and scan chains.
#include <cmath>
#include <cstring>

#include "timing.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystructure_net.h"
#include "ystructure_state.h"

namespace {

// Records where instances, pads and pad groups have to sit, and takes in placement groups,
// freeways and scan chains. Fixed placement works on S.inst, selected by Ystructure_fix_init and
// completed by Ystructure_fix_end. Pad calls work on S.pad: an exact position reaches the instance
// at once, while a relative one is completed in Ystructure_endpad. Pads and pad groups share
// pad_treeG. Placement groups are passed on to installed callbacks, and scan objects join the
// chain started last.
YSTRUCTURE_STATE &S = Ystructure_stateG;

int second_cornerS = 0;          // the next location corner of the instance form is corner 2
const char *bad_wordS = "";      // the word a location or origin call did not know
YGROUP_RECORD *groupS = nullptr;  // the placement-group hook

// A missing word gives the default code 1, while 0 is kept for unknown words and makes
// Ystructure_fixloc_add fail.
int xref_code(const char *w) {
  if (!w) return 1;
  if (!strcmp(w, "BLOCK")) return 6;
  if (!strcmp(w, "LEFT")) return 2;
  if (!strcmp(w, "RIGHT")) return 3;
  return 0;
}

int yref_code(const char *w) {
  if (!w) return 1;
  if (!strcmp(w, "BLOCK")) return 6;
  if (!strcmp(w, "BOTTOM")) return 4;
  if (!strcmp(w, "TOP")) return 5;
  return 0;
}

// Only the first letter counts, and a missing word equals 'C'. Unknown words give -1 because 0 is
// a valid code here.
int xorigin_code(const char *w) {
  if (!w || !*w) return 0;
  switch (w[0]) {
    case 'C': return 0;
    case 'L': return 1;
    case 'R': return 2;
    case 'F': return 5;
  }
  return -1;
}

int yorigin_code(const char *w) {
  if (!w || !*w) return 0;
  switch (w[0]) {
    case 'C': return 0;
    case 'B': return 3;
    case 'T': return 4;
    case 'F': return 5;
  }
  return -1;
}

// Packs the codes of two corners into one byte, corner 1 in the low half and corner 2 in the high
// half. Setting corner 2 to 5 in 0x03 gives 0x53.
int set_nibble(int byte, int corner2, int value) {
  return corner2 ? (byte & 0x0f) | (value << 4) : (byte & 0xf0) | value;
}

// Pad orientation of a side (left, top, right, bottom).
int side_orient(int side) {
  static const int orient[5] = {0, 7, 3, 6, 0};
  // Side 4 has orientation 0 as well, so a result of 0 does not signal a bad side.
  return side >= 1 && side <= 4 ? orient[side] : 0;
}

// The last allowed of left, top, right, bottom; unchanged when none is.
void choose_side(YPAD *p) {
  if (p->left) p->side = 1;
  if (p->top) p->side = 2;
  if (p->right) p->side = 3;
  if (p->bottom) p->side = 4;
}

// Derives the instance's orientation and the position along the side: y for left and right, x for
// top and bottom. The pad's x and y must be final by then. A pad without a side is left alone.
void apply_side(YPAD *p) {
  if (!p->side) return;
  if (p->inst) p->inst->orient = (unsigned char)side_orient(p->side), ++Ystructure_inst_changesG;
  p->pos = (p->side == 1 || p->side == 3) ? p->y : p->x;
}

void place_instance(YPAD *p) {
  if (!p->inst) return;
  p->inst->x = p->x;
  p->inst->y = p->y;
  ++Ystructure_inst_changesG;
}

const char *pad_name(const YPAD *p) {
  if (!p) return "";
  if (p->kind == YPAD_GROUP) return p->name ? p->name : "";
  return p->inst && p->inst->name ? p->inst->name : "";
}

// The tree holds both kinds, so the key carries the kind too. A pad is known by its instance's
// name and needs a temporary instance in the key, a group by its own name.
YPAD *find_pad(int kind, const char *name) {
  if (!pad_treeG || !name) return nullptr;
  YPAD key{};
  YINST inst{};
  key.kind = kind;
  if (kind == YPAD_PAD) {
    inst.name = const_cast<char *>(name);
    key.inst = &inst;
  } else {
    key.name = const_cast<char *>(name);
  }
  return static_cast<YPAD *>(Yrbtree_search(pad_treeG, &key));
}

int compare_freeway(const void *a, const void *b) {
  const YFREEWAY *p = static_cast<const YFREEWAY *>(a);
  const YFREEWAY *q = static_cast<const YFREEWAY *>(b);
  if (p->x1 == q->x1) return p->y1 - q->y2;
  return p->x1 - q->x2;
}

}  // namespace

// ---- Fixed placement ----

int Ystructure_fix_type_code(const char *w) {
  static const char *const words[] = {"NONE", "", "INITIALLY", "ORIENT", "RIGIDLY", "NEIGHBORHOOD",
                                      "APPROXIMATELY", "NOCHECK", "HARDCELL", "RIGID_NEIGHBORHOOD"};
  // The index in the table is the type code, so "ORIENT" gives 3. The empty entry keeps place 1
  // occupied without matching a word; null and unknown words give -1.
  for (int i = 0; w && i < 10; i++)
    if (*words[i] && !strcmp(w, words[i])) return i;
  return -1;
}

// Takes one corner per call, with the caller's flag telling whether the second is due. Both words
// are checked before anything changes, so a failed call leaves the location and the flag as they
// were.
int Ystructure_fixloc_add(YFIXCONS *fc, int *second, double x, const char *xref, double y, const char *yref) {
  int xc = xref_code(xref), yc = yref_code(yref);
  if (!xc || !yc) {
    bad_wordS = !xc ? xref : yref;
    return 0;
  }
  if (!*second || !fc->locs) {
    YFIXLOC *loc = YCALLOC(1, YFIXLOC);
    // New locations go to the head, so fc->locs is the one that the second corner and the origin
    // calls work on.
    loc->next = fc->locs;
    fc->locs = loc;
    loc->x1 = loc->cx1 = x;
    loc->y1 = loc->cy1 = y;
    loc->xref = loc->xref_copy = (unsigned char)xc;
    loc->yref = loc->yref_copy = (unsigned char)yc;
    *second = 1;
    return 1;
  }
  YFIXLOC *loc = fc->locs;
  loc->x2 = loc->cx2 = x;
  loc->y2 = loc->cy2 = y;
  // The second corner's code goes to the high half: LEFT followed by RIGHT gives 2 and then 0x32.
  loc->xref = loc->xref_copy = (unsigned char)set_nibble(loc->xref, 1, xc);
  loc->yref = loc->yref_copy = (unsigned char)set_nibble(loc->yref, 1, yc);
  loc->xorigin = loc->xorigin_copy = (unsigned char)(loc->xorigin & 0x0f);
  loc->yorigin = (unsigned char)(loc->yorigin & 0x0f);
  // This copy packs three bits per corner instead of four, so its mask differs from the one above.
  loc->yorigin_copy = (unsigned char)(loc->yorigin_copy & 0x07);
  *second = 0;
  return 1;
}

// Sets the origin of one corner of the newest location. At least one location must exist, which
// Ystructure_fix_relative checks beforehand.
int Ystructure_fixloc_origin(YFIXCONS *fc, int second, const char *xorigin, const char *yorigin) {
  int xo = xorigin_code(xorigin), yo = yorigin_code(yorigin);
  if (xo < 0 || yo < 0) {
    bad_wordS = xo < 0 ? xorigin : yorigin;
    return 0;
  }
  YFIXLOC *loc = fc->locs;
  loc->xorigin = loc->xorigin_copy = (unsigned char)set_nibble(loc->xorigin, second, xo);
  loc->yorigin = (unsigned char)set_nibble(loc->yorigin, second, yo);
  int shift = second ? 3 : 0;
  // Clears and sets the three bits of one corner: code 4 for the second corner turns 0x03 into
  // 0x23.
  loc->yorigin_copy = (unsigned char)((loc->yorigin_copy & ~(7 << shift)) | (yo << shift));
  return 1;
}

const char *Ystructure_fixloc_bad_word() { return bad_wordS ? bad_wordS : ""; }

void Ystructure_fixcons_free(YFIXCONS *fc) {
  if (!fc) return;
  for (YFIXLOC *loc = fc->locs, *next; loc; loc = next) {
    // The link is read before its location is freed.
    next = loc->next;
    Ymalloc_free(loc);
  }
  Ymalloc_free(fc);
}

YINST *Ystructure_fix_init(const char *name) {
  YINST *inst = Ystructure_inst_find(name);
  if (!inst) {
    // With no current instance, the fix calls that follow have nothing to act on.
    S.inst = nullptr;
    Ymessage_print2(YMSG_ERROR, "Ystructure_fix_init", "instance %s not found in netlist\n", name ? name : "");
    Ystructure_abortG = 1;
    return nullptr;
  }
  return Ystructure_fix_init(inst);
}

YINST *Ystructure_fix_init(YINST *inst) {
  S.inst = inst;
  _Ystructure_fix_init(inst);
  return inst;
}

YFIXCONS *_Ystructure_fix_init(YINST *inst) {
  // Forgets a half-entered location, so that the first corner of this instance is not taken for
  // the second of the previous one.
  second_cornerS = 0;
  if (!inst) return nullptr;
  Ystructure_free_fixcons(inst);
  inst->fixcons = YCALLOC(1, YFIXCONS);
  // -1 stands for no orientation given, as 0 is an orientation in its own right.
  inst->fixcons->orient = -1;
  return inst->fixcons;
}

// Maps the constraint type to a negative class, for example type 4 to -5. Types that map to 0, or
// lie outside 0 to 9, fall back to 1 if the instance has classes and to 0 otherwise.
int Ystructure_inst_class(YINST *inst) {
  static const int kinds[10] = {0, -3, 0, 0, -5, -2, -1, -9, -8, -2};
  int type = inst && inst->fixcons ? inst->fixcons->type : 0;
  int kind = type >= 0 && type <= 9 ? kinds[type] : 0;
  if (kind) return kind;
  return inst && inst->classes ? 1 : 0;
}

void Ystructure_fix_type(int type) {
  if (!S.inst) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_fix_type", "inst=NULL: Fixed constraint ignored.\n");
    return;
  }
  if (!S.inst->fixcons) _Ystructure_fix_init(S.inst);
  S.inst->fixcons->type = type;
  // The class follows from the type and has to be recomputed whenever the type changes.
  S.inst->cls = (short)Ystructure_inst_class(S.inst);
}

void Ystructure_fix_loc(double x, const char *xref, double y, const char *yref) {
  if (!S.inst || !S.inst->fixcons) return;
  if (!Ystructure_fixloc_add(S.inst->fixcons, &second_cornerS, x, xref, y, yref)) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_fix_loc", "unknown reference:%s for instance:%s\n", bad_wordS,
                    S.inst->name);
    Ystructure_abortG = 1;
  }
}

void Ystructure_fix_relative(const char *xorigin, const char *yorigin) {
  if (!S.inst || !S.inst->fixcons || !S.inst->fixcons->locs) return;
  // Ystructure_fixloc_add has already flipped the flag, so its inverse names the corner just
  // entered: after corner 1 the flag is 1 and the origin goes to corner 1.
  if (!Ystructure_fixloc_origin(S.inst->fixcons, !second_cornerS, xorigin, yorigin)) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_fix_relative", "Unknown origin keyword:%s.\n", bad_wordS);
    Ymessage_print2(YMSG_ERROR, "Ystructure_fix_relative", "Ignored.\n");
  }
}

void Ystructure_fix_orient(int o) {
  if (S.inst && S.inst->fixcons) S.inst->fixcons->orient = o;
}

void Ystructure_fix_orient_init() {
  if (!S.inst) return;
  S.inst->valid_orient = 0;
  S.inst->flags |= 0x20;
}

void Ystructure_fix_valid_orient(int o) {
  if (!S.inst || o < 0 || o > 7) return;
  // Each allowed orientation has one bit, so 0 and 3 together give 0x09.
  S.inst->valid_orient |= (unsigned char)(1 << o);
  S.inst->flags |= 0x20;
}

void Ystructure_fix_end() {
  if (!S.inst || !S.inst->fixcons) return;
  // Type 3 is the word ORIENT: its constraint is dropped here and no location reaches the hook.
  if (S.inst->fixcons->type == 3) {
    Ystructure_free_fixcons(S.inst);
    return;
  }
  // The hook runs once per location, the newest first.
  for (YFIXLOC *loc = S.inst->fixcons->locs; loc; loc = loc->next) Ystructure_hook(YHOOK_FIX_END, S.inst, loc);
}

void Ystructure_free_fixcons(YINST *inst) {
  if (!inst) return;
  Ystructure_fixcons_free(inst->fixcons);
  inst->fixcons = nullptr;
  // The class is derived from the constraint and must not outlive it.
  inst->cls = 0;
}

int Ystructure_fix_exists() { return 0; }

// ---- Pads ----

YPAD *Ystructure_add_pad(int kind) {
  // Only creates the record; the caller puts it into the tree. By default any side is allowed,
  // over the full range 0 to 1.
  YPAD *p = YCALLOC(1, YPAD);
  p->kind = kind;
  p->exact_orient = -1;
  p->low = 0;
  p->high = 1.0f;
  p->any_side = 1;
  return p;
}

YPAD *_Ystructure_io(const char *name) { return find_pad(YPAD_PAD, name); }
YPAD *_Ystructure_io_pg(const char *name) { return find_pad(YPAD_GROUP, name); }

YPAD *Ystructure_io(const char *name) {
  // Stored even when null, so that later pad calls do not change the pad selected before.
  S.pad = _Ystructure_io(name);
  if (!S.pad) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_io", "pad instance %s can not be found\n", name ? name : "");
    Ystructure_abortG = 1;
  }
  return S.pad;
}

void Ystructure_io_restrict(const char *letters) {
  if (Ystructure_abortG || !S.pad || !letters) return;
  // Cleared before the letters are read, so even an empty string ends the freedom to use any side.
  // Letters from several calls add up.
  S.pad->any_side = 0;
  for (const char *c = letters; *c; c++) {
    switch (*c) {
      case 'B': S.pad->bottom = 1; break;
      case 'L': S.pad->left = 1; break;
      case 'R': S.pad->right = 1; break;
      case 'T': S.pad->top = 1; break;
      default:
        Ymessage_print2(YMSG_ERROR, "Ystructure_io_restrict", "side restriction not specified properly for pad:%s\n",
                        pad_name(S.pad));
        Ystructure_abortG = 1;
        return;
    }
  }
}

void Ystructure_io_sidespace(double low, double high) {
  if (Ystructure_abortG || !S.pad) return;
  S.pad->space_given = 1;
  const char *name = pad_name(S.pad);
  // Each limit is tested separately: -0.2 and 1.5 give two messages. The values are stored even
  // when a test fails.
  if (low > 1 || high > 1) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_io_sidespace", "side space must be less or equal to 1.0 for pad: %s\n", name);
    Ystructure_abortG = 1;
  }
  if (low < 0 || high < 0) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_io_sidespace", "side space must be greater or equal to 0.0 for pad: %s\n",
                    name);
    Ystructure_abortG = 1;
  }
  if (high < low) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_io_sidespace", "side space upper bound must be >= to lower bound for pad:%s\n",
                    name);
    Ystructure_abortG = 1;
  }
  S.pad->low = (float)low;
  S.pad->high = (float)high;
}

void Ystructure_exact(int rect, double a, double b, double c, double d) {
  if (Ystructure_abortG || !S.pad) return;
  YPAD *p = S.pad;
  // The side is chosen first because apply_side depends on it.
  choose_side(p);
  // Bit 0x01 is the one Ystructure_exact_check counts.
  p->flags = (unsigned char)((p->flags | 0x01 | 0x04) & ~0x08);
  // A rectangle is reduced to its centre, so (0, 0) to (10, 4) gives (5, 2). Otherwise a and b are
  // the position, and c and d are ignored.
  p->x = rect ? (a + c) / 2 : a;
  p->y = rect ? (b + d) / 2 : b;
  place_instance(p);
  p->exact_orient = -1;
  apply_side(p);
}

void _Ystructure_relative(double x, double y, const char *origin) {
  if (Ystructure_abortG || !S.pad) return;
  YPAD *p = S.pad;
  // Bit 0x40 tells Ystructure_endpad that the position still has to be completed. The two origin
  // bits are cleared so that an earlier origin does not linger.
  p->flags = (unsigned char)((p->flags | 0x40) & ~0x30);
  p->x = x;
  p->y = y;
  place_instance(p);
  p->exact_orient = -1;
  // A missing origin counts as 'C', which sets neither origin bit and so causes no shift.
  char c = origin && *origin ? origin[0] : 'C';
  if (c == 'B' || c == 'L')
    p->flags |= 0x10;
  else if (c == 'R' || c == 'T')
    p->flags |= 0x20;
  else if (c != 'C') {
    Ymessage_print2(YMSG_ERROR, "Ystructure_relative", "Unknown origin keyword:%s.\n", origin);
    Ymessage_print2(YMSG_ERROR, "Ystructure_relative", "Ignored.\n");
  }
}

// The side may not be known yet, so the value is stored for both axes.
void Ystructure_relative(double v, const char *origin) { _Ystructure_relative(v, v, origin); }

// Has to follow Ystructure_exact, which resets the stored orientation to -1 and gives the instance
// that of its side.
void Ystructure_exact_orient(int o) {
  if (Ystructure_abortG || !S.pad) return;
  S.pad->exact_orient = (short)o;
  if (S.pad->inst) S.pad->inst->orient = (unsigned char)o, ++Ystructure_inst_changesG;
}

void Ystructure_pad_setup(YPAD *pad) { S.pad = pad; }

void Ystructure_base_orient(int o) {
  if (S.pad) S.pad->base_orient = (short)o;
}

// Completes a pad set by _Ystructure_relative; other pads are left as they are. It belongs after
// the side restrictions, since the side is chosen here.
void Ystructure_endpad() {
  if (Ystructure_abortG || !S.pad || !(S.pad->flags & 0x40)) return;
  YPAD *p = S.pad;
  choose_side(p);
  // When the two values differ, the one along the chosen side is copied to the other, so both
  // carry the same position into the shift.
  if (fabs(p->x - p->y) >= 0.00001) {
    if (p->side == 1 || p->side == 3) p->x = p->y;
    if (p->side == 2 || p->side == 4) p->y = p->x;
  }
  if ((p->flags & 0x30) && p->inst && p->inst->model) {
    // Moves the pad by half its model's extent when the position names an edge. With an extent of
    // 10, bit 0x10 adds 5 and bit 0x20 subtracts 5; base_orient above 3 selects the other extent.
    double half = (p->base_orient > 3 ? p->inst->model->extent[0] : p->inst->model->extent[1]) / 2.0;
    double shift = p->flags & 0x10 ? half : -half;
    p->x += shift;
    p->y += shift;
  }
  place_instance(p);
  apply_side(p);
}

void Ystructure_exact_check() {
  if (!pad_treeG) return;
  int pads = 0, exact = 0;
  for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0)) {
    YPAD *p = static_cast<YPAD *>(d);
    if (p->kind != YPAD_PAD) continue;
    pads++;
    exact += (p->flags & 0x01) != 0;
  }
  // Warns only about a mixture; no exact pads at all, or all of them exact, is fine.
  if (exact && exact != pads)
    Ymessage_print2(YMSG_WARNING, "Ystructure_exact_check", "exact constraints: %d do not match number of pads :%d\n",
                    exact, pads);
}

// ---- Pad groups ----

YPAD *Ystructure_pg_init(const char *name, int value) {
  if (Ystructure_abortG || !name) return nullptr;
  if (_Ystructure_io_pg(name)) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_pg_init", "padgroup %s is not unique\n", name);
    Ystructure_abortG = 1;
    return nullptr;
  }
  YPAD *g = Ystructure_add_pad(YPAD_GROUP);
  // Membership 3 marks a group inside no other; Ystructure_pg_add changes it to 2 when the group
  // is nested, and gives pads 1.
  g->membership = 3;
  g->group_value = (unsigned char)value;
  // The name must be in place before the insert, since the tree is searched by it.
  g->name = Ystructure_strdup(name);
  g->members = YVECTOR_CALLOC(1, 20, YPAD *);
  Yrbtree_insert(pad_treeG, g);
  S.pad = g;
  return g;
}

void Ystructure_pg_add(const char *name, int order) {
  if (Ystructure_abortG || !S.pad || S.pad->kind != YPAD_GROUP) return;
  YPAD *m = _Ystructure_io(name);
  // Pads are tried first, so a pad hides a group of the same name.
  if (!m) m = _Ystructure_io_pg(name);
  if (!m) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_pg_add", "pad instance %s can not be found\n", name ? name : "");
    Ystructure_abortG = 1;
    return;
  }
  // The old state of the bit is read before it is set, as it tells whether the member already
  // belongs to a group.
  bool was_member = m->flags & 0x80;
  m->flags |= 0x80;
  if (was_member && (m->membership == 1 || m->membership == 2)) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_pg_add", m->kind == YPAD_PAD ? "pad %s was include in more than 1 pad group\n"
                                                                        : "padgroup %s was include in more than 1 pad group\n",
                    name);
    Ystructure_abortG = 1;
    return;
  }
  YPAD *g = S.pad;
  // Members grow in blocks of 20: with 20 stored, the vector becomes 40 long before the 21st. Zero
  // is excluded because Ystructure_pg_init already made the first block.
  if (g->nummembers % 20 == 0 && g->nummembers)
    g->members = YVECTOR_REALLOC(g->members, 1, g->nummembers + 20, YPAD *);
  g->members[++g->nummembers] = m;
  m->order = (unsigned char)order;
  m->membership = m->kind == YPAD_PAD ? 1 : 2;
}

int Ystructure_pg_delete(const char *name) {
  YPAD *g = _Ystructure_io_pg(name);
  if (!g) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_pg_delete", "pad group %s does not exist.\n", name ? name : "");
    return 0;
  }
  _Ystructure_pg_delete(g, 1);
  return 1;
}

// Dissolves a group: its pads take over the group's side limits and become free again, while
// nested groups are deleted along with it. The flag is 1 for the group asked for and 0 for nested
// ones.
void _Ystructure_pg_delete(YPAD *g, int flag) {
  if (!g) return;
  Yrbtree_deleteItem(pad_treeG, g, nullptr);
  for (int i = 1; i <= g->nummembers; i++) {
    YPAD *m = g->members[i];
    if (m->kind == YPAD_GROUP) {
      _Ystructure_pg_delete(m, 0);
      continue;
    }
    m->any_side = g->any_side;
    m->left = g->left;
    m->top = g->top;
    m->right = g->right;
    m->bottom = g->bottom;
    m->membership = 0;
    m->flags &= (unsigned char)~0x80;
  }
  YVECTOR_FREE(g->members, 1);
  // Only a nested group has a parent that still lists it. Recursive calls skip this search because
  // their parent is being deleted as well.
  if (flag && g->membership == 2) {
    for (void *d = Yrbtree_enumerate(pad_treeG, 1); d; d = Yrbtree_enumerate(pad_treeG, 0)) {
      YPAD *other = static_cast<YPAD *>(d);
      if (other->kind != YPAD_GROUP) continue;
      for (int i = 1; i <= other->nummembers; i++)
        if (other->members[i] == g) {
          // The last member fills the gap, which changes the order: removing A from A, B, C leaves
          // C, B.
          other->members[i] = other->members[other->nummembers--];
          break;
        }
    }
  }
  // The current pad must not point at the group about to be freed.
  if (S.pad == g) S.pad = nullptr;
  Ymalloc_free(g->name);
  Ymalloc_free(g);
}

// ---- Placement groups ----

void Ystructure_group_install(YGROUP_OPS *ops, void *client) {
  // The record is created once and then reused. Callbacks and client are kept as pointers and must
  // stay valid; null callbacks turn the group calls off.
  if (!groupS) groupS = YCALLOC(1, YGROUP_RECORD);
  groupS->ops = ops;
  groupS->client = client;
}

void Ystructure_group_init(const char *name, int kind, int w1, int w2) {
  if (!groupS || !groupS->ops) return;
  // A name may be left over, since Ystructure_group_end returns early after an abort without
  // releasing it.
  Ymalloc_free(groupS->name);
  groupS->name = Ystructure_strdup(name);
  groupS->kind = kind;
  groupS->w1 = w1;
  groupS->w2 = w2;
  if (groupS->ops->start) groupS->ops->start(groupS, groupS->client);
}

void Ystructure_group_add(const char *name) {
  if (!groupS || !groupS->ops) return;
  YINST *inst = Ystructure_inst_find(name);
  if (!inst) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_group_add", "instance %s not found in group:%s\n", name ? name : "",
                    groupS->name ? groupS->name : "");
    // The abort flag also keeps Ystructure_group_end from calling the end callback for this group.
    Ystructure_abortG = 1;
    return;
  }
  if (groupS->ops->add) groupS->ops->add(groupS, inst);
}

void Ystructure_group_end() {
  if (Ystructure_abortG || !groupS || !groupS->ops) return;
  if (groupS->ops->end) groupS->ops->end(groupS, groupS->client);
  Ymalloc_free(groupS->name);
  // Cleared so that the next Ystructure_group_init does not free the same name again.
  groupS->name = nullptr;
}

// ---- Freeways ----

void Ystructure_add_freeway(int x1, int y1, int x2, int y2) {
  if (Ystructure_abortG) return;
  if (!fpga_infoG) fpga_infoG = YCALLOC(1, YFPGAINFO);
  if (!fpga_infoG->freeways) fpga_infoG->freeways = Yrbtree_init(compare_freeway);
  YFREEWAY *f = YCALLOC(1, YFREEWAY);
  // The corners may come in any order: (5, 1) and (2, 7) become x 2 to 5 and y 1 to 7. This is
  // done before the insert because the tree's comparison reads these fields.
  f->x1 = x1 < x2 ? x1 : x2;
  f->x2 = x1 < x2 ? x2 : x1;
  f->y1 = y1 < y2 ? y1 : y2;
  f->y2 = y1 < y2 ? y2 : y1;
  Yrbtree_insert(fpga_infoG->freeways, f);
  Ystructure_hook(YHOOK_FREEWAY, f, nullptr);
}

void Ystructure_fpga_extent(const char *word, int first, int second) {
  // No word selects entry 0. An unknown word gives 0 as well, so it has to abort before that entry
  // is overwritten.
  int code = word ? Ystructure_check_pin_type(word) : 0;
  if (word && !code) {
    Ymessage_print2(YMSG_ERROR, "Ystructure_fpga_extent", "Unknown pin type:%s for fpga pin extent on line:%d\n",
                    word, Yckt_line());
    Ystructure_abortG = 1;
  }
  if (Ystructure_abortG) return;
  if (!fpga_infoG) fpga_infoG = YCALLOC(1, YFPGAINFO);
  fpga_infoG->first[code] = first;
  fpga_infoG->second[code] = second;
}

// ---- Scan chains ----

void SAscan_start(const char *start_inst, const char *start_pin, const char *end_inst, const char *end_pin) {
  YSCANPATH *chain = YCALLOC(1, YSCANPATH);
  // The chain is linked in before its pins are looked up. If either pin is missing it stays
  // without a start, and SAscan_object then skips the objects meant for it.
  chain->next = scan_pathG;
  scan_pathG = chain;
  YGPIN *start = SAtime_pp_to_pin(start_inst, start_pin);
  YGPIN *end = SAtime_pp_to_pin(end_inst, end_pin);
  if (!start)
    Ymessage_print2(YMSG_ERROR, "SAscan_start", "Could not find scan start from pin pair (%s %s)\n", start_inst,
                    start_pin);
  if (!end)
    Ymessage_print2(YMSG_ERROR, "SAscan_start", "Could not find scan end pin pair (%s %s)\n", end_inst, end_pin);
  if (start && end) {
    chain->start = start;
    chain->end = end;
  }
}

void SAscan_object(const char *in_inst, const char *in_pin, const char *out_inst, const char *out_pin) {
  YGPIN *in = SAtime_pp_to_pin(in_inst, in_pin);
  YGPIN *out = SAtime_pp_to_pin(out_inst, out_pin);
  if (!in)
    Ymessage_print2(YMSG_ERROR, "SAscan_object", "Could not find scan input pin pair (%s %s)\n", in_inst, in_pin);
  if (!out)
    Ymessage_print2(YMSG_ERROR, "SAscan_object", "Could not find scan output pin pair (%s %s)\n", out_inst, out_pin);
  YSCANPATH *chain = scan_pathG;
  // The newest chain takes the objects, provided both of its end pins were found.
  if (!chain || !chain->start) return;
  YSCANOBJ *o = YCALLOC(1, YSCANOBJ);
  // A pin that was not found is reported above, but the object is still recorded with null in its
  // place.
  o->in = in;
  o->out = out;
  // The last pointer allows appending without a walk and keeps the objects in the order of the
  // calls.
  if (chain->last)
    chain->last->next = o;
  else
    chain->first = o;
  chain->last = o;
}
