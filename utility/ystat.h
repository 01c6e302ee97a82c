// Statistics of an array of doubles.  The array is given by the address of
// its first element (pass &v[1] for a 1-based vector) with the element count
// and the element size in bytes: 8 for plain doubles, more for records that
// begin with their double.  An empty array gives 0.0; an element size below
// 8 gives an error message and 0.0.
#pragma once

double Ystat_min(const void *array, int count, int size);
double Ystat_max(const void *array, int count, int size);
double Ystat_mean(const void *array, int count, int size);
// The variance about the given mean: the mean of the squared differences.
double Ystat_var(const void *array, int count, int size, double mean);
