// The YAL grammar's actions and its token source.
#pragma once
#include "ylex.h"

int YAL_yyparse(YLEX *lexer);
int YAL_yylex(YLEX *lexer);
void yal_syntax_error(const char *text);
const char *yal_number_name(int value);    // "%d"
const char *yal_float_name(double value);  // "%f"
double yal_scale(double value);            // to internal units
void yal_start_module(const char *name, int type_bits);  // 0: a parent module
void yal_module_width(double w);
void yal_module_height(double h);
void yal_signalname(const char *name, const char *terminal_type);
int yal_side(int side);
void yal_pin_side_pos(double position);
void yal_pin_pos(double x, double y);
void yal_width_layer(int layer);
void yal_terminal_end();
void yal_instance_start(const char *instance, const char *model);
void yal_net_instance(const char *net);
void yal_instance_end();
void yal_end_network();
void yal_end_module();
