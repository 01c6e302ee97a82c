// The placement the global router refined and its region densities, both
// in groute/output: the snapshot <design>.pl2 (or .pl4, or a file of the
// caller's), the density file <design>.gdens; the bowing report that
// decides whether rows want evening again, and the check of segments
// between passes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "fhfixcons.h"
#include "groute.h"
#include "regions.h"
#include "rules.h"
#include "structure.h"
#include "yfile.h"
#include "ymessage.h"
#include "yposition.h"
#include "yrbtree.h"
#include "yrow.h"
#include "yscale.h"
#include "ysystem.h"
#include "ytrans.h"

namespace {

const char *kOutputDir = "groute/output";

std::string output_path(const char *ext) { return std::string(kOutputDir) + "/" + cktNameG + "." + ext; }

// Takes and writes left, bottom, right, top, each snapped by remove_epsilon first.
void write_box(FILE *out, double l, double b, double r, double t) {
  Yscale_out_fp(out, remove_epsilon(l), 4);
  Yscale_out_fp(out, remove_epsilon(b), 4);
  Yscale_out_fp(out, remove_epsilon(r), 4);
  Yscale_out_fp(out, remove_epsilon(t), 0);
}

// A missing version name is written as empty text, because %s must not be given a null pointer.
void write_line(FILE *out, YINST *inst, double l, double b, double r, double t, int orient, int row) {
  fprintf(out, "%s %s %s ", inst->name, inst->model->name, inst->model->version_name ? inst->model->version_name : "");
  write_box(out, l, b, r, t);
  fprintf(out, " %d %d\n", orient, row);
}

bool skipped_cell(const YINST *inst) {
  double l, b, r, t;
  Ystructure_model_bound(inst->model, &l, &b, &r, &t);
  // Models without width are left out of the placement, as are the over-the-cell instances and
  // FHEXCEPT cells, which are matched by the start of their names.
  if (std::fabs(r - l) < 1e-5) return true;
  return !std::strncmp(inst->name, "IC_OTC", 6) || !std::strncmp(inst->model->name, "IC_OTC", 6) ||
         !std::strncmp(inst->name, "FHEXCEPT", 8);
}

void write_row_cell(FILE *out, YINST *inst, int row) {
  if (skipped_cell(inst)) return;
  // FHfixcons_orient may change the instance itself, so the old value is saved for the comparison
  // and for putting it back.
  const int old = inst->orient;
  // Cells whose allowed rotations were never set keep their orientation.
  if (inst->valid_orient) FHfixcons_orient(inst, row);
  int orient = inst->orient;
  if (orient != old) {
    // Cells of class -2 and above keep the corrected orientation. Lower classes get the old one
    // back, in the instance as well as in the file.
    if (inst->cls >= -2) {
      Ymessage_print2(YMSG_WARNING, "output_check_orient", "Wrong orientation for instance:%s. Corrected.\n", inst->name);
    } else {
      Ymessage_print2(YMSG_WARNING, "output_check_orient", "Wrong orientation for instance:%s. Uncorrected.\n",
                      inst->name);
      inst->orient = static_cast<unsigned char>(old);
      orient = old;
    }
  }
  double l, b, r, t;
  Yposition_get(inst, &l, &b, &r, &t);
  write_line(out, inst, l, b, r, t, orient, row);
}

// A whole-numbered span keeps whole numbers at scale 1.
void whole_edges(double *lo, double *hi) {
  int span;
  // Both edges move up to a whole number, so the span survives: 10.5 to 20.5 becomes 11 to 21. At
  // another scale, or with a fractional span, the edges stay as they are.
  if (Yscale_get() != 1.0 || !Yscale_integer(*hi - *lo, &span)) return;
  for (double *e : {lo, hi}) *e = *e > 0 ? std::trunc(*e + 0.99) : std::trunc(*e);
}

void write_other(FILE *out, YINST *inst) {
  const int type = base_type(inst->model);
  double l, b, r, t;
  int row = 0;
  if (type & YMODEL_PAD) {
    YPAD *pad = Ystructure_io(inst->name);
    // Only the turned width and height of the model are used for a pad; the box is then built
    // around the centre held in the pad tree. If the pad is not found, the instance's own position
    // serves and the row stays 0.
    Ystructure_model_bound(inst->model, &l, &b, &r, &t);
    Ytranslatef2(&l, &b, &r, &t, static_cast<YORIENT>(inst->orient));
    const double w = std::fabs(r - l), h = std::fabs(t - b);
    double cx = inst->x, cy = inst->y;
    if (!pad) {
      Ymessage_print2(YMSG_ERROR, "output", "Couldn't find %s in pad tree.\n", inst->name);
      Ymessage_print(YMSG_ERROR, nullptr, "\tData will be in error.\n\n");
    } else {
      cx = pad->x, cy = pad->y;
      // Pads carry their side as a negative row number, so they cannot be mistaken for cells in a
      // row: side 2, the top, is written as -4. Sides count from 1, so entry 0 is only a filler.
      static const int kSide[] = {0, -1, -4, -2, -3};  // left, top, right, bottom
      if (pad->side >= 1 && pad->side <= 4)
        row = kSide[pad->side];
      else
        Ymessage_print(YMSG_ERROR, "output", "Unknown padside\n");
    }
    l = cx - w / 2, r = cx + w / 2, b = cy - h / 2, t = cy + h / 2;
  } else {
    Yposition_get(inst, &l, &b, &r, &t);
    whole_edges(&l, &r);
    whole_edges(&b, &t);
  }
  write_line(out, inst, l, b, r, t, inst->orient, row);
}

// The far edge of a row's last cell, truncated; INT_MIN for an empty row.
int last_cell_end(int row) {
  // The trees may not exist yet, and a row without one counts as empty.
  YRBTREE *tree = row_treesG ? row_treesG[row] : nullptr;
  YINST *last = tree ? static_cast<YINST *>(Yrbtree_max(tree)) : nullptr;
  if (!last) return INT_MIN;
  double l, b, r, t;
  Yposition_get(last, &l, &b, &r, &t);
  return static_cast<int>(row_vertical(barrayG[row]) ? t : r);
}

FILE *open_placement(int snapshot, const char *name) {
  std::string path;
  // The order of the tests matters: feed alignment wins over evening, and evening over a snapshot.
  // The caller's name is used only when none of them applies.
  if (feed_alignG) {
    const std::string pl1 = output_path("pl1");
    // The earlier .pl1 is kept as .pl0 before an empty .pl1 takes its place; opening it first
    // would wipe its contents.
    if (YfileExists(pl1.c_str())) YmoveFile(pl1.c_str(), output_path("pl0").c_str());
    if (FILE *empty = Yfile_open(pl1.c_str(), "w", YFILE_FATAL)) fclose(empty);
    path = output_path("pl2");
  } else if (even_placementG) {
    path = output_path("pl4");
  } else if (snapshot) {
    path = output_path("pl2");
  } else {
    path = name;
  }
  return Yfile_open(path.c_str(), "w", YFILE_FATAL);
}

}  // namespace

// Dividing, rounding and multiplying back puts the value on a multiple of 100, so noise such as
// 1199.9999 comes out as 1200.
double remove_epsilon(double v) { return zorvex_rint(v / 100.0) * 100.0; }

// Answers 1 when the rows end so unevenly that evening is worth another run. A 0 means either
// little bowing or a placement file that did not open.
int output(int snapshot, const char *name) {
  // Bowing: the rows that reach 80% of the longest desired end.
  double m = 0;
  for (int r = 1; r <= numRowsG; r++) m = std::max(m, barrayG[r]->left + barrayG[r]->first_length);
  // If the longest desired end is 1000, rows whose desired end is below 800 are left out, so short
  // rows do not pass for bowing.
  const int threshold = static_cast<int>(static_cast<int>(m) * 0.8);
  // The limits start reversed. If no row is counted they stay so, and the bowing below becomes 0.
  int lo = INT_MAX, hi = INT_MIN;
  for (int r = 1; r <= numRowsG; r++) {
    if (barrayG[r]->left + barrayG[r]->first_length < threshold) continue;
    // The desired end only selects the row; the bowing is measured on where its last cell really
    // ends.
    const int end = last_cell_end(r);
    if (end == INT_MIN) continue;
    lo = std::min(lo, end), hi = std::max(hi, end);
  }
  FILE *out = open_placement(snapshot, name);
  if (!out) return 0;
  for (int r = 1; r <= numRowsG; r++)
    if (YRBTREE *tree = row_treesG ? row_treesG[r] : nullptr)
      for (YINST *inst : FHunlap_row_cells(tree)) write_row_cell(out, inst, r);
  for (int i = numstdG + 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    // Feed instances are skipped here; what remains goes out as pads or as placed blocks.
    if (base_type(inst->model) == YMODEL_FEED) continue;
    write_other(out, inst);
  }
  Yfile_close(out);
  const int bowing = hi >= lo ? hi - lo : 0;
  Ymessage_print2(YMSG_IMMEDIATE, nullptr, "\nAmount of row bowing : %d\n", bowing);
  // The limit is three mean cell widths: with a mean of 100, a bowing of 299 answers 0 and 300
  // answers 1.
  if (bowing < 3 * mean_widthG) {
    Ymessage_print(YMSG_IMMEDIATE, "output", "No bowing excessive was found.\n");
    Ymessage_print(YMSG_IMMEDIATE, "output", "No optimization is necessary.\n");
    return 0;
  }
  return 1;
}

void outdens() {
  const std::string path = output_path("gdens");
  FILE *out = Yfile_open(path.c_str(), "w", YFILE_FATAL);
  if (!out) return;
  fprintf(out, "numrows %d numregions %d (2nd generation)\n", numRowsG, num_regsG);
  fprintf(out, "density by regions\n");
  // Without technology data no density lines are written, but the region definitions still follow.
  const int layers = techG ? techG->num_routing : 0;
  for (int i = 1; i <= num_regsG; i++)
    for (int l = 1; l <= layers; l++) {
      const auto &tracks = regionsG[i]->tracks;
      // The track list of a region may be shorter than the layer count; a layer beyond its end
      // counts as 0 and is not printed.
      const int n = l < static_cast<int>(tracks.size()) ? tracks[l] : 0;
      if (n > 0) fprintf(out, "region %5d layer %5d tracks %d\n", i, l, n);
    }
  fprintf(out, "region definitions\n");
  for (int i = 1; i <= num_regsG; i++) {
    const RREGION *r = regionsG[i];
    // Four separate buffers are needed because all four texts are used in one fprintf.
    char b[4][64];
    Yscale_out_string(b[0], remove_epsilon(r->x1), 0);
    Yscale_out_string(b[1], remove_epsilon(r->y1), 0);
    Yscale_out_string(b[2], remove_epsilon(r->x2), 0);
    Yscale_out_string(b[3], remove_epsilon(r->y2), 0);
    fprintf(out, "region %5d %10s %10s %10s %10s", i, b[0], b[1], b[2], b[3]);
    // Only this local copy changes: a channel for which no virtual area is found is written as
    // REGION_IO, while the region keeps its type.
    int type = r->type;
    YRECT area;
    if ((type == REGION_HCHANNEL || type == REGION_VCHANNEL) && !find_virtual_area(i, &area)) type = REGION_IO;
    fprintf(out, " type %c", type);
    if (r->row)
      fprintf(out, " %d\n", static_cast<int>(r->row));
    else if (r->object && (r->type == REGION_MACRO || r->type == REGION_PAD))
      fprintf(out, " %s\n", static_cast<YINST *>(r->object)->name);
    else
      fprintf(out, "\n");
  }
  fprintf(out, "routing areas\n");
  output_routing_areas(out);
  Yfile_close(out);
}

// Reports inconsistent segments and changes nothing. A segment with both ends in rows must join
// the same or neighbouring rows; with an end outside the rows, both ports must lie in one region.
void check_segments() {
  bool horizontal = true, vertical = true;
  // Each row clears the flag of the direction it does not have, so a mix of directions clears both
  // and uniform becomes false.
  for (int r = 1; r <= numRowsG; r++) (row_vertical(barrayG[r]) ? horizontal : vertical) = false;
  const bool uniform = horizontal || vertical;
  for (int net = 1; net <= numnetsG; net++)
    for (SEGMENT *seg = netsegHeadG[net]; seg; seg = seg->next) {
      // Complex segments may span several rows or regions, so neither test applies to them.
      if (seg->flags & SEG_COMPLEX) continue;
      const int r1 = pgpin(seg->node1)->row, r2 = pgpin(seg->node2)->row;
      if (!r1 || !r2) {
        // The coordinates are not used; only the regions that find_port_pos returns are compared.
        int p1, p2, x, y;
        segment_ports(seg, &p1, &p2);
        if (find_port_pos(seg->node1, p1, &x, &y) != find_port_pos(seg->node2, p2, &x, &y))
          Ymessage_print2(YMSG_ERROR, "check_segments", "Invalid segment on net:%d (prob:!complex)\n", net);
      } else if (uniform && std::abs(r1 - r2) > 1) {
        // A difference in row numbers is judged only when all rows run the same way. Rows 3 and 4
        // pass, rows 3 and 5 are reported.
        Ymessage_print2(YMSG_ERROR, "check_segments", "Invalid segment on net:%d (prob:row diff > 1)\n", net);
      }
    }
}
