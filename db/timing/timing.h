// Timing: the net and path constraint store, the timing graph and its
// incremental evaluation, lookup-table delays, and the zero-slack budget
// engine with its reports.
#pragma once
#include "ictable.h"
#include "satime.h"
#include "satime_graph.h"
#include "zsa.h"
