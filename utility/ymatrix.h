// Dense matrices of doubles, indexed from 1 in both directions.
#pragma once

struct YMATRIX {
  int rows;
  int columns;
  double **m;  // m[1..rows][1..columns]
};

YMATRIX *Ymatrix_create(int rows, int columns);  // zero-filled; null for a non-positive size
YMATRIX *Ymatrix_copy(const YMATRIX *a);
void Ymatrix_zero(YMATRIX *a);
void Ymatrix_free(YMATRIX *a);
