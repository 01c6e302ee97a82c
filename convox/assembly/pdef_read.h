// What the PDEF scanner, grammar and reader share.
#pragma once
#include <string_view>

// The whole file as the text to scan; the line counter starts at 1.
void pdef_scan_start(std::string_view text);
int PDEF_yylex();
// The text of the token read last, for messages.
const char *pdef_token_text();
int pdef_line();
void pdef_report_syntax(const char *text);
