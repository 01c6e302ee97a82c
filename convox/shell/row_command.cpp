// icrow lists and edits the design's rows: adding, aligning, deleting,
// extracting them from the placement, their instances, mirror, count,
// options and box.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editing.h"
#include "fhunlap.h"
#include "rows.h"
#include "shell.h"
#include "structure.h"
#include "yblk.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yscale.h"

namespace {

// Implements a Tcl command over the global row array barrayG, whose rows are numbered from 1 to
// numRowsG. row_cmd at the end picks a helper from the first argument; the helpers check their
// words, change the array directly or through the Yblk_ calls, and leave an answer in the
// interpreter's result. Work on a single row goes through row_of, which refuses an absent array or
// a number out of range. The Yblk_ calls for class, alignment and mirroring take no row number, so
// Yblk_cur_block must select the row first.
constexpr const char *kRoutine = "icrow";

// Returns TCL_ERROR so a caller can print and leave in one statement. The word fills the format's
// %s and defaults to the command name.
int err(const char *format, const char *word = kRoutine) {
  Ymessage_print2(YMSG_ERROR, kRoutine, format, word);
  return TCL_ERROR;
}

const char *out(char *buffer, double v) { return Yscale_out_string(buffer, v, 0); }

// Terms at their default are left out: class 1 and a zero alignment add nothing, so a plain row
// gives just ROW and its four numbers.
std::string row_element(const YBLOCK *r) {
  // Four buffers, because four converted numbers are joined in one expression. The EXCEPT loop can
  // reuse two of them, as s has copied the earlier text by then.
  char a[64], b[64], c[64], d[64];
  std::string s = std::string("ROW ") + out(a, r->left) + " " + out(b, r->bottom) + " " + out(c, r->right) + " " +
                  out(d, r->top);
  if (r->flags & YBLK_HALF_HEIGHT) s += " HALF_HEIGHT";
  if (r->orient & YBLK_MIRRORED) s += " MIRROR";
  if (r->orient & YBLK_VERTICAL) s += " VERTICAL";
  if (r->cls != 1) s += " CLASS " + std::to_string(r->cls);
  if (int align = r->flags & YBLK_ALIGN_MASK) s += std::string(" ") + Yblk_align_type(align);
  for (const YBLKEXCEPT *e = r->except; e; e = e->next)
    s += std::string(" EXCEPT ") + out(a, e->low) + " " + out(b, e->high);
  if (r->flags & YBLK_LENGTH_FIXED) s += " LEN_FIXED";
  if (r->flags & YBLK_IGNORE_LENGTH) s += " IGNORE_LENGTH";
  return s;
}

// The box of a list {x1 y1 x2 y2} in internal units.
bool box_of(Tcl_Interp *interp, const char *text, double v[4]) {
  int n = 0;
  const char **words = nullptr;
  // err gives TCL_ERROR, which is non-zero, so !err(...) prints the message and yields false.
  if (Tcl_SplitList(interp, text, &n, &words) != TCL_OK) return !err("trouble splitting list of points.\n");
  bool ok = n == 4;
  for (int i = 0; ok && i < 4; ++i) {
    char *end = nullptr;
    v[i] = Yscale_in(strtod(words[i], &end));
    // strtod must consume the whole word: 12.5 passes, while 12.5um and an empty word fail and end
    // the loop.
    ok = end != words[i] && !*end;
  }
  Tcl_Free(reinterpret_cast<char *>(words));
  return ok || !err("rectangle needs 4 coordinates.\n");
}

// Row n of the words, checked: 0 after the error.
int row_of(int argc, const char **argv, const char *missing, const char *none = "No rows present.  Illegal operation ignored.\n") {
  // The comma prints the message and then returns 0, which can't be a valid row since numbering
  // starts at 1.
  if (!barrayG || numRowsG <= 0) return err(none), 0;
  if (argc < 3) return err(missing), 0;
  char *end = nullptr;
  long n = strtol(argv[2], &end, 10);
  // With 5 rows, the words 0, 6 and 3x are all refused. The range is tested on the long, before
  // the cast to int.
  if (end == argv[2] || *end || n < 1 || n > numRowsG) {
    Ymessage_print2(YMSG_ERROR, kRoutine, "row:%s is out of bounds (1..%d)\n", argv[2], numRowsG);
    return 0;
  }
  return static_cast<int>(n);
}

int usage() {
  Ymessage_print2(YMSG_ERROR, kRoutine, "Wrong # of args!\n");
  for (const char *line :
       {"%s add {x1 y1 x2 y2} [-vert] - add a row\n", "%s align - align rows with longest row\n", "%s delete all\n",
        "%s delete <row#> - delete a row given its number.\n", "%s extract [uniform] - extract rows from placement.\n",
        "%s instances <row#> - dump instances of row if applicable.\n", "%s len_fixed <rowIndex> [true|false]\n",
        "%s list - list current rows\n", "%s mirror <rowIndex> [on|off]\n", "%s number - returns the number of rows\n",
        "%s options <rowIndex> [-vert|-novert] [-mirror|-nomirror]\n",
        "   [-len_fixed|-nolen_fixed] [-ignore_length|-noignore_length]\n",
        "   [-class <class>] [-align {top|bottom|center|offset|supply_pins}\n",
        "%s rect <rowIndex> [-vert] [-mirror] [{x1 y1 x2 y2}] - update row info\n"})
    Ymessage_print2(YMSG_ERROR, nullptr, line, kRoutine);
  return TCL_ERROR;
}

int add(Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 3) return err("No enough arguments to the %s add command.\n");
  double v[4];
  if (!box_of(interp, argv[2], v)) return TCL_ERROR;
  if (v[0] > v[2]) return err("row x coordinates reversed.\n");
  if (v[1] > v[3]) return err("row y coordinates reversed.\n");
  Yblk_addrow(v[0], v[1], v[2], v[3], argc > 3 && !strcmp(argv[3], "-vert"));
  return TCL_OK;
}

// Takes two passes, since the furthest edge must be known before a row is changed. Horizontal rows
// get the largest right edge and vertical rows the largest top: rights of 100 and 120 both become
// 120.
void align() {
  double right = -1e300, top = -1e300;
  for (int r = 1; r <= numRowsG; ++r) {
    const YBLOCK *b = barrayG[r];
    if (b->orient & YBLK_VERTICAL) top = std::max(top, b->top);
    else right = std::max(right, b->right);
  }
  for (int r = 1; r <= numRowsG; ++r) {
    YBLOCK *b = barrayG[r];
    if (b->orient & YBLK_VERTICAL) b->top = top;
    else b->right = right;
  }
}

int instances(Tcl_Interp *interp, int argc, const char **argv) {
  int n = row_of(argc, argv, "No enough arguments to the %s instances command.\n",
                 "No rows present.  Illegal operation - ignored.\n");
  if (!n) return TCL_ERROR;
  // Stays null when the trees already exist, which tells the end of the method whether there is
  // something to free.
  UNLAPINFO *built = nullptr;
  if (!row_treesG) {
    // The group and virtual bits are masked off before the comparison, so they can't push a type
    // above 64.
    numstdG = 0;
    for (int i = 1; instarrayG && i <= numinstsG; ++i)
      if ((instarrayG[i]->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) <= 64) ++numstdG;
    built = FHunlap_build_row_trees(0);
  }
  Tcl_ResetResult(interp);
  // 1 starts the walk and 0 continues it until null comes back. Tcl_AppendElement copies the
  // names, so the result outlives the trees freed below.
  if (YRBTREE *tree = row_treesG ? row_treesG[n] : nullptr)
    for (auto *inst = static_cast<YINST *>(Yrbtree_enumerate(tree, 1)); inst;
         inst = static_cast<YINST *>(Yrbtree_enumerate(tree, 0)))
      Tcl_AppendElement(interp, inst->name);
  if (built) {
    FHunlap_free_info(built);
    FHunlap_free_row_trees();
  }
  return TCL_OK;
}

// Applies the words from left to right, then answers with the options now set; a row number alone
// just reports. A bad word ends the call, but the options before it are already stored.
int options(Tcl_Interp *interp, int argc, const char **argv) {
  int n = row_of(argc, argv, "No enough arguments to the %s options command.\n");
  if (!n) return TCL_ERROR;
  YBLOCK *row = barrayG[n];
  for (int i = 3; i < argc; ++i) {
    const char *w = argv[i];
    // Several words match on a prefix, so -mir and -mirror act alike; -vert, -class and -align
    // must be exact.
    if (!strcmp(w, "-vert")) row->orient |= YBLK_VERTICAL;
    else if (!strncmp(w, "-novert", 7)) row->orient &= ~YBLK_VERTICAL;
    else if (!strncmp(w, "-mir", 4)) row->orient |= YBLK_MIRRORED;
    else if (!strncmp(w, "-nomir", 6)) row->orient &= ~YBLK_MIRRORED;
    else if (!strncmp(w, "-len_f", 6)) row->flags |= YBLK_LENGTH_FIXED;
    else if (!strncmp(w, "-nolen", 6)) row->flags &= ~YBLK_LENGTH_FIXED;
    else if (!strncmp(w, "-ignor", 6)) row->flags |= YBLK_IGNORE_LENGTH;
    else if (!strncmp(w, "-noign", 6)) row->flags &= ~YBLK_IGNORE_LENGTH;
    else if (!strcmp(w, "-class")) {
      if (++i >= argc) return err("Not enough arguments to the -class option\n");
      Yblk_cur_block(n);
      Yblk_class(atoi(argv[i]));
    } else if (!strcmp(w, "-align")) {
      if (++i >= argc) return err("Not enough arguments to the -align option\n");
      static const struct {
        const char *word;
        int type;
      } kAlign[] = {{"bottom", 2}, {"center", 1}, {"top", 3}, {"offset", 4}, {"supply_pins", 5}};
      // 0 marks an unmatched word, which works because the types in the table start at 1.
      int type = 0;
      for (const auto &a : kAlign)
        if (!strcasecmp(argv[i], a.word)) type = a.type;
      if (!type) return err("Unknown alignment type:%s\n", argv[i]);
      Yblk_cur_block(n);
      Yblk_align(type);
    } else {
      Ymessage_print2(YMSG_ERROR, kRoutine, "Unknown option to the %s options command:%s.\n", kRoutine, w);
      return TCL_ERROR;
    }
  }
  Tcl_ResetResult(interp);
  if (row->orient & YBLK_VERTICAL) Tcl_AppendElement(interp, "-vert");
  if (row->orient & YBLK_MIRRORED) Tcl_AppendElement(interp, "-mirror");
  if (row->flags & YBLK_LENGTH_FIXED) Tcl_AppendElement(interp, "-len_fixed");
  if (row->flags & YBLK_IGNORE_LENGTH) Tcl_AppendElement(interp, "-ignore_length");
  if (row->cls != 1) {
    Tcl_AppendElement(interp, "-class");
    Tcl_AppendElement(interp, std::to_string(row->cls).c_str());
  }
  return TCL_OK;
}

// A row number alone describes the row; further words replace its box and orientation. The row is
// written after the checks, so a refused call leaves it as it was.
int rect(Tcl_Interp *interp, int argc, const char **argv) {
  int n = row_of(argc, argv, "No enough arguments to the %s rect command.\n");
  if (!n) return TCL_ERROR;
  YBLOCK *row = barrayG[n];
  if (argc == 3) {
    Tcl_SetResult(interp, const_cast<char *>(row_element(row).c_str()), TCL_VOLATILE);
    return TCL_OK;
  }
  bool vertical = false, mirror = false, have_box = false;
  double v[4];
  for (int i = 3; i < argc; ++i) {
    // A word that isn't an option is read as the box, so a misspelt option fails in box_of. If
    // several boxes are given, the last one counts.
    if (!strcmp(argv[i], "-vert")) vertical = true;
    else if (!strncmp(argv[i], "-mir", 4)) mirror = true;
    else if (!box_of(interp, argv[i], v)) return TCL_ERROR;
    else have_box = true;
  }
  if (!have_box) return err("No rectangle furnished to %s rect command.\n");
  // Height is measured across the row and length along it: {0 0 100 10} gives height 10 and length
  // 100, or height 100 and length 10 with -vert.
  double height = vertical ? v[2] - v[0] : v[3] - v[1];
  double length = vertical ? v[3] - v[1] : v[2] - v[0];
  if (height < 1) {
    char a[64], b[64], c[64], d[64];
    Ymessage_print2(YMSG_ERROR, kRoutine, "block height is less than 1 for row\n");
    Ymessage_print2(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "                 (%s", out(a, v[0]));
    Ymessage_print2(YMSG_PLAIN, nullptr, "%s)", out(b, v[1]));
    Ymessage_print2(YMSG_PLAIN, nullptr, "(%s", out(c, v[2]));
    Ymessage_print2(YMSG_PLAIN, nullptr, "%s)\n", out(d, v[3]));
    return TCL_ERROR;
  }
  row->left = v[0], row->bottom = v[1], row->right = v[2], row->top = v[3];
  row->cx = (v[0] + v[2]) / 2, row->cy = (v[1] + v[3]) / 2;
  row->height = height, row->length = row->first_length = length;
  // Replaces the orientation outright: leaving out -mirror clears a mirror set earlier, while
  // flags and class are kept.
  row->orient = static_cast<short>((vertical ? YBLK_VERTICAL : 0) | (mirror ? YBLK_MIRRORED : 0));
  // TCL_VOLATILE makes Tcl copy the text, which is needed because the temporary string dies at the
  // end of this statement.
  Tcl_SetResult(interp, const_cast<char *>(row_element(row).c_str()), TCL_VOLATILE);
  return TCL_OK;
}

}  // namespace

// Full words are compared first and three-letter prefixes last, so del and delete act alike. The
// result is cleared before dispatch, so a branch that sets none answers with an empty string.
int row_cmd(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2 || !strcmp(argv[1], "-help")) return usage();
  const char *w = argv[1];
  Tcl_ResetResult(interp);
  if (!strcmp(w, "add")) return add(interp, argc, argv);
  if (!strcmp(w, "list")) {
    if (!barrayG || numRowsG <= 0) return TCL_OK;
    Tcl_AppendElement(interp, ("ROWS " + std::to_string(numRowsG)).c_str());
    for (int r = 1; r <= numRowsG; ++r) Tcl_AppendElement(interp, row_element(barrayG[r]).c_str());
    return TCL_OK;
  }
  if (!strcmp(w, "extract")) {
    write_blk(nullptr, nullptr, argc > 2 && !strcmp(argv[2], "uniform") ? 0xA8 : 0x28);
    return TCL_OK;
  }
  if (!strcmp(w, "number")) {
    if (argc > 2) {
      int n = atoi(argv[2]);
      // atoi gives 0 for a word that isn't a number, so such a word is refused here too.
      if (n < 1) {
        Ymessage_print2(YMSG_ERROR, "number_rows", "Invalid number of rows:%d\n", n);
        return TCL_ERROR;
      }
      // The row array holds no rows past the count: it can only shrink.
      if (n > numRowsG) {
        Ymessage_print2(YMSG_ERROR, "number_rows", "Invalid number of rows:%d (%d rows held)\n", n, numRowsG);
        return TCL_ERROR;
      }
      numRowsG = n;
      Ymessage_print2(YMSG_PLAIN, nullptr, "Number of rows set to %d\n", n);
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(numRowsG));
    return TCL_OK;
  }
  if (!strcmp(w, "options")) return options(interp, argc, argv);
  if (!strcmp(w, "rect")) return rect(interp, argc, argv);
  if (!strcmp(w, "rowsep")) {
    if (!barrayG || numRowsG <= 0) return err("No rows present.  Illegal operation ignored.\n");
    char text[64];
    snprintf(text, sizeof text, "%4.2f", Yblk_calc_rowsep(1));
    Tcl_SetResult(interp, text, TCL_VOLATILE);
    return TCL_OK;
  }
  if (!strncmp(w, "ali", 3)) {
    if (barrayG) align();
    return TCL_OK;
  }
  if (!strncmp(w, "del", 3)) {
    if (argc > 2 && !strcmp(argv[2], "all")) {
      // Dropping the count is enough to hide the rows, as row_of and list test it before reading
      // barrayG.
      numRowsG = 0;
      return TCL_OK;
    }
    int n = row_of(argc, argv, "No enough arguments to the %s delete command.\n");
    if (!n) return TCL_ERROR;
    Tcl_SetResult(interp, const_cast<char *>(Yblk_delete_row(n) ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
  }
  if (!strncmp(w, "ins", 3)) return instances(interp, argc, argv);
  if (!strncmp(w, "mir", 3)) {
    int n = row_of(argc, argv, "No enough arguments to the %s mirror command.\n");
    if (!n) return TCL_ERROR;
    if (argc > 3) {
      int on = 0;
      if (Tcl_GetBoolean(interp, argv[3], &on) != TCL_OK) return TCL_ERROR;
      // Clearing drops the bit directly, while setting goes through Yblk_mirror on the selected
      // row. A row already mirrored is left alone, so Yblk_mirror isn't run on it again.
      if (!on) barrayG[n]->orient &= ~YBLK_MIRRORED;
      else if (!(barrayG[n]->orient & YBLK_MIRRORED)) Yblk_cur_block(n), Yblk_mirror();
    }
    Tcl_SetResult(interp, const_cast<char *>(barrayG[n]->orient & YBLK_MIRRORED ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
  }
  return err("Unknown option:%s.\n", w);
}
