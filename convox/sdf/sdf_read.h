// Inside the SDF reader: what its grammar calls.  Every text handed to or
// made by these calls lives until the end of the read.
#pragma once
#include <initializer_list>

// ---- scanner
// The next token; its text in SDF_yylval.
int SDF_yylex();
// The text of the token read last (for the syntax report).
const char *sdf_token_text();

// ---- value texts
const char *sdf_real_text(const char *number, int decimals);
const char *sdf_triple(const char *min, const char *typ, const char *max);
const char *sdf_join(std::initializer_list<const char *> values);

// ---- actions
void sdf_divider(const char *hchar);
void sdf_time_scale(const char *text);
void sdf_start_cell(const char *celltype);
void sdf_start_iopath();
void sdf_add_iopath_delay(const char *values);
void sdf_start();
void sdf_port(const char *id);
void sdf_end_path(const char *first, const char *second);
void sdf_unknown_check(const char *name);
void sdf_report_syntax(const char *text);
