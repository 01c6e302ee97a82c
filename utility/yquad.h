// Quad trees of rectangles: YQUAD files rectangles given with a data word;
// YQUADRECT files data words whose rectangle a caller function gives.
//
// Both accept any rectangle, whatever extent the tree was made with.  A
// rectangle meets a window when they overlap or touch (edges included).
// Enumerations give the entries in no fixed order.
#pragma once

#include "ytile.h"  // YRECT

struct YQUADNODE;
struct YQUADSTATE;

// An entry of a YQUAD: its rectangle, then its data word.
struct YQUADITEM {
  YRECT box;
  void *data;
  int dead;  // deleted while an enumeration was running (internal)
  int tag;   // a word the caller keeps with the entry (0 when added)
};

struct YQUAD {
  int count;  // number of entries
  double min_half;  // half size of the smallest cells
  YQUADNODE *root;
  YQUADSTATE *state;
};

// The two numbers are the caller's extent (low and high end) or its cell
// size and extent; a positive first number below the second is taken as the
// smallest cell size.  The tree covers any coordinates whatever they say.
YQUAD *Yquad_init(double a, double b);
YQUAD *Yquad_init(double x_low, double x_high, double y_low, double y_high);
YQUADITEM *Yquad_add(YQUAD *tree, const YRECT *box, void *data);
// The next entry meeting the window; previous null starts a new enumeration.
// One enumeration per tree at a time; entries deleted meanwhile are skipped.
YQUADITEM *Yquad_enumerate(YQUAD *tree, const YRECT *window, YQUADITEM *previous);
void Yquad_free_qenum(YQUAD *tree, YQUADITEM *item);  // ends an enumeration early
void Yquad_enumerate_callback(YQUAD *tree, const YRECT *window,
                              void (*callback)(YQUADITEM *item, YRECT *box, void *context), void *context);
// Removes the entry with this rectangle and data word; 0 when there is none.
int Yquad_deleteItem(YQUAD *tree, const YRECT *box, void *data);
int Yquad_size(YQUAD *tree);
void Yquad_optimize(YQUAD *tree);  // releases the parts of the tree that hold nothing
void Yquad_free(YQUAD *tree, void (*free_fn)(void *data));

// ---- Quad trees of caller records ----------------------------------------
struct YQUADRECT_INDEX;
typedef void (*YQUADRECT_RECTFUNC)(YRECT *out, void *data, void *client_data);
struct YQUADRECT {
  YQUAD *quad;
  YQUADRECT_RECTFUNC rect_fn;  // null: the data records begin with x1, y1, x2, y2
  void *client_data;
  YQUADRECT_INDEX *index;  // entries by data word
};
YQUADRECT *Yquadrect_init(YQUADRECT_RECTFUNC rect_fn, void *client_data);
void Yquadrect_add(YQUADRECT *tree, void *data);
// Calls visit(data, client) for every entry meeting the window.  A positive
// minimum size skips entries whose longer side is below it.
void _Yquadrect_walk(YQUADRECT *tree, const YRECT *window, double min_size, void (*visit)(void *data, void *client),
                     void *client, void *unused1 = nullptr, void *unused2 = nullptr, void *unused3 = nullptr,
                     void *unused4 = nullptr);
// Removes the entry of a data word; 0 when there is none.
int _Yquadrect_delete(YQUADRECT *tree, void *data);
// Removes the entries meeting the rectangle for which match(data, context)
// returns 0 (every one without a match function), calling free_fn(data,
// context) on each; returns how many went.
int _Yquadrect_delete(YQUADRECT *tree, const YRECT *rect, double unused, void (*free_fn)(void *data, void *context),
                      void *context, int (*match)(void *data, void *context), void *unused1 = nullptr,
                      void *unused2 = nullptr);
// The data of the entries meeting the window, one per call: start 1, then 0; null at the end.
void *Yquadrect_enumerate(YQUADRECT *tree, const YRECT *window, int start);
// The entry whose rectangle is nearest the point (0 inside); null for an empty tree.
void *Yquadrect_find_closest(YQUADRECT *tree, double x, double y, void *unused = nullptr);
int Yquadrect_size(YQUADRECT *tree);
void Yquadrect_free(YQUADRECT *tree, void (*free_fn)(void *data) = nullptr, void *unused = nullptr);
