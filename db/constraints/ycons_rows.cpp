// The row and site section of the constraints file: rows, pedestals and
// masks, site definitions, site rows and track sets, applied through the
// row builders and echoed as read.
#include "ycons_rows.h"

#include <cstdio>
#include <initializer_list>

#include "rows.h"
#include "rules.h"
#include "ycons.h"
#include "ycons_grammar.h"
#include "ycons_parse.h"

namespace {

// Passes each part of the section to the row builders and writes it back as text, under two
// separate checks, so either can happen without the other. cons_rows_head opens a block that rows,
// pedestals and masks fill and cons_rows_end closes. Site definitions and track sets are likewise
// started by one action and completed by later ones, which do not name what they extend, so the
// order of calls matters. Several echoes leave their line open for the matching end action.
bool applied() { return cons_applies(CONS_BLOCK); }
FILE *echoed() { return cons_echo(CONS_BLOCK); }

// Lengths in user units, each with the given blank flags.
void lengths(FILE *out, int flags, std::initializer_list<double> values) {
  for (double v : values) Yscale_out_fp(out, v, flags);
}

// One number of a keyword's list: the keyword goes before the first.
void echo_list_item(const char *keyword, int value, int first) {
  // Values 1, 2 and 3 with first set only for the 1 come out as " LAYER 1 2 3".
  if (FILE *out = echoed()) {
    if (first) fprintf(out, " %s", kw(keyword));
    fprintf(out, " %d", value);
  }
}

}  // namespace

void cons_rows_peek(YLEX *lexer, int *lookahead, int more) {
  if (!ICreadcons_state()->rows_only) return;
  // A negative look-ahead means no token is held yet. Reading another over a held one would lose
  // it.
  if (*lookahead < 0) *lookahead = CONS_gyylex(lexer);
  int token = *lookahead;
  // A word not listed here passes only when the caller names it in more.
  if (token == ROWS || token == SITEDEF || token == SITE || token == TRACKS || (more && token == more)) return;
  *lookahead = 0;  // the end of the input for the parser
}

int cons_row_option(const char *keyword) {
  if (FILE *out = echoed()) fprintf(out, " %s", kw(keyword));
  return applied();
}

// ---- Rows ----

void cons_rows_head(int count) {
  if (applied()) {
    // Yblk_init goes before the count is handed over, and both sit under the same check as
    // Yblk_end, so a block is opened and closed together.
    Yblk_init();
    Yblk_rows(count);
  }
  if (FILE *out = echoed()) fprintf(out, "%s %d\n", kw("ROWS"), count);
}

void cons_row(double x1, double y1, double x2, double y2, int vertical) {
  if (applied()) Yblk_newrow(x1, y1, x2, y2, vertical);
  if (FILE *out = echoed()) {
    fputs(kw("ROW"), out);
    lengths(out, YSCALE_BLANK_BEFORE, {x1, y1, x2, y2});
    if (vertical) fprintf(out, " %s", kw("VERTICAL"));
  }
}

void cons_pedestal(double x1, double y1, double x2, double y2) {
  if (applied()) Yblk_pedestal(x1, y1, x2, y2);
  if (FILE *out = echoed()) {
    fprintf(out, "%s ", kw("PEDESTAL"));
    lengths(out, YSCALE_BLANK_AFTER, {x1, y1, x2, y2});
  }
}

void cons_row_end() {
  // Only ends the echoed line that cons_row or cons_pedestal left open; there is nothing to build.
  if (FILE *out = echoed()) fputc('\n', out);
}

void cons_row_mask(double x1, double y1, double x2, double y2, int cls) {
  // The builder takes the class first, while the text has it last, after CLASS.
  if (applied()) Yblk_mask(cls, x1, y1, x2, y2);
  if (FILE *out = echoed()) {
    fprintf(out, "%s ", kw("MASK"));
    lengths(out, YSCALE_BLANK_AFTER, {x1, y1, x2, y2});
    fprintf(out, "%s %d\n", kw("CLASS"), cls);
  }
}

void cons_rows_end() {
  if (applied()) Yblk_end();
  if (FILE *out = echoed()) fprintf(out, "%s\n", kw("ENDROWS"));
}

// ---- Sites and tracks ----

void cons_sitedef(const char *name, const char *type) {
  if (applied()) {
    // The type, size and orientation calls carry no name, so the definition must be started first.
    Yblk_sitedef_init(name);
    Yblk_sitedef_type(type);
  }
  if (FILE *out = echoed()) {
    fprintf(out, "%s %s", kw("SITEDEF"), name);
    fprintf(out, " %s %s", kw("TYPE"), type);
  }
}

void cons_sitedef_size(double width, double height) {
  if (applied()) Yblk_sitedef_boundary(width, height);
  if (FILE *out = echoed()) {
    fputs(" (", out);
    Yscale_out_run(out, {width, height});
    fputc(')', out);
  }
}

void cons_sitedef_orient(int code, int first) {
  if (applied()) Yblk_sitedef_orient(code);
  // A code of -1 still reaches the builder, which is thus told that ORIENT is absent, but no text
  // is written for it.
  if (code >= 0) echo_list_item("ORIENT", code, first);
}

void cons_sitedef_end() {
  if (FILE *out = echoed()) fputc('\n', out);
}

void cons_site(const char *name, double x, double y, int orient, int count_x, int count_y, double step_x,
               double step_y) {
  if (applied()) Yblk_site(name, x, y, orient, count_x, count_y, step_x, step_y);
  if (FILE *out = echoed()) {
    fprintf(out, "%s %s ", kw("SITE"), name);
    Yscale_out_run(out, {x, y});
    fprintf(out, " %s %d", kw("ORIENT"), orient);
    // Each keyword gets its own fprintf because kw() answers one shared buffer; two in one call
    // would print the same word twice.
    fprintf(out, " %s %d", kw("DO"), count_x);
    fprintf(out, " %s %d", kw("BY"), count_y);
    fprintf(out, " %s ", kw("STEP"));
    Yscale_out_run(out, {step_x, step_y});
    fputc('\n', out);
  }
}

void cons_tracks(double x1, double y1, double x2, double y2, int count, double step) {
  // The new track set goes straight into its data call and is not kept here, so cons_track_layer
  // has to follow its own cons_tracks before another set starts.
  if (applied()) Yblk_track_data(Yblk_track_init(), x1, y1, x2, y2, count, step);
  if (FILE *out = echoed()) {
    fprintf(out, "%s ", kw("TRACKS"));
    Yscale_out_run(out, {x1, y1, x2, y2});
    fprintf(out, " %s %d STEP ", kw("DO"), count);
    Yscale_out_run(out, {step});
  }
}

void cons_track_layer(int id, int first) {
  if (applied()) Yblk_track_layer(id);
  echo_list_item("LAYER", id, first);
}

void cons_tracks_end() {
  // Closes the TRACKS line, which stays open so that the layer list can be added to it.
  if (FILE *out = echoed()) fputc('\n', out);
}
