// The Magic reader's actions, called by its grammar.  Texts are the
// reader's own until the read ends.
#pragma once

struct YLEX;

void magic_init_technology(const char *name);
void magic_layer_header(const char *name);
void magic_rect(double x1, double y1, double x2, double y2);
void magic_add_rlabel(const char *layer, double x1, double y1, double x2, double y2, int position,
                      const char *text);
double magic_length(int value);
const char *magic_number_text(int value);
const char *magic_float_text(double value);
void magic_report(YLEX *lexer, const char *message);
