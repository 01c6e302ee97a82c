// The translator's chip-assembly files: the region file, which names a
// routing area of the routing store and gives its origin and frame, and
// PDEF cluster files.
#pragma once

// Reads a region file: its area becomes the current routing area (emptied
// of its numbered groups when it existed).  0 when the file matched the
// grammar, -1 when it could not be opened, 1 otherwise.
int read_region(const char *path);

// Checks a PDEF file against the grammar (nothing is built): 0 when it
// matched, -1 when it could not be opened, 1 after the first syntax error.
int read_pdef(const char *path);
// The placed design as one cluster of its instances and their locations.
// 0 after the file was written, 1 when it could not be opened or written.
int write_pdef(const char *path);
