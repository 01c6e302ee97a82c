// Cover models merged into their base models: the base pins receive the
// cover ports (marked as such), missing pins are appended, and the cover's
// keepouts are copied onto the base version.
#include <cstdio>
#include <cstring>
#include <string>

#include "input.h"
#include "yrbtree.h"

namespace {

// Each copied port gets cover = 1, which is how choose_port later tells cover metal from the base
// pin's own ports.
void copy_ports(YMPIN *to, YMPIN *from) {
  for (YPORT *p = from->ports; p; p = p->next) Ystructure_port_copy(to, p, 1)->cover = 1;
}

// Only the name of the stack key is filled in, so the pin tree must be ordered by name alone. A
// version without a tree has no match.
YMPIN *find_pin(YMODEL *version, const char *name) {
  if (!version->pintree) return nullptr;
  YMPIN key{};
  key.name = const_cast<char *>(name);
  return static_cast<YMPIN *>(Yrbtree_search(version->pintree, &key));
}

// Walks the list rather than the tree because a run of pins with one name must be entered at its
// first member.
YMPIN *first_named(YMODEL *version, const char *name) {
  for (YMPIN *p = version->pins; p; p = p->next)
    if (strcmp(p->name, name) == 0) return p;
  return nullptr;
}

bool same_name(const YMPIN *a, const YMPIN *b) { return a && b && strcmp(a->name, b->name) == 0; }

}  // namespace

// Cover pins are matched to base pins by name. Where neighbouring cover pins share a name, the two
// runs are walked in step: with cover pins A, A and base pins A, A, the first feeds the first and
// the second the second.
void Ystructure_merge_cover_version(YMODEL *version, YMODEL *cover) {
  for (YMPIN *c = cover->pins; c; c = c->next) {
    bool paired = same_name(c, c->next);
    YMPIN *pin = paired ? first_named(version, c->name) : find_pin(version, c->name);
    if (!pin) {
      // The new pin goes behind the last one, so the existing pins keep their order.
      YMPIN *last = version->pins;
      while (last && last->next) last = last->next;
      Ystructure_model_setup(version, version, last, nullptr);
      pin = Ystructure_pin_name(c->name, 0);
      if (!pin) continue;
      pin->type = c->type;
      // Bit 0x20 comes from the cover pin and the other bits stay as created: 0x41 with a cover
      // value of 0x30 gives 0x61.
      pin->flags = static_cast<unsigned char>((pin->flags & ~0x20) | (c->flags & 0x20));
      pin->version = c->version;
      copy_ports(pin, c);
      continue;
    }
    copy_ports(pin, c);
    if (!paired) continue;
    while (same_name(pin, pin->next) && same_name(c, c->next)) {
      pin = pin->next;
      c = c->next;
      copy_ports(pin, c);
    }
  }
  for (YKEEPOUT *k = cover->keepouts; k; k = k->next) Ystructure_keepout_copy(version, k);
}

// Model INV is paired with INV_COVER, and i counts versions from 1. The result is 1 as soon as the
// cover model exists, even if it has no version i and nothing was merged.
int Ystructure_merge_cover_model(YMODEL *model, int i) {
  if (model->type == YMODEL_COVERCELL) return 0;
  std::string name = std::string(model->name) + "_COVER";
  YMODEL *cover = Ystructure_model_find(name.c_str());
  if (!cover) return 0;
  if (cover->numversions >= i)
    Ystructure_merge_cover_version(Ystructure_version(model, i - 1), Ystructure_version(cover, i - 1));
  return 1;
}

void Ystructure_merge_cover_models() {
  if (!model_treeG) return;
  for (void *m = Yrbtree_enumerate(model_treeG, 1); m; m = Yrbtree_enumerate(model_treeG, 0)) {
    auto *model = static_cast<YMODEL *>(m);
    // The tree holds the position of the walk, so it is pushed before the merge and popped before
    // the next step; another walk of the tree in between would otherwise lose the place.
    Yrbtree_enumeratePush(model_treeG);
    for (int i = 1; i <= model->numversions; i++) Ystructure_merge_cover_model(model, i);
    Yrbtree_enumeratePop(model_treeG);
  }
}
