// STAND-IN: scan chains are not part of this version; there is nothing to
// reorder.
#include "model.h"

void update_scan_chains() {}
