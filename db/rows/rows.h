// Rows and placement: the row database of rows, masks, sites and tracks,
// positions across a row, and the placement file.
#pragma once
#include "yplacement.h"
#include "yposition.h"
#include "yrow.h"
