// The PDL grammar's actions.
#pragma once
#include "svr_tables.h"

int PDL_yyparse();
int PDL_yylex();
void svr_model(const char *name);
void add_svr_boundary();
void add_svr_null_boundary();
void svr_start_pin(const char *name, const char *type);
void svr_add_target(const char *layer);  // null: a target that adds nothing
void svr_seg(const char *layer, int width_index, double x1, double y1, double x2, double y2);
void svr_end_pin();
void svr_keepout_start();
void svr_keepout_end();
// An obstruction on a layer (null: none): a keepout of the size at each
// point of the list, the point its lower-left corner.
void svr_obstruction(const char *layer, double width, double height);
void svr_end_model();
