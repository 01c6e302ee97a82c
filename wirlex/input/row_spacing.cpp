// The rules between the rows of a channel: the minimum row-to-row spacing
// and the forbidden row spacings.
#include "channel.h"
#include "input.h"
#include "rules.h"
#include "yinterval.h"
#include "ymessage.h"

namespace {

// Answers two questions about neighbouring rows from the design rules and keeps both answers in
// file-level variables for later calls. The minimum spacing depends on how the top and bottom row
// cells are turned, so the placement must have been read before it is asked for. The forbidden
// spacings depend on the rule tables alone and are collected once.
double min_row_spacingG = -1;  // -1: not yet computed
YINTERVAL *illegal_spacingG = nullptr;

// One spacing lookup with its "found" or "none defined" answer.
double row_rule(const char *row, bool verbose) {
  if (verbose) Ymessage_print2(YMSG_PLAIN, nullptr, "Looking for %s-%s spacing rule...", row, row);
  double s = Yreadpar_spacing(row, row);
  // A result of -1 means that no rule exists, and it is passed on so the caller can try another
  // name.
  if (verbose) Ymessage_print(YMSG_PLAIN, nullptr, s == -1 ? "none defined.\n" : "found.\n");
  return s;
}

}  // namespace

double find_min_row_spacing(int force, int verbose) {
  if (min_row_spacingG >= 0 && !force) return min_row_spacingG;
  // With no rule found the answer stays 0, which also counts as computed on the next call.
  min_row_spacingG = 0;
  int top = determine_row_orient(top_row_instG), bot = determine_row_orient(bot_row_instG);
  int saved;
  double s;
  if (top && bot) {
    // The reader's own messages are switched off for the lookups and put back before the return.
    saved = Yreadpar_verbose(-1);
    Yreadpar_verbose(0);
    bool normal = top == bot;
    if (verbose)
      Ymessage_print(YMSG_PLAIN, "find_min_row_spacing",
                     normal ? "Found rows to be in normal configuration.\n"
                            : "Found rows to be in doubleback configuration.\n");
    s = row_rule(normal ? "ROW" : "DOUBLEBACKROW", verbose);
    // Rows with codes 2 and 1 are doubleback, and they fall back to the plain row rule when they
    // have none of their own.
    if (!normal && s == -1) s = row_rule("ROW", verbose);
  } else {
    Ymessage_print(YMSG_PLAIN, "find_min_row_spacing",
                   "Can not determine row orientation since power/gnd ports are not defined.\n");
    saved = Yreadpar_verbose(-1);
    Yreadpar_verbose(0);
    s = row_rule("ROW", true);
  }
  if (s != -1 && s > min_row_spacingG) min_row_spacingG = s;
  Yreadpar_verbose(saved);
  return min_row_spacingG;
}

YINTERVAL *find_illegal_spacing() {
  if (illegal_spacingG) return illegal_spacingG;
  illegal_spacingG = Yinterval_init(nullptr, nullptr);
  auto row_layer = [](int id) { return id == YLAYER_ROW_ID || id == YLAYER_DOUBLEBACKROW_ID; };
  double u = router_tech()->eps;
  int id1, id2;
  char kind;
  for (void *r = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind; r = Yreadpar_design_rules(&id1, &id2, &kind, 0)) {
    if (kind != 'R' || !r || !row_layer(id1) || !row_layer(id2)) continue;
    auto *range = static_cast<SpacingRange *>(r);
    // Both ends move inward by eps so that the limits themselves stay legal: 2 to 5 with an eps of
    // 0.01 forbids 2.01 to 4.99.
    Yinterval_insert2(illegal_spacingG, range->lower + u, range->upper - u, reinterpret_cast<void *>(-1L));
  }
  return illegal_spacingG;
}
