// The rows: building, masks, ordering, super rows, row separation and lookup.
#include "yrow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "rules.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ytrans.h"

// Holds the placement rows as 1-based pointer arrays and turns a sequence of builder calls into a
// sorted, numbered row set. Yblk_newrow makes one row the current one, and the option setters
// after it change that row through current(). Yblk_end then checks the count, sorts, cuts the rows
// by the masks and has Yblk_update_barray derive the row separation and super rows. Without masks,
// barrayG and ubarrayG are the same array after Yblk_end; with masks, barrayG is a separate array
// of pieces and ubarrayG keeps the uncut rows. Code that changes rows afterwards first calls
// adopt_pieces, so that one array is left, and runs Yblk_end again.
YBLOCK **barrayG = nullptr;
int numRowsG = 0;
YBLOCK **ubarrayG = nullptr;
int userRowsG = 0;
YSUPERROW *sarrayG = nullptr;
int superRowsG = 0;
double total_row_lengthG = 0.0;

namespace {

int currentG = 0;       // the row the per-row builders change
int slotsG = 0;         // rows with a record in barrayG
// Rows the ROWS statement announced.  Records are made as the rows are read
// (numRowsG counts those), never for a count alone.
int declaredG = 0;
int poolG = 0;          // YBLOCK records
// Largest class number accepted. It also sets the length of every altclass bit set, so it is read
// once and then kept.
int class_limitG = 0;
bool limit_readG = false;
int halfheightG = 0;
int maintainG = 0;
int mask_exceptionsG = 0;
// Severity of the overlap messages from super_pass, switched by Yblk_buildsuper_mtype.
int overlap_levelG = YMSG_ERROR;
YBLKMASK *masksG = nullptr;
double rowsepG = 1.0;
// Set once a separation is stored. Yblk_calc_rowsep(0) then answers the stored value even if the
// rows have changed since.
bool rowsep_doneG = false;

YBLOCK *new_record() { return static_cast<YBLOCK *>(Ycalloc_blk(poolG, sizeof(YBLOCK))); }

// Answers null when no row is current or the number lies outside 1..numRowsG; the option setters
// rely on this to do nothing.
YBLOCK *current() {
  if (currentG < 1 || currentG > numRowsG || !barrayG) return nullptr;
  return barrayG[currentG];
}

bool vertical(const YBLOCK *b) { return b->orient & YBLK_VERTICAL; }

// Horizontal rows first; by bottom (left), then by centre x (y) truncated.
int yblk_row_compare(const YBLOCK *a, const YBLOCK *b) {
  if (vertical(a) != vertical(b)) return vertical(a) ? 1 : -1;
  double a1 = vertical(a) ? a->left : a->bottom, b1 = vertical(b) ? b->left : b->bottom;
  // Edges closer than 1e-5 count as level, so the centres decide. Centres 10.2 and 10.9 differ by
  // -0.7, which truncates to 0: the rows compare equal and the stable sort keeps their order.
  if (std::fabs(a1 - b1) >= 1e-5) return a1 < b1 ? -1 : 1;
  // Truncated as a whole number, without a conversion that huge values overflow.
  double d = std::trunc(vertical(a) ? a->cy - b->cy : a->cx - b->cx);
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// Element 0 is unused, so the sorted range is rows[1] to rows[n].
void sort_rows(YBLOCK **rows, int n) {
  if (!rows || n < 2) return;  // no rows read, or one: nothing to order
  std::stable_sort(rows + 1, rows + n + 1,
                   [](const YBLOCK *a, const YBLOCK *b) { return yblk_row_compare(a, b) < 0; });
}

void count_message(const char *format, int found) {
  Ymessage_print2(YMSG_ERROR, "readblock", "wrong number of rows specified!\n");
  Ymessage_print2(YMSG_ERROR, nullptr, format, declaredG, found);
  Yprogram_exit(1);
}

// Answers n when it lies in 0..class_limitG; otherwise reports it and answers 1, so callers can
// use the result as a bit index.
int check_class(int n) {
  if (n >= 0 && n <= class_limitG) return n;
  Ymessage_print2(YMSG_ERROR, "readblck", "block class is less than one ");
  Ymessage_print2(YMSG_ERROR, nullptr, "or greater than the limit(%d)\n", class_limitG);
  Ymessage_print2(YMSG_ERROR, nullptr, "current block: %d.  Check .con file.\n", currentG);
  Ymessage_print2(YMSG_ERROR, nullptr, "Continuing with no constraint.\n");
  return 1;
}

// Words needed for bits 0 to class_limitG inclusive. A limit of 31 fits in one word, while 32
// needs two because class 32 is bit 0 of the second.
int class_words() { return class_limitG / 32 + 1; }

// Frees what a row record owns (its exceptions, supply and alternative classes).
void free_row_lists(YBLOCK *b) {
  while (YBLKEXCEPT *e = b->except) {
    // Unlinked before it is freed, since the next pointer lives in the record being released.
    b->except = e->next;
    Ymalloc_free(e);
  }
  if (b->supply) Ymalloc_free(b->supply);
  if (b->altclass) Ymalloc_free(b->altclass);
  b->supply = nullptr;
  b->altclass = nullptr;
}

void free_row(YBLOCK *b) {
  free_row_lists(b);
  Yfree_blk(poolG, b);
}

// A copy that owns its own lists.
YBLOCK *copy_row(const YBLOCK *b) {
  YBLOCK *c = new_record();
  *c = *b;
  // The structure copy brought over the source's pointers. Each list is replaced by a duplicate,
  // otherwise freeing one row would leave the other with dangling lists.
  c->except = nullptr;
  // Appending through the tail pointer keeps the exceptions in their original order.
  YBLKEXCEPT **tail = &c->except;
  for (const YBLKEXCEPT *e = b->except; e; e = e->next) {
    *tail = static_cast<YBLKEXCEPT *>(Ymalloc_calloc(1, sizeof(YBLKEXCEPT)));
    (*tail)->low = e->low;
    (*tail)->high = e->high;
    tail = &(*tail)->next;
  }
  if (b->supply) {
    c->supply = static_cast<char *>(Ymalloc_calloc(1, (long)strlen(b->supply) + 1));
    strcpy(c->supply, b->supply);
  }
  if (b->altclass) {
    c->altclass = static_cast<unsigned *>(Ymalloc_calloc(class_words(), sizeof(unsigned)));
    memcpy(c->altclass, b->altclass, class_words() * sizeof(unsigned));
  }
  return c;
}

// Recomputes what follows from left and right after a cut in x. The length is cut to whole units:
// a piece from 0 to 10.7 gets length 10 and centre 5.35.
void refile(YBLOCK *b) {
  b->cx = (b->left + b->right) / 2;
  b->length = b->first_length = std::trunc(b->right - b->left);
}

// Releases the records and then the pointer array, and nulls the caller's pointer. Null entries
// are skipped, and count must cover spare records too, hence slotsG at the callers.
void free_rows(YBLOCK **&rows, int count) {
  if (!rows) return;
  for (int i = 1; i <= count; i++)
    if (rows[i]) free_row(rows[i]);
  Ymalloc_free(rows);
  rows = nullptr;
}

// Frees only the member lists; the rows they point to belong to the row arrays.
void free_super() {
  for (int i = 1; sarrayG && i <= superRowsG; i++) Ymalloc_free(sarrayG[i].rows);
  if (sarrayG) Ymalloc_free(sarrayG);
  sarrayG = nullptr;
  superRowsG = 0;
}

// Works on copies of all rows in two passes: negative-class masks may first become exceptions,
// then the remaining masks split or reclassify rows. Pieces left with a negative class are
// dropped, and the survivors form a new barrayG.
void yblk_apply_masks() {
  std::vector<YBLOCK *> rows;
  for (int i = 1; i <= numRowsG; i++) rows.push_back(copy_row(barrayG[i]));
  auto meets = [](const YBLOCK *b, const YBLKMASK *m) { return b->left <= m->x2 && b->right >= m->x1; };
  if (mask_exceptionsG) {
    std::vector<std::vector<std::pair<double, double>>> spans(rows.size());
    for (YBLKMASK *m = masksG; m; m = m->next) {
      // Masks turned into exceptions are marked applied, so the cutting pass skips them and a
      // later Yblk_end does not add the same exceptions again.
      if (m->cls >= 0 || m->applied) continue;
      for (size_t i = 0; i < rows.size(); i++)
        if (meets(rows[i], m)) {
          spans[i].push_back({m->x1, m->x2});
          m->applied = 1;
        }
    }
    for (size_t i = 0; i < rows.size(); i++) {
      std::sort(spans[i].begin(), spans[i].end());
      // Merges overlapping or touching spans so each stretch is excepted once. Spans 10..30,
      // 20..50 and 50..60 give one exception 10..60, which is then clipped to the row.
      for (size_t k = 0; k < spans[i].size();) {
        double lo = spans[i][k].first, hi = spans[i][k].second;
        for (k++; k < spans[i].size() && spans[i][k].first <= hi; k++) hi = std::max(hi, spans[i][k].second);
        Yblk_except(rows[i], std::max(lo, rows[i]->left), std::min(hi, rows[i]->right));
      }
    }
  }
  for (YBLKMASK *m = masksG; m; m = m->next) {
    if (m->applied) continue;
    // The count is fixed before the loop, so pieces appended for this mask are not tested against
    // it again; the next masks do see them.
    size_t n = rows.size();
    for (size_t i = 0; i < n; i++) {
      YBLOCK *b = rows[i];
      // Only a positive overlap in x cuts: touching ends would leave empty pieces.
      if (!(b->left < m->x2 && b->right > m->x1)) continue;
      if (Yproject_overlap(b->bottom, b->top, m->y1, m->y2) <= 0) continue;
      double left = b->left, right = b->right;
      // The mask spans the whole row in x, so only the class changes and no piece is made.
      if (m->x1 <= left && right <= m->x2) {
        b->cls = (short)m->cls;
        refile(b);
      } else if (left < m->x1 && right <= m->x2) {
        YBLOCK *piece = copy_row(b);
        b->right = m->x1;
        refile(b);
        piece->left = m->x1;
        piece->cls = (short)m->cls;
        refile(piece);
        rows.push_back(piece);
      } else if (m->x1 <= left && m->x2 < right) {
        YBLOCK *piece = copy_row(b);
        b->left = m->x2;
        refile(b);
        piece->right = m->x2;
        piece->cls = (short)m->cls;
        refile(piece);
        rows.push_back(piece);
      } else {
        // The mask lies strictly inside, giving three pieces. A row 0..100 under a mask 40..60 of
        // class 2 becomes 0..40 and 60..100 in the old class and 40..60 in class 2. Both copies
        // are taken before b is shortened, since rest needs the original right end.
        YBLOCK *middle = copy_row(b), *rest = copy_row(b);
        b->right = m->x1;
        refile(b);
        middle->left = m->x1;
        middle->right = m->x2;
        middle->cls = (short)m->cls;
        refile(middle);
        rest->left = m->x2;
        refile(rest);
        rows.push_back(middle);
        rows.push_back(rest);
      }
    }
  }
  // Orders by left edge only; Yblk_update_barray later applies the full row order.
  std::stable_sort(rows.begin(), rows.end(), [](const YBLOCK *a, const YBLOCK *b) { return a->left < b->left; });
  // ubarrayG keeps the rows as given; barrayG becomes a new array.
  barrayG = static_cast<YBLOCK **>(Ymalloc_calloc((long)rows.size() + 1, sizeof(YBLOCK *)));
  int kept = 0;
  for (YBLOCK *b : rows) {
    // Negative classes are removed only now, after all masks have run, so a mask applied later can
    // still give such a piece a valid class.
    if (b->cls < 0) {
      free_row(b);
      continue;
    }
    barrayG[++kept] = b;
    b->row = kept;
  }
  numRowsG = kept;
}

// One pass over a run of rows; with fill set, the super rows get their members.
int super_pass(int first, int last, bool vert, int start, bool fill, bool *shared, bool *overlap) {
  int count = start;
  double span_lo = 0, span_hi = 0, running = 0;
  for (int i = first; i <= last; i++) {
    YBLOCK *b = barrayG[i];
    double lo = vert ? b->bottom : b->left, hi = vert ? b->top : b->right;
    double low_edge = vert ? b->left : b->bottom, high_edge = vert ? b->right : b->top;
    bool open_new = true;
    if (i > first && low_edge < running) {
      // The test is against the joint span of the super row, which also covers gaps between its
      // members. Only the counting pass reports, so each overlap is printed once per build.
      if (Yproject_overlap(lo, hi, span_lo, span_hi) > 0) {
        if (!fill) {
          char t[4][64];
          Ymessage_print2(overlap_levelG, "build_super_array",
                          vert ? "Rows overlap vertical row @ (%s %s) (%s %s)\n" : "Rows overlap row @ (%s %s) (%s %s)\n",
                          Yscale_out_string(t[0], b->left, 0), Yscale_out_string(t[1], b->bottom, 0),
                          Yscale_out_string(t[2], b->right, 0), Yscale_out_string(t[3], b->top, 0));
        }
        *overlap = true;
      } else {
        open_new = false;
        span_lo = std::min(span_lo, lo);
        span_hi = std::max(span_hi, hi);
        *shared = true;
      }
    }
    if (open_new) {
      count++;
      span_lo = lo;
      span_hi = hi;
    }
    // The first row sets the edge directly; taking the maximum with the initial 0 would be wrong
    // for rows at negative coordinates.
    running = i == first ? high_edge : std::max(running, high_edge);
    if (fill) {
      YSUPERROW &s = sarrayG[count];
      s.rows = static_cast<YBLOCK **>(s.rows ? Ymalloc_realloc(s.rows, (long)(s.count + 1) * sizeof(YBLOCK *))
                                             : Ymalloc_calloc(1, sizeof(YBLOCK *)));
      s.rows[s.count++] = b;
      b->super = count;
    }
  }
  return count;
}

// Counts first, then allocates and fills with the same pass, so both runs must reach the same
// numbers. The sort puts horizontal rows first, so h splits the array into two runs, and the
// vertical run continues the numbering. Answers 1 when rows overlap.
int build_super_array() {
  free_super();
  int h = 0;
  while (h < numRowsG && !vertical(barrayG[h + 1])) h++;
  bool shared = false, overlap = false;
  int count = super_pass(1, h, false, 0, false, &shared, &overlap);
  count = super_pass(h + 1, numRowsG, true, count, false, &shared, &overlap);
  // When no two rows share a super row nothing is allocated: sarrayG stays null and superRowsG 0.
  if (!shared) return overlap;
  sarrayG = static_cast<YSUPERROW *>(Ymalloc_calloc(count + 1, sizeof(YSUPERROW)));
  superRowsG = count;
  bool ignored = false, ignored2 = false;
  int filled = super_pass(1, h, false, 0, true, &ignored, &ignored2);
  super_pass(h + 1, numRowsG, true, filled, true, &ignored, &ignored2);
  return overlap;
}

// Ratio of gaps to row heights along the vertical line at x. Rows 0..10, 15..25 and 30..40 have
// gaps 5 + 5 and counted heights 10 + 10, so the result is 0.5. The lowest row's height is not
// counted, as it has no gap below it.
double sample_rowsep(double x) {
  // The leading null fills the unused element 0 that sort_rows expects.
  std::vector<YBLOCK *> hit(1, nullptr);
  for (int i = 1; i <= numRowsG; i++)
    if (barrayG[i]->left <= x && x <= barrayG[i]->right) hit.push_back(barrayG[i]);
  int n = (int)hit.size() - 1;
  if (n < 2) return 1.0;
  sort_rows(hit.data(), n);
  double gaps = 0, heights = 0;
  for (int i = 2; i <= n; i++) {
    gaps += hit[i]->bottom - hit[i - 1]->top;
    heights += hit[i]->top - hit[i]->bottom;
  }
  return heights != 0 ? gaps / heights : 1.0;
}

// After masks barrayG holds new pieces and ubarrayG the rows as given.
// Changing the rows works on the pieces: the given rows are released.
void adopt_pieces() {
  if (ubarrayG && ubarrayG != barrayG) {
    // slotsG still counts the records of the given rows, spares included, so it must be used here
    // before it takes the count of the pieces.
    free_rows(ubarrayG, slotsG);
    slotsG = numRowsG;
  }
  ubarrayG = nullptr;
}

// Gives row n a record; the pointer array grows by doubling.
void ensure_slot(int n) {
  if (n <= slotsG) return;
  bool fresh = !barrayG;
  barrayG = YVECTOR_GROW(barrayG, 0, n, YBLOCK *);
  if (fresh) barrayG[0] = nullptr;
  while (slotsG < n) barrayG[++slotsG] = new_record();
}

}  // namespace

// Starts a new set of rows but keeps the array and its records for reuse; Yblk_free is what
// releases them.
void Yblk_init() {
  adopt_pieces();
  numRowsG = 0;
  declaredG = 0;
  currentG = 0;
  halfheightG = 0;
  total_row_lengthG = 0.0;
  // Read once per process, because rows already holding altclass sets depend on the word count
  // staying the same.
  if (!limit_readG) {
    limit_readG = true;
    class_limitG = Ystructure_max_class(0);
    masksG = nullptr;
  }
  if (!poolG) poolG = Ymalloc_blk_init(64, sizeof(YBLOCK));
}

void Yblk_rows(int n) {
  if (n < 1) {
    Ymessage_print2(YMSG_ERROR, "Yblk_rows", "No rows specified.\n");
    return;
  }
  if (!poolG) Yblk_init();
  declaredG = n;
}

// Advances to the next row and makes it current for the option setters. More rows than Yblk_rows
// announced, or a height below 1, is reported and ends the program.
YBLOCK *Yblk_newrow(double x1, double y1, double x2, double y2, int vert) {
  if (++currentG > declaredG) count_message("\t%d specified vs %d found.\n\n\n", currentG);
  ensure_slot(currentG);
  if (currentG > numRowsG) numRowsG = currentG;
  double length = vert ? y2 - y1 : x2 - x1;
  double height = vert ? x2 - x1 : y2 - y1;
  total_row_lengthG += length;
  if (height < 1) {
    char t[4][64];
    Ymessage_print2(YMSG_ERROR, nullptr, "block height is less than 1 for row:%d at\n", currentG);
    Ymessage_print2(YMSG_ERROR, nullptr, "                 (%s ", Yscale_out_string(t[0], x1, 0));
    Ymessage_print2(YMSG_ERROR, nullptr, "%s) ", Yscale_out_string(t[1], y1, 0));
    Ymessage_print2(YMSG_ERROR, nullptr, "(%s ", Yscale_out_string(t[2], x2, 0));
    Ymessage_print2(YMSG_ERROR, nullptr, "%s)\n", Yscale_out_string(t[3], y2, 0));
    Ymessage_print2(YMSG_ERROR, nullptr, "Must exit.\n");
    Yprogram_exit(1);
  }
  YBLOCK *b = barrayG[currentG];
  // Has to precede the clearing below, which would lose the only pointers to these lists.
  free_row_lists(b);  // a record kept from an earlier read (one that failed, say)
  *b = YBLOCK{};
  b->row = b->user = b->super = currentG;
  b->left = x1;
  b->right = x2;
  b->bottom = y1;
  b->top = y2;
  b->cx = (x1 + x2) / 2;
  b->cy = (y1 + y2) / 2;
  b->length = b->first_length = length;
  b->height = height;
  b->orient = vert ? YBLK_VERTICAL : 0;
  b->channel_below = b->channel_above = -1;
  return b;
}

// Appends one row and raises the announced count to match, so a following Yblk_end accepts it.
// Until then the row sits unsorted at the end.
YBLOCK *Yblk_addrow(double x1, double y1, double x2, double y2, int vert) {
  if (numRowsG < 1) {
    Yblk_init();
    Yblk_rows(1);
  } else {
    adopt_pieces();
    // Yblk_newrow increments first, so the new row lands at numRowsG + 1.
    currentG = numRowsG;
    Yblk_rows(numRowsG + 1);
  }
  return Yblk_newrow(x1, y1, x2, y2, vert);
}

YBLOCK *Yblk_pedestal(double x1, double y1, double x2, double y2) {
  bool same_x = std::fabs(x1 - x2) < 1e-5, same_y = std::fabs(y1 - y2) < 1e-5;
  char t[4][64];
  if (same_x && same_y) {
    Ymessage_print2(YMSG_ERROR, "Yblk_pedestal", "pedestal defined as a point: (%s %s)\n",
                    Yscale_out_string(t[0], x1, 0), Yscale_out_string(t[1], y1, 0));
    return nullptr;
  }
  if (!same_x && !same_y) {
    Ymessage_print2(YMSG_ERROR, "Yblk_pedestal",
                    "pedestal is not defined orthogonally.  Must be horizontal or vertical line. (%s %s) (%s %s)\n",
                    Yscale_out_string(t[0], x1, 0), Yscale_out_string(t[1], y1, 0), Yscale_out_string(t[2], x2, 0),
                    Yscale_out_string(t[3], y2, 0));
    return nullptr;
  }
  YBLOCK *b;
  if (same_y) {
    // One unit of height gets the line past the height check, then the box is flattened again. A
    // pedestal at y 50 ends with top and bottom 50, but keeps height 1 and cy 50.5 from the
    // temporary box.
    b = Yblk_newrow(x1, y1, x2, y2 + 1, 0);
    b->pedestal_offset = y1;
    b->top = b->bottom;
  } else {
    b = Yblk_newrow(x1, y1, x2 + 1, y2, 1);
    b->pedestal_offset = x1;
    b->right = b->left;
  }
  b->flags |= YBLK_PEDESTAL;
  return b;
}

void Yblk_pedestal_offset(double offset) {
  if (YBLOCK *b = current()) {
    b->pedestal_offset = offset;
    b->flags |= YBLK_PEDESTAL;
  }
}

int Yblk_pedestal_maintain(int v) {
  if (v >= 0) maintainG = v;
  return maintainG;
}

void Yblk_set_halfheight() {
  // The design-wide flag is set even when no row is current, and stays set until Yblk_init or
  // Yblk_free.
  if (YBLOCK *b = current()) b->flags |= YBLK_HALF_HEIGHT;
  halfheightG = 1;
}

int Yblk_halfheight() { return halfheightG; }

void Yblk_set_doubleheight() {
  if (YBLOCK *b = current()) b->flags |= YBLK_DOUBLE_HEIGHT;
}

void Yblk_mirror() {
  if (YBLOCK *b = current()) {
    // Toggles, so a second call restores the orientation, while the given flag stays set.
    b->orient ^= YBLK_MIRRORED;
    b->flags |= YBLK_MIRROR_GIVEN;
  }
}

void Yblk_length_fixed(int v) {
  // Only bit 0 of v counts: 1 sets the flag, 0 and 2 clear it.
  if (YBLOCK *b = current()) b->flags = (b->flags & ~YBLK_LENGTH_FIXED) | ((v & 1) ? YBLK_LENGTH_FIXED : 0);
}

void Yblk_ignore_length(int v) {
  if (YBLOCK *b = current()) b->flags = (b->flags & ~YBLK_IGNORE_LENGTH) | ((v & 1) ? YBLK_IGNORE_LENGTH : 0);
}

void Yblk_capacity(double value, int type) {
  YBLOCK *b = current();
  if (!b) return;
  switch (type) {
    case 1: b->cap_below = value; break;
    case 2: b->cap_above = value; break;
    case 3: b->channel_below = value; break;
    case 4: b->channel_above = value; break;
    default:
      Ymessage_print2(YMSG_ERROR, "Yblk_capacity", "Unknown capacity type for row:%d\n", currentG);
  }
}

void Yblk_align(int type) {
  if (YBLOCK *b = current()) b->flags = (b->flags & ~YBLK_ALIGN_MASK) | (unsigned)(type & 15);
}

void Yblk_align_layerid(int id) {
  YBLOCK *b = current();
  if (!b) return;
  // Keeps bits 0 to 11 and clears the old layer, so an invalid id leaves the row with layer 0. An
  // id of 3 adds 0x3000.
  b->flags &= (1u << YBLK_LAYER_SHIFT) - 1;
  if (id >= 1)
    b->flags |= (unsigned)id << YBLK_LAYER_SHIFT;
  else
    Ymessage_print2(YMSG_WARNING, "blk_align_layerid", "Invalid id:%d.  Ignored.\n", id);
}

void Yblk_align_layer(const char *name) {
  YBLOCK *b = current();
  if (!b) return;
  int id = _Yreadpar_layer2id(name, 0);
  b->flags &= (1u << YBLK_LAYER_SHIFT) - 1;
  if (id >= 1)
    b->flags |= (unsigned)id << YBLK_LAYER_SHIFT;
  else
    Ymessage_print2(YMSG_WARNING, "blk_align_layer", "Can't find alignment layer:%s.  Ignored.\n", name);
}

void Yblk_class(int n) {
  n = check_class(n);
  if (YBLOCK *b = current()) b->cls = (short)n;
}

// Adds n and the row's own class as it stands at this call, so Yblk_class has to come first. Class
// 1 with alternative 35 sets bit 1 of word 0 and bit 3 of word 1.
void Yblk_altclass(int n) {
  n = check_class(n);
  YBLOCK *b = current();
  if (!b) return;
  if (!b->altclass) b->altclass = static_cast<unsigned *>(Ymalloc_calloc(class_words(), sizeof(unsigned)));
  b->altclass[b->cls / 32] |= 1u << (b->cls % 32);
  b->altclass[n / 32] |= 1u << (n % 32);
}

void Yblk_supply(const char *name) {
  YBLOCK *b = current();
  if (!b || !name) return;
  if (b->supply) Ymalloc_free(b->supply);
  b->supply = static_cast<char *>(Ymalloc_calloc(1, (long)strlen(name) + 1));
  strcpy(b->supply, name);
}

YBLOCK *Yblk_copy_row(const YBLOCK *row) { return copy_row(row); }

// Zero only asks. Other values are stored unchecked; current() answers null if they are out of
// range.
int Yblk_cur_block(int p) {
  if (p) currentG = p;
  return currentG;
}

void Yblk_except(YBLOCK *row, double low, double high) {
  YBLOCK *b = row ? row : current();
  if (!b) return;
  // Written as a negation so that a NaN bound fails too. Intervals shorter than 1e-5 are also
  // refused.
  if (!(low <= high && high - low >= 1e-5)) {
    char t[2][64];
    Ymessage_print2(YMSG_ERROR, "Yblk_except", "Invalid except in block %d : [%s", currentG,
                    Yscale_out_string(t[0], low, YSCALE_BLANK_AFTER));
    Ymessage_print2(YMSG_ERROR, nullptr, "%s]\n", Yscale_out_string(t[1], high, 0));
    return;
  }
  YBLKEXCEPT *e = static_cast<YBLKEXCEPT *>(Ymalloc_calloc(1, sizeof(YBLKEXCEPT)));
  e->low = low;
  e->high = high;
  YBLKEXCEPT **tail = &b->except;
  while (*tail) tail = &(*tail)->next;
  *tail = e;
}

// Masks are put at the head of the list, so the newest is applied first. Where two reclassifying
// masks cover the same stretch, the one given first is applied last and its class stays.
void Yblk_mask(int cls, double x1, double y1, double x2, double y2) {
  YBLKMASK *m = static_cast<YBLKMASK *>(Ymalloc_calloc(1, sizeof(YBLKMASK)));
  *m = {x1, y1, x2, y2, cls, 0, masksG};
  masksG = m;
}

void Yblk_mask_free() {
  while (YBLKMASK *m = masksG) {
    masksG = m->next;
    Ymalloc_free(m);
  }
}

int Yblk_mask_exceptions(int v) {
  if (v >= 0) mask_exceptionsG = v;
  return mask_exceptionsG;
}

void Yblk_end() {
  // Catches too few rows; Yblk_newrow has already caught too many.
  if (currentG != declaredG) count_message("\t%d specified vs %d found\n\n\n", currentG);
  adopt_pieces();
  ubarrayG = barrayG;
  userRowsG = numRowsG;
  sort_rows(barrayG, numRowsG);
  // Numbered before the masks run, so each piece copies the user index of the row it was cut from.
  for (int i = 1; i <= numRowsG; i++) barrayG[i]->row = barrayG[i]->user = barrayG[i]->super = i;
  if (masksG) yblk_apply_masks();
  Yblk_update_barray();
}

int Yblk_delete_row(int row) {
  if (row < 1 || row > numRowsG) {
    Ymessage_print2(YMSG_ERROR, "Yblk_delete_row", "row:%d is out of bounds (1..%d)\n", row, numRowsG);
    return 0;
  }
  if (numRowsG < 2) {
    Yblk_free();
    return 1;
  }
  adopt_pieces();
  // The removed record moves past the count, where it stays owned by the array as a spare.
  // Deleting row 2 of 5 puts row 5 in its place, and Yblk_end then restores the order and
  // numbering.
  std::swap(barrayG[row], barrayG[numRowsG]);
  numRowsG--;
  currentG = declaredG = numRowsG;
  Yblk_end();
  return 1;
}

void Yblk_free() {
  // Releases the given rows if masks made a separate array, leaving only barrayG to free. The
  // record pool and class limit stay for the next set.
  adopt_pieces();
  free_rows(barrayG, slotsG);
  free_super();
  slotsG = 0;
  userRowsG = 0;
  numRowsG = declaredG = 0;
  currentG = 0;
  halfheightG = 0;
  total_row_lengthG = 0.0;
}

// Answers 1 when rows overlap. Sorting is needed only for a separate array of pieces, as Yblk_end
// has already sorted a shared one.
int Yblk_update_barray() {
  if (barrayG != ubarrayG) {
    sort_rows(barrayG, numRowsG);
    for (int i = 1; i <= numRowsG; i++) barrayG[i]->row = i;
  }
  rowsepG = Yblk_calc_rowsep(0);
  return build_super_array();
}

// Averages three samples at 20, 50 and 80 percent of the rows' x extent: for 0..1000, at x 200,
// 500 and 800. Pass nonzero after the rows change to replace the stored value; with fewer than two
// rows the result is 1.0.
double Yblk_calc_rowsep(int recompute) {
  if (rowsep_doneG && !recompute) return rowsepG;
  rowsep_doneG = true;
  if (numRowsG <= 1) return rowsepG = 1.0;
  double lo = barrayG[1]->left, hi = barrayG[1]->right;
  for (int i = 2; i <= numRowsG; i++) {
    lo = std::min(lo, barrayG[i]->left);
    hi = std::max(hi, barrayG[i]->right);
  }
  double sum = 0;
  for (double f : {0.2, 0.5, 0.8}) sum += sample_rowsep(lo + f * (hi - lo));
  return rowsepG = sum / 3;
}

void Yblk_buildsuper_mtype(int t) { overlap_levelG = t ? YMSG_WARNING : YMSG_ERROR; }

// True when the two class sets share a class. Both arrays must have class_words() words; a null
// set matches nothing.
int Yblk_match(const unsigned *a, const unsigned *b) {
  if (!a || !b) return 0;
  for (int i = 0; i < class_words(); i++)
    if (a[i] & b[i]) return 1;
  return 0;
}

// Edges are inclusive, so a point on a shared edge goes to the lower row number. Without a hit,
// exact gives 0; otherwise the row with the nearest centre y wins, preferring rows that span x. A
// row 0..40 level with the point loses to a more distant row 0..100 when x is 50. Ties keep the
// lower number, and 0 means there are no rows.
int Yblk_find_row(double x, double y, int exact) {
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *b = barrayG[i];
    if (b->left <= x && x <= b->right && b->bottom <= y && y <= b->top) return i;
  }
  if (exact) return 0;
  int best = 0, best_any = 0;
  double d = 0, d_any = 0;
  for (int i = 1; i <= numRowsG; i++) {
    const YBLOCK *b = barrayG[i];
    double dy = std::fabs(b->cy - y);
    if (!best_any || dy < d_any) best_any = i, d_any = dy;
    if (b->left <= x && x <= b->right && (!best || dy < d)) best = i, d = dy;
  }
  return best ? best : best_any;
}

const char *Yblk_align_type(int type) {
  static constexpr const char *kNames[] = {"ALIGN_NONE",  "ALIGN_CENTER", "ALIGN_BOTTOM",
                                           "ALIGN_TOP",   "ALIGN_OFFSET", "ALIGN_SUPPLY_PINS"};
  return type >= 0 && type <= 5 ? kNames[type] : "ALIGN_UNKNOWN";
}
