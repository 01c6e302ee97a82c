// Pad placement around the core: the core, ring and die, the pad settings
// and the placement of pads into their slots.
#pragma once
#include "sapad.h"
