// The per-cell pieces of an SDF file from the engine's times: the state for
// SDF output with the path ends as pin times, a cell's IOPATH delays and its
// HOLD and SETUP checks.  The translator's SDF writer frames them.
#include <algorithm>

#include "ictable.h"
#include "structure.h"
#include "zsa.h"

namespace {

// A null mapper leaves the name as it is; otherwise the mapper chooses the text from the name and
// its kind, which is "model", "instance" or "pin" here.
const char *mapped(ZSA_NAME_MAPPER mapper, void *cd, const char *name, const char *kind) {
  return mapper ? mapper(cd, name, kind) : name;
}

// Closes the CELLTYPE and INSTANCE entries but leaves the CELL parenthesis open, because the delay
// or check text follows inside it. An instance without a model gets an empty cell type.
void cell_header(FILE *fp, const YINST *inst, ZSA_NAME_MAPPER mapper, void *cd) {
  fprintf(fp, "  (CELL (CELLTYPE \"%s\")\n", mapped(mapper, cd, inst->model ? inst->model->name : "", "model"));
  fprintf(fp, "    (INSTANCE %s)\n", mapped(mapper, cd, inst->name, "instance"));
}

int corner_index(int corner) { return corner + 1; }

}  // namespace

// With all zero, the path tree is first scanned for a path of the SDF kinds, and if there is none
// no state is created. With all set, the state is created even when there are no paths. The result
// is 0 either way.
int zsa_build_sdf_timing_graphs(int, int all) {
  auto sdf_kind = [](int k) { return k == SAPATH_RISE || k == SAPATH_FALL || k == SAPATH_WORST || k == SAPATH_PINPAIR; };
  YRBTREE *tree = SAtime_path_tree();
  if (!all) {
    bool any = false;
    if (tree)
      for (void *d = Yrbtree_enumerate(tree, 1); d && !any; d = Yrbtree_enumerate(tree, 0))
        any = sdf_kind(static_cast<SAPATH *>(d)->kind);
    if (!any) return 0;
  }
  ZSASTATE *s = zsa_create_state();
  s->table_mode = 1;
  if (tree)
    for (void *d = Yrbtree_enumerate(tree, 1); d; d = Yrbtree_enumerate(tree, 0)) {
      auto *p = static_cast<SAPATH *>(d);
      if (!sdf_kind(p->kind)) continue;
      p->attach = 0;
      p->flags = static_cast<unsigned char>((p->flags & ~SAPATH_PINTIMES) | 0x40);
      // The node list runs from the path's end back to its start, so the last node's driver takes
      // the lower time and the first node's load the upper one. Without both pins, neither time is
      // entered.
      SAPATHNODE *start = p->nodes;
      while (start && start->next) start = start->next;
      if (start && start->driver && p->nodes->load) {
        zsa_process_pin(s, start->driver, p->lower, 0, 0);
        zsa_process_pin(s, p->nodes->load, p->upper, 1, 0);
      }
    }
  return 0;
}

// Each incoming edge gives at most one IOPATH, whose delay is the difference between the arrival
// times at its two pins. A null list means no section is open yet: the first IOPATH allocates it
// and writes the headers. Passing the returned list back in lets another output of the same cell
// continue that ABSOLUTE section. The open parentheses and the list are left to the caller.
ZSA_WRITTEN *zsa_output_sdf_delay_data(FILE *fp, YGPIN *output, double scale, ZSA_WRITTEN *written,
                                       ZSA_NAME_MAPPER mapper, void *cd) {
  ZSASTATE *s = zsa_stateG;
  YGRAPHNODE *v = zsa_pin_node(output);
  if (!s || !v || !output->inst) return written;
  ZSANODE *out = zsa_node(v);
  for (int j = 1; j <= v->nback; ++j) {
    ZSANODE *tail = zsa_node(v->back[j]->node1);
    // IOPATHs run between pins of the one cell.
    if (tail->pin->inst != output->inst || !tail->pin->mpin) continue;
    // Stops at the first delay arc to this output, so further arcs between the two pins add
    // nothing for this edge.
    const YDELAY *arc = tail->pin->mpin->delays;
    while (arc && (arc->to != output->mpin || !zsa_delay_arc(arc))) arc = arc->next;
    if (!arc) continue;
    if (!written) {
      written = new ZSA_WRITTEN;
      cell_header(fp, output->inst, mapper, cd);
      fputs("    (DELAY\n", fp);
      fputs("      (ABSOLUTE\n", fp);
    }
    written->push_back(tail->pin);
    // An output edge follows the input edge the arc's unateness names.
    const bool crossing = arc->unate == 2 || arc->unate == 3;
    // For a crossing arc with the input falling at 1.0, the output rising at 1.5 and a scale of
    // 1000, rise is (1.5 - 1.0) * 1000 = 500.
    auto delays = [&](const ZSATIMES &o, const ZSATIMES &t, double &rise, double &fall) {
      rise = (o.arr_rise - (crossing ? t.arr_fall : t.arr_rise)) * scale;
      fall = (o.arr_fall - (crossing ? t.arr_rise : t.arr_fall)) * scale;
    };
    fprintf(fp, "        (IOPATH %s", mapped(mapper, cd, tail->pin->mpin->name, "pin"));
    const char *to = mapped(mapper, cd, output->mpin->name, "pin");
    // With both analyses done, each triple gives minimum and maximum and leaves the middle value
    // blank; otherwise the current times give one number per edge.
    if (s->min_done && s->max_done) {
      double rmin, fmin, rmax, fmax;
      delays(out->tmin, tail->tmin, rmin, fmin);
      delays(out->tmax, tail->tmax, rmax, fmax);
      fprintf(fp, " %s ( %g: :%g ) ( %g: :%g ))\n", to, rmin, rmax, fmin, fmax);
    } else {
      double rise, fall;
      delays(*out->times, *tail->times, rise, fall);
      fprintf(fp, " %s ( %g ) ( %g ))\n", to, rise, fall);
    }
  }
  return written;
}

// The caller passes checks_open from pin to pin, so that the checks of one cell share a single
// TIMINGCHECK section, which stays open on return. The cell header waits for the first hold or
// setup check, so a pin without one writes nothing.
int zsa_output_sdf_flop_data(FILE *fp, YGPIN *pin, double scale, int with_header, int checks_open,
                             ZSA_NAME_MAPPER mapper, void *cd) {
  ZSASTATE *s = zsa_stateG;
  if (!s || !pin) return checks_open;
  auto it = s->checks.find(pin);
  if (it == s->checks.end()) return checks_open;
  for (ZSACHECK *c = it->second; c; c = c->next) {
    // Hold kinds sit in slot 0 and setup kinds in slot 2; the same slot numbers select the value
    // row below.
    const bool hold = c->kinds[0] == 5 || c->kinds[0] == 6, setup = c->kinds[2] == 9 || c->kinds[2] == 10;
    if (!hold && !setup) continue;
    if (with_header && pin->inst) {
      cell_header(fp, pin->inst, mapper, cd);
      with_header = 0;
    }
    if (!checks_open) {
      fputs("    (TIMINGCHECK\n", fp);
      checks_open = 1;
    }
    const char *name = mapped(mapper, cd, pin->mpin->name, "pin");
    const char *ref = mapped(mapper, cd, c->ref->mpin->name, "pin");
    const struct {
      bool on;
      const char *word;
      int group;
    } checks[] = {{hold, "HOLD", 0}, {setup, "SETUP", 2}};
    for (const auto &k : checks) {
      if (!k.on) continue;
      // A negative limit is written as 0, and the one value fills both the minimum and maximum
      // places.
      const double value = std::max(0.0, c->value[k.group][corner_index(-1)] * scale);
      fprintf(fp, "      (%s %s", k.word, name);
      // Odd kinds refer to the rising edge and even ones to the falling edge: kind 9 with 0.12 at
      // scale 1000 ends in "(posedge CK) ( 120: :120 ))" for a reference pin CK.
      fprintf(fp, c->kinds[k.group] % 2 ? " (posedge %s) ( %g: :%g ))\n" : " (negedge %s) ( %g: :%g ))\n", ref, value,
              value);
    }
  }
  return checks_open;
}

// Returns the pin's first record that passes the same kind test as zsa_output_sdf_flop_data, or
// null when there is no state or no such record.
ZSACHECK *zsa_setup_hold_node(YGPIN *pin) {
  ZSASTATE *s = zsa_stateG;
  if (!s) return nullptr;
  auto it = s->checks.find(pin);
  for (ZSACHECK *c = it == s->checks.end() ? nullptr : it->second; c; c = c->next)
    if (c->kinds[0] == 5 || c->kinds[0] == 6 || c->kinds[2] == 9 || c->kinds[2] == 10) return c;
  return nullptr;
}

// Walks the edges into the constrained pin, whose tails are the reference pins, and hands every
// matching check arc of the same instance to zsa_check_groups with the one record. The result is 0
// in all cases, so it does not tell whether an arc matched; with a null node or record the slews
// stay unset.
int zsa_setup_hold_time(YGRAPHNODE *node, double, int kind, ZSACHECK *record, double *out_rise_slew,
                        double *out_fall_slew) {
  if (!zsa_stateG || !node || !record) return 0;
  ZSANODE *con = zsa_node(node);
  for (int j = 1; j <= node->nback; ++j) {
    ZSANODE *ref = zsa_node(node->back[j]->node1);
    if (ref->pin->inst != con->pin->inst || !ref->pin->mpin) continue;
    for (YDELAY *arc = ref->pin->mpin->delays; arc; arc = arc->next) {
      if (arc->to != con->pin->mpin || !zsa_check_arc(arc)) continue;
      // Each byte packs two kinds, the low four bits first: 0x65 gives 5, then 6.
      const int kinds[4] = {arc->kind12 & 0xf, arc->kind12 >> 4, arc->kind34 & 0xf, arc->kind34 >> 4};
      // A kind of 0 accepts every check arc.
      if (kind && std::find(kinds, kinds + 4, kind) == kinds + 4) continue;
      zsa_check_groups(arc, ref, con, record);
    }
  }
  if (out_rise_slew) *out_rise_slew = con->times->rise_slew;
  if (out_fall_slew) *out_fall_slew = con->times->fall_slew;
  return 0;
}
