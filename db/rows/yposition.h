// Where an instance sits across its row: along the row its own extent,
// across the row by the row's and its model's alignment.
#pragma once
#include "structure.h"

struct YBLOCK;

// The instance's box (left, bottom, right, top) in its row.
void Yposition_get(YINST *inst, double *x1, double *y1, double *x2, double *y2);
// The same with the model's shared edges where the instance's shared-edge
// flags ask for them.
void Yposition_get_shared(YINST *inst, double *x1, double *y1, double *x2, double *y2);
// The reference line of every offset and supply-pin row, from the
// instances of legalisation's row trees (nothing without them).  A row
// whose reference cannot be found falls back to centre alignment.
void Yposition_reference();
// value >= 0 sets the alignment tolerance; answers it.
double Yposition_tolerance(double value);

// The power (result[0]) and ground (result[1]) rails of a model in model
// coordinates, on the layer (every layer when 0 or less); 0 when both were
// found, 1 otherwise.
int Yposition_find_power_pins(YMODEL *model, YRECT result[2], int layer, YBLOCK *row);
// The feed model whose height best matches the row, or null.
YMODEL *Yposition_find_feed(YBLOCK *row);
