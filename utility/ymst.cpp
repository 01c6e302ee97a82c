// The spanning-tree point list and Prim's algorithm.
#include "ymst.h"

#include <cmath>

#include "ymalloc.h"

namespace {

// Grows a minimum spanning tree one edge per call. Points are numbered from 1 in the vectors of
// GmstS; for a point still outside the tree, distance and parent hold its cheapest link to the
// tree so far. Points are added first, then Ymst_enumerate is called with start 1 and after that
// with 0 until it answers 0. Points added in between have no link yet and need a new start.
constexpr double IN_TREE = 2251799813685248.0;  // 2^51: distance of a point to itself, or in the tree

struct MstState {
  int capacity = 0;
  int n = 0;
  double *x = nullptr, *y = nullptr, *distance = nullptr;
  int *parent = nullptr;
  int *data = nullptr;
  int color = 4;
  // Runs from 2 for the first edge to n for the last, which makes n - 1 edges.
  int cursor = 0;
};
MstState GmstS;

double distance(int i, int j) {
  if (i == j) return IN_TREE;
  return std::fabs(GmstS.x[i] - GmstS.x[j]) + std::fabs(GmstS.y[i] - GmstS.y[j]);
}

void allocate(int capacity, bool with_data) {
  if (capacity < 1) capacity = 1;
  GmstS.capacity = capacity;
  GmstS.n = 0;
  GmstS.x = YVECTOR_MALLOC(1, capacity, double);
  GmstS.y = YVECTOR_MALLOC(1, capacity, double);
  GmstS.distance = YVECTOR_MALLOC(1, capacity, double);
  GmstS.parent = YVECTOR_CALLOC(1, capacity, int);
  GmstS.data = with_data ? YVECTOR_CALLOC(1, capacity, int) : nullptr;
}

template <class T>
void grow(T *&vector, int capacity) {
  // A null vector stays null, so a list made without data words never gains them by growing.
  if (vector) vector = YVECTOR_REALLOC(vector, 1, capacity, T);
}

int add(double x, double y) {
  if (!GmstS.x) allocate(1, false);
  // Grows one point early: with capacity 4 the fourth point already doubles it to 8.
  if (GmstS.n + 1 >= GmstS.capacity) {
    GmstS.capacity = (GmstS.capacity < 1 ? 1 : GmstS.capacity) * 2;
    grow(GmstS.x, GmstS.capacity);
    grow(GmstS.y, GmstS.capacity);
    grow(GmstS.distance, GmstS.capacity);
    grow(GmstS.parent, GmstS.capacity);
    grow(GmstS.data, GmstS.capacity);
  }
  const int i = ++GmstS.n;
  GmstS.x[i] = x;
  GmstS.y[i] = y;
  return i;
}

// Step 1: every point hangs from point 1.
void start_tree() {
  for (int i = 2; i <= GmstS.n; ++i) {
    GmstS.parent[i] = 1;
    GmstS.distance[i] = distance(1, i);
  }
}

// Step 2, once: the nearest point outside the tree joins it; answers it.
int next_edge() {
  // 0 stands for no candidate yet, as points start at 1. On equal distances the lowest number
  // wins.
  int best = 0;
  for (int i = 2; i <= GmstS.n; ++i)
    if (GmstS.distance[i] < IN_TREE && (best == 0 || GmstS.distance[i] < GmstS.distance[best])) best = i;
  GmstS.distance[best] = IN_TREE;
  for (int k = 2; k <= GmstS.n; ++k) {
    if (GmstS.distance[k] >= IN_TREE) continue;
    // Only the point that just joined can offer a shorter link; the earlier ones were compared
    // when they joined.
    const double d = distance(best, k);
    if (d < GmstS.distance[k]) {
      GmstS.distance[k] = d;
      GmstS.parent[k] = best;
    }
  }
  return best;
}

}  // namespace

void Ymst_init(int capacity) { allocate(capacity, false); }
void Ymst_init_with_data(int capacity) { allocate(capacity, true); }

void Ymst_free() {
  if (GmstS.x) {
    YVECTOR_FREE(GmstS.x, 1);
    YVECTOR_FREE(GmstS.y, 1);
    YVECTOR_FREE(GmstS.distance, 1);
    YVECTOR_FREE(GmstS.parent, 1);
  }
  if (GmstS.data) YVECTOR_FREE(GmstS.data, 1);
  // The colour outlives the list; everything else returns to its initial state, and the next added
  // point allocates again.
  const int color = GmstS.color;
  GmstS = MstState{};
  GmstS.color = color;
}

void Ymst_clear() { GmstS.n = 0; }
int Ymst_addpt(double x, double y) { return add(x, y); }

// The word is dropped unless the list was made by Ymst_init_with_data.
int Ymst_addpt_data(double x, double y, int data) {
  const int i = add(x, y);
  if (GmstS.data) GmstS.data[i] = data;
  return data;
}

int Ymst_color(int color) { return GmstS.color = color; }
int Ymst_get_color() { return GmstS.color; }
int Ymst_count() { return GmstS.n; }

int Ymst_enumerate_data(double *x1, double *y1, double *x2, double *y2, int *data1, int *data2, int start) {
  if (start) {
    if (GmstS.n < 2) return 0;
    start_tree();
    GmstS.cursor = 2;
  } else if (++GmstS.cursor > GmstS.n) {
    return 0;
  }
  // For (0,0), (5,0), (5,1) the distances start as 5 and 6. Point 2 joins point 1, which shortens
  // point 3's link to 1 and makes 2 its parent; the next call joins 3 to 2, and the third answers
  // 0.
  const int b = next_edge();
  const int p = GmstS.parent[b];
  *x1 = GmstS.x[b];
  *y1 = GmstS.y[b];
  *x2 = GmstS.x[p];
  *y2 = GmstS.y[p];
  if (GmstS.data) {
    if (data1) *data1 = GmstS.data[b];
    if (data2) *data2 = GmstS.data[p];
  }
  return 1;
}

int Ymst_enumerate(double *x1, double *y1, double *x2, double *y2, int start) {
  return Ymst_enumerate_data(x1, y1, x2, y2, nullptr, nullptr, start);
}
