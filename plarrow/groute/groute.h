// The global router's passes, its iteration loop and the detail-routing
// hand-off, as the driver calls them.
#pragma once

// The iteration loop of icglobal_route: restores the initial placement and
// runs one routing pass per iteration, keeping the best.
void global_route_loop();
// The switchbox decomposition and the detail router's input files; the
// switchboxes alone; the detail router's run.
void detail_route();
void output_switchboxes();
void exec_detail_route();
