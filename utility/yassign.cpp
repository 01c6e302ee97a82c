// Linear assignment by shortest augmenting paths with row and column
// potentials (the Hungarian method in its O(rows^2 x columns) form): each row
// in turn is joined to the matching by a Dijkstra search over reduced costs,
// which stay non-negative through the potentials, so the matching is optimal
// after every row.
#include "yassign.h"

#include <cmath>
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

int *Yassign(double **matrix, int rows, int columns, double *total_cost, double *row, double *column) {
  if (!matrix || rows < 1 || columns < rows) {
    Ymessage_print2(2, "Yassign", "cannot assign %d rows to %d columns\n", rows, columns);
    return nullptr;
  }
  for (int i = 1; i <= rows; i++) {
    for (int j = 1; j <= columns; j++) {
      if (!std::isfinite(matrix[i][j])) {
        Ymessage_print2(2, "Yassign", "cost of row %d column %d is not a finite number\n", i, j);
        return nullptr;
      }
    }
  }
  constexpr double INF = std::numeric_limits<double>::infinity();
  const size_t m = static_cast<size_t>(columns);
  std::vector<double> u(static_cast<size_t>(rows) + 1, 0.0), v(m + 1, 0.0), minv(m + 1);
  std::vector<int> owner(m + 1, 0);  // the row holding each column; column 0 is the search root
  std::vector<int> way(m + 1, 0);    // the column before each column on the shortest path
  std::vector<char> used(m + 1);
  for (int i = 1; i <= rows; i++) {
    owner[0] = i;
    int j0 = 0;
    std::fill(minv.begin(), minv.end(), INF);
    std::fill(used.begin(), used.end(), 0);
    do {
      used[j0] = 1;
      const int i0 = owner[j0];
      const double *cost = matrix[i0];
      const double ui = u[i0];
      double delta = INF;
      int j1 = 0;
      for (int j = 1; j <= columns; j++) {
        if (used[j]) continue;
        const double reduced = cost[j] - ui - v[j];
        if (reduced < minv[j]) {
          minv[j] = reduced;
          way[j] = j0;
        }
        if (minv[j] < delta) {
          delta = minv[j];
          j1 = j;
        }
      }
      if (j1 == 0) {  // only where reduced costs overflowed to infinity or NaN
        Ymessage_print2(2, "Yassign", "costs too large to compare\n");
        return nullptr;
      }
      for (int j = 0; j <= columns; j++) {
        if (used[j]) {
          u[owner[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (owner[j0] != 0);
    // Flip the matching along the path back to the root.
    do {
      const int j1 = way[j0];
      owner[j0] = owner[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  auto *column_of = static_cast<int *>(Yvector_alloc(1, rows, sizeof(int)));
  for (int j = 1; j <= columns; j++) {
    if (owner[j]) column_of[owner[j]] = j;
  }
  if (row)
    for (int i = 1; i <= rows; i++) row[i] = u[static_cast<size_t>(i)];
  if (column)
    for (int j = 1; j <= columns; j++) column[j] = v[static_cast<size_t>(j)];
  if (total_cost) {
    double total = 0.0;
    for (int i = 1; i <= rows; i++) total += matrix[i][column_of[i]];
    *total_cost = total;
  }
  return column_of;
}
