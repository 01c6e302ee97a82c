// Interval trees: closed intervals [lo, hi] of doubles, each with a data word.
//
// Orders callers rely on:
// - Yinterval_enumerate2 gives the intervals in ascending order of lo; equal
//   lo values come in insertion order.
// - Yinterval_intersects2 gives the intervals that meet the query in the same
//   order.
//
// Query modes of Yinterval_intersects2 (s = a stored interval, [lo, hi] the query):
//   1  s meets the query, ends included:          s.lo <= hi && s.hi >= lo
//   2  s lies within the query:                   s.lo >= lo && s.hi <= hi
//   3  s overlaps the query's inside (touching ends do not count):
//                                                 s.lo < hi && s.hi > lo
//   4  s contains the query (with lo = hi: the point): s.lo <= lo && s.hi >= hi
// Any other mode is read as mode 1.
#pragma once

struct YINTERVAL_NODE;
struct YINTERVAL;
typedef void (*YINTERVAL_FREE)(void *data);

YINTERVAL *Yinterval_init(void *unused1, void *unused2);
void Yinterval_insert2(YINTERVAL *tree, double lo, double hi, void *data);

// Enumerations: start 1 for the first call, 0 for the next; each returns the
// data word and the bounds, null at the end.  Enumerate and intersect keep
// separate cursors, and deleting the current interval keeps them valid.
void *Yinterval_enumerate2(YINTERVAL *tree, int start, double *lo, double *hi);
void *Yinterval_intersects2(YINTERVAL *tree, double lo, double hi, int start, int mode, double *lo_out,
                            double *hi_out);
void Yinterval_deleteCurrentEnumerate(YINTERVAL *tree, YINTERVAL_FREE free_fn, void *unused);
void Yinterval_deleteCurrentInterval(YINTERVAL *tree, YINTERVAL_FREE free_fn, void *unused);

// The data word of an interval with exactly these bounds (the first inserted), or null.
void *Yinterval_search2(YINTERVAL *tree, double lo, double hi);
// The interval with the smallest lo, and the one with the largest hi; null when empty.
void *Yinterval_min(YINTERVAL *tree, double *lo, double *hi);
void *Yinterval_max(YINTERVAL *tree, double *lo, double *hi);
int Yinterval_size(YINTERVAL *tree);

// New trees; the input tree stays.  Compact gives the union (intervals that
// overlap or touch merged), complement the parts of [lo, hi] no interval
// covers, as closed intervals.  Their intervals carry a non-null marker word
// owned by the library: free these trees with a null free function (a free
// function is never called on the marker).
YINTERVAL *Yinterval_compact(YINTERVAL *tree);
YINTERVAL *Yinterval_complement(YINTERVAL *tree, double lo, double hi);

void Yinterval_empty(YINTERVAL *tree, YINTERVAL_FREE free_fn, void *unused);
void Yinterval_free(YINTERVAL *tree, YINTERVAL_FREE free_fn, void *unused);
