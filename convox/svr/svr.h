// The SVR family of text formats: SDL gate-level netlists, CDL chip
// descriptions, TDL technologies and PDL physical libraries, all read by one
// token scanner with a grammar and a keyword table per format; and the
// line-oriented PIF placements and SRF routing files; and YAL building-block
// designs, read through the table-driven lexer.  The foreign-format
// commands reach these readers and writers through their worker table.
#pragma once
#include <cstdio>

// ---- The shared scanner
struct SvrKeyword {
  const char *name;  // upper case; a table is sorted by byte value
  int token;
};

// Makes file the scanner's input (read whole, so a compressed stream works
// as any other), installs a keyword table of count entries and the slot the
// token values go to, and starts at line 1.  path names the file in the
// scanner's own reports.
void init_svr_lex(FILE *file, const char *path, const SvrKeyword *table, int count, void *slot);
// The next token: a keyword's code, DSTRING, INTEGER or STRING (the codes a
// grammar hands over in svr_lex_tokens), a character, 0 at the end.
int SDL_yylex();
// Line of the token read last; the builders' line callback.
int sdl_line();
// Text of the token read last, for syntax reports.
const char *svr_lex_text();
// Set when the input ended inside a comment or held an over-long token:
// reported, and the read fails whatever the grammar said.
int svr_lex_failed();
// The grammar's codes of its three value tokens.
void svr_lex_tokens(int dstring, int integer, int string);
// Frees the texts the last read left (names are copied where they are kept).
void svr_lex_end();

// ---- SDL netlists
int read_sdl(const char *path);   // 0 read, 1 syntax error, -1 not opened
int write_sdl(const char *path);  // 0 written, 1 not opened or a name SDL cannot hold

// ---- TDL technologies, PDL libraries, CDL chip descriptions
int read_tdl(const char *path);
int write_tdl(const char *path);
int read_pdl(const char *path);
void svr_target_only(int flag);
int write_pdl(const char *path);
int read_cdl(const char *path);
int write_cdl(const char *path);

// ---- PIF placements and SRF routing
int read_pif(const char *path);
int write_pif(const char *path);
int read_srf(const char *path);
int pif_orient_out(int orientation);
int pif_orient_in(int code);

// ---- YAL building-block designs
int read_yal(const char *path);  // 0 read, 1 syntax error, -1 not opened
