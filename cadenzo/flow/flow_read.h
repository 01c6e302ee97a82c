// The flow-file reader's token source and messages, as the grammar uses them.
#pragma once

struct YLEX;

int READOBJECTS_yylex(YLEX *lexer);
int READOBJECTS_yyparse(YLEX *lexer);
void READOBJECTS_yyerror(YLEX *lexer, const char *message);
// The text of a number where the grammar wants a text; valid to the end of the read.
const char *flow_number_text(int number);
// The most objects the rest of the input can name.
long flow_objects_room(YLEX *lexer);
