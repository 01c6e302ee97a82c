// The path constraints of the timing engine's store as constraints-file text.
#include <vector>

#include "satime.h"
#include "sdf.h"
#include "structure.h"
#include "ymessage.h"
#include "yreadpar.h"
#include "yscale.h"

namespace {

const char *kw(const char *name) {
  static char buffer[64];
  return Yreadpar_cf_string(name, buffer);
}

// A null at any step gives an empty string, so the %s fields below never get a null pointer.
const char *inst_of(YGPIN *g) { return g && g->inst && g->inst->name ? g->inst->name : ""; }
const char *pin_of(YGPIN *g) { return g && g->mpin && g->mpin->name ? g->mpin->name : ""; }

// The bounds line of a pin-pair path.
void bounds(FILE *fp, const SAPATH *p) {
  // A lower bound of 0 counts as none and leaves one value, the upper bound. With Yscale_delayG at
  // 1, bounds 1e-9 and 2e-9 print as (1.000e-09) (2.000e-09), and bounds 0 and 2e-9 as
  // (2.000e-09). The line is left open, because the pin-pair form may still add its limit.
  if (p->lower != 0)
    fprintf(fp, "\t (%4.3e) (%4.3e)", p->lower / Yscale_delayG, p->upper / Yscale_delayG);
  else
    fprintf(fp, "\t (%4.3e)", p->upper / Yscale_delayG);
  if (p->attach == 0) fprintf(fp, " %s", kw("MONITOR"));
}

// The nodes in the order they were added (the list holds the newest first).
std::vector<SAPATHNODE *> in_order(const SAPATH *p) {
  std::vector<SAPATHNODE *> nodes;
  // Inserting at the front turns the list round: C, B, A comes out as A, B, C.
  for (SAPATHNODE *n = p->nodes; n; n = n->next) nodes.insert(nodes.begin(), n);
  return nodes;
}

}  // namespace

// Walks the path tree once and writes each path by its kind; a kind that matches no branch is
// passed over. Without a tree just the first and last comment lines are written.
void sdf_write_paths(FILE *fp) {
  fprintf(fp, "# Translated timing constraints.\n");
  int negative = 0;
  YRBTREE *tree = SAtime_path_tree();
  for (void *d = tree ? Yrbtree_enumerate(tree, 1) : nullptr; d; d = Yrbtree_enumerate(tree, 0)) {
    auto *p = static_cast<SAPATH *>(d);
    char lo[64], hi[64];
    if (p->kind == SAPATH_LENGTH) {
      Yscale_out_string(lo, p->lower, 0);
      Yscale_out_string(hi, p->upper, 0);
      // Exactly one net fits on the keyword's line. Several nets, or none, take the form with a
      // line per net and the bounds last.
      if (p->nodes && !p->nodes->next) {
        fprintf(fp, "%s %s : %s %s %d\n", kw("PATH"), netarrayG[p->nodes->net]->name, lo, hi, p->attach);
      } else {
        fprintf(fp, "%s\n", kw("PATH"));
        for (SAPATHNODE *n = p->nodes; n; n = n->next) fprintf(fp, "\t%s\n", netarrayG[n->net]->name);
        fprintf(fp, "\t: %s %s %d\n", lo, hi, p->attach);
      }
    } else if (p->kind >= SAPATH_RISE && p->kind <= SAPATH_WORST) {
      // A negative upper bound is still written; the count only feeds the message at the end.
      if (p->upper < 0) negative++;
      fprintf(fp, "%s\n", kw("PATHCONSTRAINT"));
      for (SAPATHNODE *n : in_order(p))
        fprintf(fp, "\t( %s %s %s %s)\n", inst_of(n->driver), pin_of(n->driver), inst_of(n->load), pin_of(n->load));
      bounds(fp, p);
      fprintf(fp, "\n");
    } else if (p->kind == SAPATH_PINPAIR) {
      fprintf(fp, "%s %s\n", kw("PATHCONSTRAINT"), kw("PATHPINPAIR"));
      // Resolved nodes take precedence over stored names. The names are used only when there are
      // no nodes and SAPATH_BYNAMES is set.
      if (p->nodes || !(p->flags & SAPATH_BYNAMES)) {
        for (SAPATHNODE *n : in_order(p))
          fprintf(fp, "\t(%s %s %s %s)\n", inst_of(n->driver), pin_of(n->driver), inst_of(n->load), pin_of(n->load));
      } else {
        for (SAPPNAMES *n = p->pinpairs; n; n = n->next)
          fprintf(fp, "\t(%s %s %s %s)\n", n->drv_inst, n->drv_pin, n->load_inst, n->load_pin);
      }
      bounds(fp, p);
      // A limit of 1 is left unwritten; a limit of 4 adds " 4" after the bounds.
      if (p->limit != 1) fprintf(fp, " %d", p->limit);
      fprintf(fp, "\n");
    }
  }
  fprintf(fp, "# end timing constraints.\n");
  if (negative > 0) {
    Ymessage_print2(YMSG_ERROR, "sdf_write_paths", "Found %d negative constraints in the SDF.\n", negative);
    Ymessage_print2(YMSG_ERROR, nullptr, "This usually means that you have overconstrained your ");
    Ymessage_print2(YMSG_ERROR, nullptr, "paths\nin your synthesis program.  Please check.\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "There is no feasible solution to these constraints.\n\n");
  }
}
