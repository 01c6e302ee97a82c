// The row writer: rows, site definitions, site rows and track sets as the
// row and site section of a constraints file.
#include <cstdio>
#include <initializer_list>

#include "rules.h"
#include "yarray.h"
#include "yblk.h"
#include "ysystem.h"

namespace {

const char *site_type_name(int type) {
  if (type == 128) return "HARDCELL";
  if (type == 8192) return "PAD";
  return "STANDARD";
}

}  // namespace

void Yblk_output_row(FILE *stream, int index) {
  if (index < 1 || index > numRowsG || !barrayG) return;
  const YBLOCK *b = barrayG[index];
  // A pedestal has no extent across its line.  As a ROW it would read back
  // as a row of height 0, which stops the program, so it is written as the
  // PEDESTAL line it came from; its direction follows from the corners.
  bool pedestal = (b->flags & YBLK_PEDESTAL) && (b->top == b->bottom || b->right == b->left);
  fputs(pedestal ? "PEDESTAL " : "ROW ", stream);
  Yscale_out_run(stream, {b->left, b->bottom, b->right, b->top});
  if ((b->orient & YBLK_VERTICAL) && !pedestal) fputs(" VERTICAL", stream);
  if (b->flags & YBLK_HALF_HEIGHT) fputs(" HALF_HEIGHT", stream);
  if (b->flags & YBLK_DOUBLE_HEIGHT) fputs(" DOUBLE_HEIGHT", stream);
  if (b->orient & YBLK_MIRRORED) fputs(" MIRROR", stream);
  if (b->cls) fprintf(stream, " CLASS %d", b->cls);
  int align = (int)(b->flags & YBLK_ALIGN_MASK);
  if (align) {
    fprintf(stream, " %s", Yblk_align_type(align));
    if (align == YBLK_ALIGN_SUPPLY_PINS) {
      int id = (int)(b->flags >> YBLK_LAYER_SHIFT);
      const char *layer = id ? _Yreadpar_id2layer(id, 0) : nullptr;
      if (layer) fprintf(stream, " %s", layer);
    } else if (align == YBLK_ALIGN_OFFSET && (b->flags & YBLK_PEDESTAL)) {
      Yscale_out_fp(stream, b->pedestal_offset, YSCALE_BLANK_BEFORE);
    }
  }
  for (const YBLKEXCEPT *e = b->except; e; e = e->next) {
    fputs(" EXCEPT ", stream);
    Yscale_out_run(stream, {e->low, e->high});
  }
  if (b->flags & YBLK_LENGTH_FIXED) fputs(" LEN_FIXED", stream);
  if (b->flags & YBLK_IGNORE_LENGTH) fputs(" IGNORE_LENGTH", stream);
  if (b->supply) fprintf(stream, " SUPPLY %s", b->supply);
  fputc('\n', stream);
}

void Yblk_output_rows(FILE *stream) {
  if (numRowsG <= 0 || !barrayG) {
    fprintf(stream, "# No rows found : %s\n", YcurTime(nullptr));
    return;
  }
  fprintf(stream, "ROWS %d\n", numRowsG);
  for (int i = 1; i <= numRowsG; ++i) Yblk_output_row(stream, i);
  if (Yblk_pedestal_maintain(-1)) fputs("MAINTAIN_FIRST_PEDESTAL\n", stream);
  fputs("ENDROWS\n", stream);
}

void Yblk_output_sitedef(FILE *stream, YSITEDEF *def) {
  fprintf(stream, "SITEDEF %s TYPE %s (", def->name, site_type_name(def->type));
  Yscale_out_run(stream, {def->width, def->height});
  fputs(")\n", stream);
}

void Yblk_output_site(FILE *stream, YSITE *site) {
  fprintf(stream, "SITE %s ", site->def ? site->def->name : "");
  Yscale_out_run(stream, {site->x, site->y});
  fprintf(stream, " ORIENT %d DO %d BY %d STEP ", site->orient, site->count_x, site->count_y);
  Yscale_out_run(stream, {site->step_x, site->step_y});
  fputc('\n', stream);
}

void Yblk_output_sitedefs(FILE *stream, YBLK_SITEDEF_FILTER filter) {
  for (YSITEDEF *def = Yblk_sitedef_enum(1); def; def = Yblk_sitedef_enum(0))
    if (!filter || filter(def)) Yblk_output_sitedef(stream, def);
}

// The lists hold the newest first; they are written oldest first, in the
// order they were read, so that writing them again gives the same text.

void Yblk_output_sites(FILE *stream, YBLK_SITE_FILTER filter) {
  for (YSITE *site : Ylist_oldest_first(Ysite_listG))
    if (!filter || filter(site)) Yblk_output_site(stream, site);
}

void Yblk_output_tracks(FILE *stream) {
  for (const YTRACK *t : Ylist_oldest_first(Ytrack_listG)) {
    fputs("TRACKS ", stream);
    Yscale_out_run(stream, {t->x1, t->y1, t->x2, t->y2});
    fprintf(stream, " DO %d STEP ", t->count);
    Yscale_out_run(stream, {t->step});
    fputs(" LAYER", stream);
    int n = t->layers ? t->layers[0] : 0;
    for (int i = 1; i <= n; ++i) fprintf(stream, " %d", t->layers[i]);
    fputc('\n', stream);
  }
}

void Yblk_output(FILE *stream) {
  Yblk_output_rows(stream);
  Yblk_output_sitedefs(stream, nullptr);
  Yblk_output_sites(stream, nullptr);
  Yblk_output_tracks(stream);
}
