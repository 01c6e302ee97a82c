// Small services of the design database: the design's I/O-port pseudo
// cells, the cluster file (cluster names and their members) and the
// build stamp every program shows in its banner.
#pragma once
#include <cstdio>

#include "structure.h"
#include "yrbtree.h"

// Direction code (2 input, 3 output, 4 inout) of an I/O-port pseudo cell
// or pad/port model, 0 for any other instance.  *name (when given) gets the
// instance name, or the design port's name for a "_FH..." instance of an
// "_FHIO_..." model.
int FHisa_zorvex_io(YINST *inst, const char **name);

// A cluster and its members, by cluster name.
struct YCLUSTER {
  char **members;  // 0-based, count entries (null for an empty member line)
  char *name;
  int count;
};
// A member and its cluster, by member name.
struct YCLUSTER_MEMBER {
  char *member;
  char *cluster;
};

// Reads an open cluster file: a tree of YCLUSTER by name (by_cluster set)
// or of YCLUSTER_MEMBER by member name; null for an empty file.  A file
// that breaks the format ends the program with status 1.
YRBTREE *Ycluster_read(FILE *fp, int by_cluster);
void Ycluster_free(YRBTREE *tree);

// The build stamp: the build date and time, the builder and the build system.
const char *Ydate_compiled();
