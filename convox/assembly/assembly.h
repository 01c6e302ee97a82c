// The translator's chip-assembly files: the region file, which names a
// routing area of the routing store and gives its origin and frame.
#pragma once

// Reads a region file: its area becomes the current routing area (emptied
// of its numbered groups when it existed).  0 when the file matched the
// grammar, -1 when it could not be opened, 1 otherwise.
int read_region(const char *path);
