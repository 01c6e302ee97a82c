// The search's settings and their start values.
#include "maze.h"

double stack_costG;
int ripup_cost_functionG;
int multi_ripup_in_progressG;
int route_timerG;
void *global_routeG;
YTILEPLANE *cost_areasG;
