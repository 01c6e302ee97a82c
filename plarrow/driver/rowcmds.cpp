// The row and region commands: row queries, the overlap removal after the
// placement was edited, right-edge alignment of row ranges, the placement
// output and fixed region capacities.
#include <tcl.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "model.h"
#include "groute.h"
#include "quaddle.h"
#include "regions.h"
#include "sapad.h"
#include "structure.h"
#include "yinterval.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yrow.h"

namespace {

// Both ends are inclusive row numbers counted from 1. align_range walks from low to high, so a
// pair whose low exceeds its high runs neither loop and changes no row.
struct AlignRange {
  int low, high;
};
std::vector<AlignRange> align_rangesG;  // newest first, for the whole run
// Shared by all rows and ranges and never reset here, so two fillers in the same row still get
// different names, such as FHALIGN3:17 and FHALIGN3:18.
int filler_countG;                      // names the alignment fillers

void usage(const char *routine, std::initializer_list<const char *> lines) {
  Ymessage_print(YMSG_ERROR, routine, "Wrong # of args!\n");
  for (const char *line : lines) Ymessage_print(YMSG_ERROR, nullptr, line);
}

void set_result(Tcl_Interp *interp, const std::string &text) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1));
}

// The free stretches of a row: its span less the instances in it.
Tcl_Obj *row_freespace(int r, bool plain) {
  // Cell extents are gathered as intervals along the row's own direction, merged, and then
  // inverted between lo and hi. With a row from 0 to 100 and cells at 10 to 30, 20 to 50 and 95 to
  // 110, the answer is 0 to 10 and 50 to 95.
  YBLOCK *row = barrayG[r];
  const bool vertical = row_vertical(row);
  double lo = vertical ? row->bottom : row->left, hi = vertical ? row->top : row->right;
  YINTERVAL *used = Yinterval_init(nullptr, nullptr);
  for (int i = 1; i <= numinstsG; i++) {
    YINST *inst = instarrayG[i];
    if (inst->row != r) continue;
    double x1, y1, x2, y2;
    Ystructure_inst_boundary(inst, &x1, &y1, &x2, &y2);
    const double a = vertical ? y1 : x1, b = vertical ? y2 : x2;
    Yinterval_insert2(used, a, b, inst);
    // A cell may stick out of its row, so the limits grow to take it in; otherwise the complement
    // would be asked for over a span smaller than the one in use.
    lo = std::min(lo, a), hi = std::max(hi, b);
  }
  YINTERVAL *merged = Yinterval_compact(used);
  YINTERVAL *open = Yinterval_complement(merged, lo, hi);
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  double a, b;
  // A start of 1 begins the enumeration and 0 carries it on, which is why the step resets it
  // instead of counting.
  for (int start = 1; Yinterval_enumerate2(open, start, &a, &b); start = 0) {
    // Stretches without length, as between a cell and the row end it touches, are no free space.
    if (b <= a) continue;
    Tcl_Obj *pair[2] = {plain ? Tcl_NewDoubleObj(a) : Tcl_NewCoordinateObj(a),
                        plain ? Tcl_NewDoubleObj(b) : Tcl_NewCoordinateObj(b)};
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewListObj(2, pair));
  }
  Yinterval_free(open, nullptr, nullptr);
  Yinterval_free(merged, nullptr, nullptr);
  Yinterval_free(used, nullptr, nullptr);
  return list;
}

int icrow_func(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc < 2 || ICbase_help(objc, objv)) {
    usage("icrow", {"icrow boundary <integer>\n", "  This routine returns the extent of a row.\n",
                    "  The output format is:\n", "    llx lly urx ury.\n", "icrow freespace <integer>\n",
                    "  Returns the free space of a row.\n", "icrow mirror <integer>\n",
                    "  Returns whether a row is mirrored.\n", "icrow number\n", " returns the number of rows.\n",
                    "icrow vertical <integer>\n", " returns true if row is oriented vertically.\n"});
    return TCL_ERROR;
  }
  static const char *const kWords[] = {"boundary", "freespace", "mirror", "number", "vertical", nullptr};
  enum { BOUNDARY, FREESPACE, MIRROR, NUMBER, VERTICAL };
  int sub;
  // A flag of 0 lets Tcl accept unique abbreviations, so "icrow b 3" means boundary. The enum must
  // keep the order of kWords, because sub is an index into it.
  if (Tcl_GetIndexFromObj(interp, objv[1], kWords, "option", 0, &sub) != TCL_OK) return TCL_ERROR;
  // Answered before the argument checks because it is the one option that takes no row.
  if (sub == NUMBER) {
    Tcl_SetObjResult(interp, Tcl_NewIntObj(numRowsG));
    return TCL_OK;
  }
  if (objc < 3) {
    Ymessage_print2(YMSG_ERROR, "icrow", "not enough options to the %s boundary command.\n", kWords[sub]);
    return TCL_ERROR;
  }
  int r;
  if (Tcl_GetIntFromObj(interp, objv[2], &r) != TCL_OK) return TCL_ERROR;
  // Rows count from 1, and the number indexes barrayG directly below, so 0 and numbers past
  // numRowsG are refused here.
  if (r < 1 || r > numRowsG) {
    Ymessage_print2(YMSG_ERROR, "icrow", "Row out of bounds:%d", r);
    return TCL_ERROR;
  }
  const YBLOCK *row = barrayG[r];
  switch (sub) {
    case BOUNDARY: {
      Tcl_Obj *box[4] = {Tcl_NewCoordinateObj(row->left), Tcl_NewCoordinateObj(row->bottom),
                         Tcl_NewCoordinateObj(row->right), Tcl_NewCoordinateObj(row->top)};
      Tcl_SetObjResult(interp, Tcl_NewListObj(4, box));
      break;
    }
    // Any further word after the row number, whatever it says, switches the list from coordinate
    // objects to plain doubles.
    case FREESPACE: Tcl_SetObjResult(interp, row_freespace(r, objc > 3)); break;
    case MIRROR: Tcl_SetObjResult(interp, Tcl_NewBooleanObj(row->orient & YBLK_MIRRORED)); break;
    // Only VERTICAL can arrive here: NUMBER has already returned and Tcl has refused unknown
    // words.
    default: Tcl_SetObjResult(interp, Tcl_NewBooleanObj(row_vertical(row))); break;
  }
  return TCL_OK;
}

// Adds cell widths only, so gaps between cells do not count and the result is the length of the
// row when packed. A row without a tree gives 0.
double row_width_sum(int r) {
  double sum = 0;
  YRBTREE *tree = row_treesG ? row_treesG[r] : nullptr;
  for (auto *inst = static_cast<YINST *>(tree ? Yrbtree_enumerate(tree, 1) : nullptr); inst;
       inst = static_cast<YINST *>(Yrbtree_enumerate(tree, 0)))
    sum += pmodel(inst->model).width;
  return sum;
}

// Pads the rows of a range with feed cells up to the widest one's end and
// gives them all that right edge.
void align_range(const AlignRange &range, const std::vector<double> &placed_end) {
  // Lies below any real coordinate, so the first row of the range always replaces it. The edge
  // must be complete before the second loop pads anything, hence two passes.
  double edge = -1e300;
  for (int r = range.low; r <= range.high; r++) edge = std::max(edge, barrayG[r]->left + row_width_sum(r));
  for (int r = range.low; r <= range.high; r++) {
    YBLOCK *row = barrayG[r];
    // The fraction is cut off, so the fillers can't add up to more than the missing width. With
    // left edges at 0 and width sums of 940 and 1000, the edge is 1000 and the gaps are 60 and 0.
    int gap = int(edge - (row->left + row_width_sum(r)));
    YMODEL *feed = find_feed(r);
    YRBTREE *tree = row_treesG ? row_treesG[r] : nullptr;
    if (feed && tree) {
      int width = pmodel(feed).width, start = int(placed_end[r]);
      // A feed of zero width would never reduce the gap, so the first test keeps the loop finite.
      // A gap of 60 takes three feeds of 20; a remainder narrower than one feed stays unfilled.
      while (width > 0 && gap >= width) {
        const std::string name = "FHALIGN" + std::to_string(r) + ":" + std::to_string(++filler_countG);
        YINST *filler = Ystructure_inst_init(name.c_str(), feed->name, 1);
        // The position is the filler's centre, while start is its left end: a start of 940 and a
        // width of 20 give 950.
        filler->x = start + width / 2;
        filler->y = row->cy;
        filler->row = r;
        init_instance(filler);
        // Once in the tree the filler counts in row_width_sum, so a later range that includes this
        // row measures it with its padding.
        Yrbtree_insert(tree, filler);
        gap -= width, start += width;
        width = pmodel(filler->model).width;
      }
    }
    // Set even for rows that have no feed or tree and so got no fillers; the whole range has to
    // share one edge.
    row->right = edge;
  }
}

// Fixed cells back where their constraints hold them (flags `flags`, with
// the rigid-spacer bit 2 when add_rigid_spacers is on), every alignment
// range applied, and the instance input finished.
void restore_fixed_and_align(int flags) {
  // Slot 0 is unused because rows count from 1. Starting each entry at the row's left edge gives
  // align_range a defined value even when no trees exist and the restore step is skipped.
  std::vector<double> placed_end(numRowsG + 1, 0.0);
  for (int r = 1; r <= numRowsG; r++) placed_end[r] = barrayG[r]->left;
  // Rows without cell trees hold no cells.
  if (row_treesG) {
    UNLAPINFO *info = FHunlap_build_info();
    // Neither caller's value contains bit 2, so the option really changes the call: 53 becomes 55
    // and 61 becomes 63.
    if (rmodeG & RMODE_ADD_RIGID_SPACERS) flags |= 2;
    for (int r = 1; r <= numRowsG; r++)
      FHunlap_restore_fix_placement(info, r, flags, barrayG[r]->left, barrayG[r]->right, &placed_end[r]);
    FHunlap_free_info(info);
  }
  // Must follow the restore step, which fills in placed_end, where the fillers begin. It must also
  // precede the closing calls below, since it still creates instances.
  for (const AlignRange &range : align_rangesG) align_range(range, placed_end);
  Ystructure_instance_end();
  instnum_update();
}

int icremove_overlap_func(ClientData, Tcl_Interp *interp, int argc, const char *[]) {
  if (argc != 1) {
    usage("icremove_overlap", {"icremove_overlap [-help ]\n", "Removes all overlap of the cells.  This must\n",
                               "be called after the placement has been modified.\n"});
    return TCL_ERROR;
  }
  // The fixed cells and fillers have to be in place before findunlap works on the rows. The value
  // differs from the 61 of fix_rigid_placement only in bit 8.
  restore_fixed_and_align(53);
  findunlap(0, 12);
  SApad_place(0);
  set_result(interp, "overlap removed.");
  return TCL_OK;
}

}  // namespace

// The routing pass's legalisation after feedthrough insertion in
// left-justify mode: fixed cells back, alignment ranges, then the rows
// legalised and equalised with the regions rebuilt.
void fix_rigid_placement() {
  Ystructure_abortG = 0;
  restore_fixed_and_align(61);
  findunlap2();
}

namespace {

int icalign_right_edge_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  // argc includes the command name, so 1 means no arguments. The answer lists the newest range
  // first, with a space before each pair, as in " {4 6} {1 2}".
  if (argc == 1) {
    std::string list;
    for (const AlignRange &r : align_rangesG) list += " {" + std::to_string(r.low) + " " + std::to_string(r.high) + "}";
    set_result(interp, list);
    return TCL_OK;
  }
  if (argc != 3) {
    usage("icalign_right_edge", {"icalign_right_edge [lo_row] [hi_row] | -help\n",
                                 "This routine returns the rows that will be aligned.\n",
                                 "A set of rows may be aligned by specifying the lowest\n",
                                 "and highest row to be aligned.\n"});
    return TCL_ERROR;
  }
  int low, high;
  // On a word that is no integer, Tcl_GetInt leaves its own message in the interpreter, so none is
  // set here.
  if (Tcl_GetInt(interp, argv[1], &low) != TCL_OK || Tcl_GetInt(interp, argv[2], &high) != TCL_OK) return TCL_ERROR;
  if (low < 1 || low > numRowsG) {
    set_result(interp, "ERROR[icalign_right_edge]:lo row out of bounds");
    return TCL_ERROR;
  }
  if (high < 1 || high > numRowsG) {
    set_result(interp, "ERROR[icalign_right_edge]:hi row out of bounds");
    return TCL_ERROR;
  }
  // This only records the range; rows move when restore_fixed_and_align next runs. Ranges are
  // neither merged nor checked for duplicates, and each one is applied in turn.
  align_rangesG.insert(align_rangesG.begin(), AlignRange{low, high});
  return TCL_OK;
}

int icwrite_placement_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (argc > 2 || (argc == 2 && !std::strcmp(argv[1], "-help"))) {
    usage("icwrite_placement", {"icwrite_placement [<filename>|-help]\n"});
    return TCL_ERROR;
  }
  const std::string file = argc == 2 ? argv[1] : std::string(cktNameG) + ".plx";
  output(0, file.c_str());
  Ymessage_print2(YMSG_PLAIN, "icwrite_placement", "%s written.\n", file.c_str());
  return TCL_OK;
}

int icregion_capacity_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || argc > 3 || !std::strcmp(argv[1], "-help")) {
    usage("icregion_capacity", {"icregion_capacity <region #> [<capacity>] | -help ]\n",
                                "This routine sets and gets a region's capacity.\n"});
    return TCL_ERROR;
  }
  const int region = std::atoi(argv[1]);
  if (argc == 3) set_capacity_entry(region, std::atoi(argv[2]));
  // Setting falls through to this lookup, so both forms of the command answer with the stored
  // value. A region without an entry is a Tcl error, which a script can catch.
  if (const int *c = capacity_entry(region)) {
    set_result(interp, std::to_string(*c));
    return TCL_OK;
  }
  set_result(interp, "Region's " + std::to_string(region) + " capacity is not specified.");
  return TCL_ERROR;
}

}  // namespace

void register_row_commands(Tcl_Interp *interp) {
  // Two names lead to one function, whose messages say icrow under either name.
  for (const char *name : {"icrow", "icrow_info"}) Tcl_CreateObjCommand(interp, name, icrow_func, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icremove_overlap", icremove_overlap_func, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icalign_right_edge", icalign_right_edge_func, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icwrite_placement", icwrite_placement_func, nullptr, nullptr);
  Tcl_CreateCommand(interp, "icregion_capacity", icregion_capacity_func, nullptr, nullptr);
}
