// The block file (.blk): placement rows, masks, site definitions, site rows
// and track sets, read into the row database (yrow.h); and the row writer,
// which writes the same data as the row and site section of a constraints
// file (ENDROWS, MAINTAIN_FIRST_PEDESTAL and pedestal offsets are its own).
#pragma once
#include <cstdio>

#include "yrow.h"

struct YLEX;

// 0 on success, 1 on failure (file, lexer or syntax).
int Yblk_read(const char *filename);
// Line of the block-file lexer, 0 when none is reading.
int Yblk_line();
void BLK_yyerror(YLEX *lexer, const char *text);
int BLK_yyparse(YLEX *lexer);

// Filters of the site writers: non-zero keeps the entry.
typedef int (*YBLK_SITEDEF_FILTER)(YSITEDEF *def);
typedef int (*YBLK_SITE_FILTER)(YSITE *site);

void Yblk_output(FILE *stream);
void Yblk_output_rows(FILE *stream);
void Yblk_output_row(FILE *stream, int index);
void Yblk_output_sitedefs(FILE *stream, YBLK_SITEDEF_FILTER filter);
void Yblk_output_sites(FILE *stream, YBLK_SITE_FILTER filter);
void Yblk_output_sitedef(FILE *stream, YSITEDEF *def);
void Yblk_output_site(FILE *stream, YSITE *site);
void Yblk_output_tracks(FILE *stream);
