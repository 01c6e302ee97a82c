// Legalisation: fixed-placement constraints and the orientation questions
// of legalisation, row legalisation and its placement grids.
#pragma once
#include "fhfixcons.h"
#include "fhunlap.h"
