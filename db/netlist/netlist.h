// The native netlist writers: the library, circuit and constraints files
// written from the design records, and the pin edits of the netlist.
#pragma once
#include "ynetlist.h"
