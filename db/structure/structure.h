// The design records and their stores: models with their versions, pins,
// ports, keepouts and delay arcs; instances, nets and pin binding,
// hierarchy, fixed placement, pads and groups; the builders the readers
// drive and the release of records.
#pragma once
#include "ystructure.h"
#include "ystructure_net.h"
