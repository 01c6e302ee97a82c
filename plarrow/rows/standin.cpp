// STAND-IN: the site rows that later versions build.
#include "groute.h"

void build_row_sites() {}

