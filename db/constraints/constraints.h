// The constraints file (.con): its reader with the constraint kinds and
// callback table, the equivalent-net and datapath stores and the pad,
// floorplan and placement constraints it files.
#pragma once
#include "ycons.h"
#include "ycons_equiv.h"
#include "ycons_place.h"
