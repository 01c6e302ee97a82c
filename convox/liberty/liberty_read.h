// Inside the library timing reader: what its grammar and scanner call.
#pragma once
#include <cstdio>

#include "liberty.h"

// ---- scanner
// Makes the open file the scanner's input, from line 1, with a fresh keyword table.
void init_synopsys_lex(FILE *file);
// Frees the keyword table and the words it handed out.
void synopsys_lex_end();
int SYNOPSYS_yylex();
extern char SYNOPSYS_yytext[];
int SYNOPSYS_yywrap();
// The next word is taken as a plain word, not looked up (n 1), or every
// word is looked up again (n 0).
void synopsys_keyword_suppress(int n);
// Adds a word to the keyword table as the token given.
void synopsys_add_keyword(const char *word, int token);
// A fault of the scanner (an over-long token, the end inside a comment) was
// reported: the read fails, and no syntax error is reported after it.
bool synopsys_scan_failed();

// ---- the read
// The record of the read in progress.
SYNCALLBACKS *synopsys_record();
// The two-line report of a syntax error or of a scanner fault.
void synopsys_report_syntax(const char *text);
void synopsys_report_scan(const char *routine, const char *text);

// ---- grammar actions of the front end
// "define" ( name , group , type ): a user attribute of the library or the cells.
void synopsys_define(const char *name, const char *group, const char *type);
// Pin groups: the names of the head, then the head complete (slot 10).
void synopsys_pin_name(int first, const char *name);
void synopsys_pin_head();
// A quoted direction word: its code, or 0 after reporting an unknown one.
int synopsys_direction_text(const char *text);
// A timing type written as a word that is no keyword, or quoted: the code
// of the type it names, or 0 (a type that builds nothing).
int synopsys_timing_type_text(const char *text);
// A number toward zero within the 32-bit range.
int synopsys_truncated(double value);
// A row of a values group (slot 23); the end of a table hands the last
// group's list to slot 22.
void synopsys_value_row(int first, const char *text);
void synopsys_table_end();
// Buses: the bit range of each "type" group, and a bus whose type is known
// opens a pin group of its bits named by the library's bus naming style.
void synopsys_bus_naming(const char *style);
void synopsys_bus_type_group(const char *name);
void synopsys_bus_type_bit(int to, double value);
void synopsys_bus_start(const char *name);
void synopsys_bus_members(const char *type);
void synopsys_bus_end();
