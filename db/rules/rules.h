// Technology and rules: the rule store of layers, vias and rules, units
// and grids, the technology summary, the RULES writer, the design-rule
// violation store and the layers' drawing colours.
#pragma once
#include "iclayer_color.h"
#include "ydrc.h"
#include "yrules.h"
#include "yrules_write.h"
#include "yscale.h"
#include "ytechno.h"
