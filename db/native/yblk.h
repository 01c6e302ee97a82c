// The block file (.blk): placement rows, masks, site definitions, site rows
// and track sets, read into the row database (yrow.h); and the row writer,
// which writes the same data as the row and site section of a constraints
// file (ENDROWS, MAINTAIN_FIRST_PEDESTAL and pedestal offsets are its own).
#pragma once
#include <cstdio>
#include <vector>

#include "rows.h"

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

// ---- Rows and sites from a placement ----
extern double rowSepG;      // 0.9 x the row separation of rows derived from a placement
extern int block_writtenG;  // set once write_blk has written
// Option bits of write_blk.
enum {
  YBLK_WRITE_COMPACT = 0x2,       // merge rows on one line (compact_rows)
  YBLK_WRITE_EXCEPTS = 0x4,       // merge them keeping the gaps as exceptions
  YBLK_WRITE_DERIVE_ONLY = 0x8,   // derive rows from the placement, write nothing
  YBLK_WRITE_UNFIXED = 0x20,      // derive rows even from cells not fixed
  YBLK_WRITE_STORE_ROW = 0x40,    // store each core cell's row in the instance
  YBLK_WRITE_LARGEST = 0x80,      // a derived row is as high as the largest cell
  YBLK_WRITE_ROWS_ONLY = 0x100,   // write the rows only
};
void write_blk(FILE *stream, const char *filename, int bits);
void convert_sites_to_rows();
int find_block(int x, int y);
// The rows by band of height, made for many find_block questions while the
// rows stay as they are: Yrow_bands_find answers as find_block does, from
// the few rows of the point's band, and asks find_block itself when the
// rows changed or no row of the band holds the point.
struct YROWBANDS {
  YBLOCK **rows = nullptr;  // barrayG and numRowsG when made; no bands when 0
  int count = 0;
  double low = 0, step = 1;   // band k: from low + k step to low + (k + 1) step
  std::vector<int> start;     // band k's rows: members[start[k]] .. members[start[k + 1] - 1]
  std::vector<int> members;   // row numbers, ascending in each band
};
void Yrow_bands_make(YROWBANDS *bands);
int Yrow_bands_find(const YROWBANDS *bands, int x, int y);
int compact_rows();
int add_row_excepts();
void convert_rows_to_sites();
