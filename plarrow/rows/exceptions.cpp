// Row exceptions: stretches of a row cells may not use.  A long one cuts
// the row into pieces; a short one is filled by a fixed pseudo cell of its
// width, one model per width.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "fhfixcons.h"
#include "fhunlap.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yinterval.h"
#include "yrow.h"
#include "ystructure.h"
#include "ystructure_net.h"

namespace {

// The exception models by width; widths closer than 1e-4 are one.
std::vector<std::pair<double, YMODEL *>> except_modelsG;
// Running numbers for the generated names. Models and instances count separately, so a model and
// an instance can both be called FHEXCEPT:1.
int except_model_countG = 0, except_inst_countG = 0;

YMODEL *model_of_width(double width) {
  for (const auto &[w, version] : except_modelsG)
    if (std::fabs(w - width) < 0.0001) return version;
  return nullptr;
}

// Describes one version to the structure builder: a rectangle with its lower left corner at the
// origin, then the orientations 0 to 3. The calls are stateful and must fall between the opening
// of the model and the closing of its versions.
void except_version(const char *name, double width, double height, bool half) {
  Ystructure_version_init(name);
  Ystructure_boundary_init();
  for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, height}, {width, height}, {width, 0.0}}) Ystructure_boundary_add(x, y);
  Ystructure_boundary_end();
  if (half) Ystructure_half_height();
  Ystructure_orient_init(0);
  for (int o = 1; o <= 3; o++) Ystructure_orient(o);
}

bool has_exceptions() {
  for (int r = 1; r <= numRowsG; r++)
    if (barrayG[r]->except) return true;
  return false;
}

}  // namespace

// Without a name the model is shared: a known width returns the stored version, and a new one is
// built under a generated name and remembered. With a name the model is built unconditionally and
// is not remembered. The answer is the first version, or null if the finished model cannot be
// found.
YMODEL *ICexcept_add_model(const char *name, double width, double height, int type, int half_height,
                           const std::vector<int> *classes) {
  if (!name)
    if (YMODEL *version = model_of_width(width)) return version;
  const std::string own = name ? name : "FHEXCEPT:" + std::to_string(++except_model_countG);
  Ystructure_add_model(own.c_str(), type, 1);
  except_version("v1", width, height, false);
  if (classes) {
    Ystructure_legal_init();
    for (int c : *classes) Ystructure_legal(c);
    Ystructure_legal_end();
  }
  // The second version keeps the area while halving the height: a 10 by 8 cell also gets a 20 by 4
  // one.
  if (half_height) except_version("v2", 2 * width, height / 2, true);
  Ystructure_version_end();
  Ystructure_end_model();
  YMODEL *model = Ystructure_model_find(own.c_str());
  if (!model) return nullptr;
  for (int v = 0; v < model->numversions; v++) init_tile(Ystructure_version(model, v));
  YMODEL *version = Ystructure_version(model, 0);
  if (!name) except_modelsG.push_back({width, version});
  return version;
}

// Fills the stretch with a cell of its exact width, centred on it: an exception from 100 to 140 in
// a horizontal row gives a cell of width 40 at x = 120. The cell is also entered as a fixed one,
// so that placement leaves the stretch to it.
void ICexcept_add_except(int row, const YBLKEXCEPT *exception) {
  YBLOCK *b = barrayG[row];
  const bool vertical = row_vertical(b);
  const double m = (exception->low + exception->high) / 2;
  const double height = vertical ? b->right - b->left : b->top - b->bottom;
  YMODEL *version = ICexcept_add_model(nullptr, exception->high - exception->low, height, YMODEL_STANDARD, 0, nullptr);
  if (!version) return;
  const std::string name = "FHEXCEPT:" + std::to_string(++except_inst_countG);
  // The name is looked up first because the design may already hold an instance of that name; then
  // an error is printed and the exception gets no cell.
  if (Ystructure_inst_find(name.c_str())) {
    Ymessage_print2(YMSG_ERROR, "ICexcept_add_except", "Instance:%s is not unique.", name.c_str());
    return;
  }
  YINST *inst = Ystructure_inst_new(name.c_str(), version, 1);
  Ystructure_sigbind_setup(inst, version);
  if (vertical) {
    inst->x = b->cx, inst->y = m;
    Ymessage_print2(YMSG_ERROR, "add_except", "Need to rewrite\n");
  } else {
    inst->x = m, inst->y = b->cy;
  }
  const int orient = b->orient & 5;
  inst->orient = static_cast<unsigned char>(orient);
  ICfixcons_rotations(inst);
  Ystructure_fix_init(inst);
  Ystructure_fix_type(4);
  if (vertical)
    Ystructure_fix_loc(row, "BLOCK", m, nullptr);
  else
    Ystructure_fix_loc(m, nullptr, row, "BLOCK");
  Ystructure_fix_orient(orient);
  Ystructure_fix_end();
  inst->row = row;
}

void add_exceptions() {
  if (!has_exceptions()) return;
  if (barrayG != ubarrayG) {
    Ymessage_print2(YMSG_ERROR, "add_exceptions", "masks and exceptions together has not been implemented.\n");
    return;
  }
  // A negative setting means a tenth of the longest row: with a longest row of 5000 the limit is
  // 500, so an exception of 499 is filled and one of 500 cuts the row. A setting of 0 makes
  // exceptions of any length cut.
  double threshold = except_threshG;
  if (threshold < 0) {
    double longest = 0;
    for (int r = 1; r <= numRowsG; r++) {
      const YBLOCK *b = barrayG[r];
      longest = std::max(longest, row_vertical(b) ? b->top - b->bottom : b->right - b->left);
    }
    threshold = 0.1 * longest;
  }
  std::vector<YBLOCK *> rows;
  for (int r = 1; r <= numRowsG; r++) {
    YBLOCK *b = barrayG[r];
    YINTERVAL *gaps = nullptr;
    // The walk holds the address of the link, so a cutting exception can be unlinked in place
    // without a special case for the list's head. Short ones remain in the list.
    for (YBLKEXCEPT **link = &b->except; *link;) {
      YBLKEXCEPT *e = *link;
      if (e->high - e->low < threshold) {
        ICexcept_add_except(r, e);
        link = &e->next;
        continue;
      }
      if (!gaps) gaps = Yinterval_init(nullptr, nullptr);
      // From here the interval set owns the record, since it leaves the row's list in the next
      // step; the callback given to Yinterval_free below releases it.
      Yinterval_insert2(gaps, e->low, e->high, e);
      *link = e->next;
    }
    if (!gaps) {
      rows.push_back(Yblk_copy_row(b));
      continue;
    }
    const bool vertical = row_vertical(b);
    // The pieces are what the cutting exceptions leave between the row's two ends: a row from 0 to
    // 1000 with an exception from 300 to 500 becomes 0-300 and 500-1000. Each piece is a copy of
    // the row with its own bounds, centre and length.
    YINTERVAL *pieces = Yinterval_complement(gaps, vertical ? b->bottom : b->left, vertical ? b->top : b->right);
    double low, high;
    for (void *d = Yinterval_enumerate2(pieces, 1, &low, &high); d; d = Yinterval_enumerate2(pieces, 0, &low, &high)) {
      YBLOCK *piece = Yblk_copy_row(b);
      if (vertical)
        piece->bottom = low, piece->top = high, piece->cy = (low + high) / 2;
      else
        piece->left = low, piece->right = high, piece->cx = (low + high) / 2;
      piece->length = high - low;
      rows.push_back(piece);
    }
    Yinterval_free(pieces, nullptr, nullptr);
    Yinterval_free(gaps, [](void *e) { Ymalloc_free(e); }, nullptr);
  }
  const int before = numRowsG;
  // Rows are numbered from 1, so the array has one extra slot and slot 0 stays null. The pieces of
  // a row take consecutive numbers, which shifts the numbers of the rows after it.
  barrayG = static_cast<YBLOCK **>(Ymalloc_calloc(static_cast<long>(rows.size()) + 1, sizeof(YBLOCK *)));
  for (size_t i = 0; i < rows.size(); i++) barrayG[i + 1] = rows[i];
  numRowsG = static_cast<int>(rows.size());
  Yblk_update_barray();
  Ystructure_instance_end();
  instnum_update();
  FHfixcons_update_fixed();
  // The feed models were found for the old rows, so a change in the row count calls for a new
  // search. It has to wait until the new row array is in place.
  if (numRowsG != before && fd_modelsG) {
    std::free(fd_modelsG);
    find_row_feeds();
  }
}
