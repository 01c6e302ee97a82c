// Linear assignment by shortest augmenting paths with row and column
// potentials (the Hungarian method in its O(rows^2 x columns) form): each row
// in turn is joined to the matching by a Dijkstra search over reduced costs,
// which stay non-negative through the potentials, so the matching is optimal
// after every row.
#include "yassign.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "ymalloc.h"
#include "ymessage.h"

double **Yassign_init(int rows, int columns) {
  if (rows < 1 || columns < 1) {
    Ymessage_print2(2, "Yassign_init", "bad matrix size %d x %d\n", rows, columns);
    return nullptr;
  }
  // Each row keeps an unused slot 0 so that row pointers never point before
  // the block; the entries of all rows are one block.
  const long stride = static_cast<long>(columns) + 1;
  auto *entries = static_cast<double *>(Ymalloc_calloc(static_cast<long>(rows) * stride, sizeof(double)));
  auto **matrix = static_cast<double **>(Yvector_alloc(1, rows, sizeof(double *)));
  for (int i = 1; i <= rows; i++) matrix[i] = entries + (i - 1) * stride;
  return matrix;
}

void Yassign_free(double **matrix, int rows, int /*columns*/) {
  if (!matrix || rows < 1) return;
  Ymalloc_free(matrix[1]);
  Yvector_free(matrix, 1, sizeof(double *));
}

namespace {

// Whether every entry of the matrix is a finite number, answering the first
// that is not in *bad_row, *bad_column.  The exponent test on the bits keeps
// the scan of a row free of branches.
bool all_finite(double **matrix, int rows, int columns, int *bad_row, int *bad_column) {
  constexpr std::uint64_t EXPONENT = 0x7ff0000000000000ULL;
  for (int i = 1; i <= rows; i++) {
    const double *cost = matrix[i];
    std::uint64_t any = 0;
    for (int j = 1; j <= columns; j++) {
      std::uint64_t bits;
      std::memcpy(&bits, &cost[j], sizeof bits);
      any |= (bits & EXPONENT) == EXPONENT;
    }
    if (!any) continue;
    for (int j = 1; j <= columns; j++) {
      if (!std::isfinite(cost[j])) {
        *bad_row = i, *bad_column = j;
        return false;
      }
    }
  }
  return true;
}

// Two columns at a time: GCC's and Clang's vector type of the width of
// x86-64's base registers (a target without them gets plain operations).
typedef double LANES __attribute__((vector_size(16)));
constexpr int WIDTH = 2;

LANES load(const double *at) {
  LANES t;
  std::memcpy(&t, at, sizeof t);
  return t;
}

// One step of the search, the row's costs at distance base (the distance
// it was reached at less its potential): every open column's distance
// becomes the smaller of its own and the way through the row, and the
// nearest open column is answered, the lowest of equals, with its distance
// in *lowest.  A settled column's potential is -infinity while the search
// runs, so its way through the row is infinite: never taken, and its own
// distance, kept infinite, is never the nearest.
int nearest(const double *cost, double base, const double *v, double *dist, int columns, double *lowest) {
  constexpr double INF = std::numeric_limits<double>::infinity();
  const LANES at = {base, base};
  LANES low = {INF, INF};
  int j = 1;
  for (; j + WIDTH - 1 <= columns; j += WIDTH) {
    const LANES d = at + load(cost + j) - load(v + j);
    LANES old = load(dist + j);
    old = d < old ? d : old;
    std::memcpy(dist + j, &old, sizeof old);
    low = old < low ? old : low;
  }
  double least = std::min(low[0], low[1]);
  for (int k = j; k <= columns; k++) {
    const double d = base + cost[k] - v[k];
    if (d < dist[k]) dist[k] = d;
    least = std::min(least, dist[k]);
  }
  *lowest = least;
  if (!(least < INF)) return 0;
  for (j = 1; dist[j] != least; j++) {
  }
  return j;
}

}  // namespace

int *Yassign(double **matrix, int rows, int columns, double *total_cost, double *row, double *column) {
  if (!matrix || rows < 1 || columns < rows) {
    Ymessage_print2(2, "Yassign", "cannot assign %d rows to %d columns\n", rows, columns);
    return nullptr;
  }
  int bad_row = 0, bad_column = 0;
  if (!all_finite(matrix, rows, columns, &bad_row, &bad_column)) {
    Ymessage_print2(2, "Yassign", "cost of row %d column %d is not a finite number\n", bad_row, bad_column);
    return nullptr;
  }
  constexpr double INF = std::numeric_limits<double>::infinity();
  const size_t m = static_cast<size_t>(columns);
  std::vector<double> u(static_cast<size_t>(rows) + 1, 0.0), v(m + 1, 0.0), dist(m + 1);
  std::vector<int> owner(m + 1, 0);  // the row holding each column
  // The search's steps in order: the row scanned, at the distance it was
  // reached at less its potential, and the column it was reached through (0
  // for the root) with that column's distance and potential.
  struct STEP {
    int row, column;
    double base, dist, v;
  };
  std::vector<STEP> steps;
  steps.reserve(m + 1);
  for (int i = 1; i <= rows; i++) {
    // Dijkstra over reduced costs with the potentials as they stood before
    // the row: the distances are absolute, so the potentials change once,
    // after the search.
    std::fill(dist.begin(), dist.end(), INF);
    steps.clear();
    steps.push_back({i, 0, -u[i], 0.0, 0.0});
    int sink;
    double reached;
    for (;;) {
      sink = nearest(matrix[steps.back().row], steps.back().base, v.data(), dist.data(), columns, &reached);
      if (!sink) {  // only where reduced costs overflowed to infinity or NaN
        Ymessage_print2(2, "Yassign", "costs too large to compare\n");
        return nullptr;
      }
      const int next = owner[sink];
      if (!next) break;
      steps.push_back({next, sink, reached - u[next], reached, v[sink]});
      dist[sink] = INF;
      v[sink] = -INF;
    }
    // The path back from the sink, each column owned from now on by the row
    // it was reached through: the first step whose row gave the column its
    // distance, with the column's potential as the search saw it.
    double d = reached, vj = v[sink];
    for (int j = sink;;) {
      size_t t = 0;
      while (steps[t].base + matrix[steps[t].row][j] - vj != d) t++;
      owner[j] = steps[t].row;
      if (!t) break;
      j = steps[t].column, d = steps[t].dist, vj = steps[t].v;
    }
    // Each settled column and its row move by how much nearer than the sink
    // they lie, which keeps every reduced cost non-negative and those on the
    // path zero.
    u[i] += reached;
    for (size_t t = 1; t < steps.size(); t++) {
      const double gain = reached - steps[t].dist;
      u[steps[t].row] += gain;
      v[steps[t].column] = steps[t].v - gain;
    }
  }
  auto *column_of = static_cast<int *>(Yvector_alloc(1, rows, sizeof(int)));
  for (int j = 1; j <= columns; j++) {
    if (owner[j]) column_of[owner[j]] = j;
  }
  if (row)
    for (int i = 1; i <= rows; i++) row[i] = u[i];
  if (column)
    for (int j = 1; j <= columns; j++) column[j] = v[j];
  if (total_cost) {
    double total = 0.0;
    for (int i = 1; i <= rows; i++) total += matrix[i][column_of[i]];
    *total_cost = total;
  }
  return column_of;
}
