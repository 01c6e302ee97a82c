// DEF and the routing store: the LEF/DEF lexer, the core DEF reader with
// its callback table, the DEF wiring reader, the routing store with its
// writers, and ports and keepouts cut into placed rectangles.
#pragma once
#include "ydef.h"
#include "yrect_extract.h"
#include "yrouting.h"
#include "ywiring.h"
