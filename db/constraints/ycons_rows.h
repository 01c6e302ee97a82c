// Constraints file, the row and site section: what the grammar actions call.
// Every part is applied through the row builders (yrow.h) when the "block"
// kind is applied and echoed when it is echoed.
#pragma once
#include "rows.h"

struct YLEX;

// With the read limited to the section (CONS_ROWS_ONLY): called where the
// section may end.  The next token becomes the parser's look-ahead; unless
// it is `more` (0: none) or starts another part of the section, the input
// ends there, so nothing after the section is read.
void cons_rows_peek(YLEX *lexer, int *lookahead, int more);

// A row option's keyword: echoes " <keyword>"; 1 when rows are applied.
int cons_row_option(const char *keyword);

void cons_rows_head(int count);
void cons_row(double x1, double y1, double x2, double y2, int vertical);
void cons_pedestal(double x1, double y1, double x2, double y2);
void cons_row_end();
void cons_row_mask(double x1, double y1, double x2, double y2, int cls);
void cons_rows_end();

void cons_sitedef(const char *name, const char *type);
void cons_sitedef_size(double width, double height);
// One orientation code (first: after ORIENT); -1 when ORIENT is absent.
void cons_sitedef_orient(int code, int first);
void cons_sitedef_end();
void cons_site(const char *name, double x, double y, int orient, int count_x, int count_y, double step_x,
               double step_y);
void cons_tracks(double x1, double y1, double x2, double y2, int count, double step);
void cons_track_layer(int id, int first);
void cons_tracks_end();
