// What the rule grammar calls of its reader (inside the sizer only).
#pragma once

struct YLEX;

int SIZERULES_yylex(YLEX *lexer);
int SIZERULES_yyparse(YLEX *lexer);
void SIZERULES_yyerror(YLEX *lexer, const char *text);
// A number where a name stands, as its text ("%d", "%f"); kept for the read.
const char *sizer_read_number_text(int value);
const char *sizer_read_float_text(double value);
// The newest layer of a name, or none with a message naming the line.
void *sizer_read_layer(const char *name);
