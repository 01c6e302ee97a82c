// Stands in for the route timer until it lands: it never runs.
#include "maze.h"

void route_timer_install() {}
void route_timer_uninstall() {}
