// The linear assignment problem: give every row of a cost matrix its own
// column so that the total cost is least.
#pragma once

// A rows x columns matrix of doubles, entries matrix[i][j] for i 1..rows and
// j 1..columns, all 0.0; none for a dimension below 1.
double **Yassign_init(int rows, int columns);

// Solves the problem for rows not above columns.  Answers a 1-based vector of
// the column assigned to each row, all distinct, that the caller releases with
// Yvector_free(vector, 1, sizeof(int)); with total_cost given the least total
// is stored there.  Bad dimensions or a cost that is not a finite number give
// an error message and none.  The matrix is not changed.
// With row and column given (1-based vectors of rows and columns entries) the
// solution's dual potentials are stored there: matrix[i][j] - row[i] -
// column[j] is never negative and is 0 for each assigned pair, every column
// value is at most 0 and it is 0 for a column left unassigned, so that the
// least total is the sum of all of them.
int *Yassign(double **matrix, int rows, int columns, double *total_cost = nullptr, double *row = nullptr,
             double *column = nullptr);

void Yassign_free(double **matrix, int rows, int columns);
