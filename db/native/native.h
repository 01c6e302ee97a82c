// The suite's own design files beside the netlist: the parameter file with
// its RULES section, the block file of rows and sites, the cluster file and
// I/O-port cells, saved tile maps, and what every grammar reader shares.
#pragma once
#include "yblk.h"
#include "ycluster.h"
#include "ygrammar.h"
#include "yreadpar.h"
#include "ytilemap.h"
