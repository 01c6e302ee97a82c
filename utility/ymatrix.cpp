// Dense matrices: one block of rows x columns doubles behind 1-based row pointers.
#include "ymatrix.h"

#include <cstring>

#include "ymalloc.h"

YMATRIX *Ymatrix_create(int rows, int columns) {
  if (rows < 1 || columns < 1) return nullptr;
  auto *a = YCALLOC(1, YMATRIX);
  a->rows = rows;
  a->columns = columns;
  a->m = YVECTOR_MALLOC(1, rows, double *);
  double *block = YVECTOR_CALLOC(1, static_cast<long>(rows) * columns, double);
  // The vector pointer is already offset by one element, so columns count from 1: with 3 columns
  // m[2] is block + 3 and m[2][1] is block[4].
  for (int i = 1; i <= rows; i++) a->m[i] = block + static_cast<long>(i - 1) * columns;
  return a;
}

YMATRIX *Ymatrix_copy(const YMATRIX *a) {
  YMATRIX *c = Ymatrix_create(a->rows, a->columns);
  std::memcpy(&c->m[1][1], &a->m[1][1], sizeof(double) * static_cast<size_t>(a->rows) * a->columns);
  return c;
}

void Ymatrix_zero(YMATRIX *a) {
  std::memset(&a->m[1][1], 0, sizeof(double) * static_cast<size_t>(a->rows) * a->columns);
}

void Ymatrix_free(YMATRIX *a) {
  if (!a) return;
  // m[1] equals the block pointer from Ymatrix_create, so this releases all elements. It must
  // precede freeing the row pointers it is read from.
  Yvector_free(a->m[1], 1, sizeof(double));
  YVECTOR_FREE(a->m, 1);
  Ymalloc_free(a);
}
