// Linking and unlinking instance pins in their instance's and their net's
// pin lists.  Removal keeps the pin's instance and net index, so a removed
// pin can be put back.
#include "timing.h"
#include "ynetlist.h"

namespace {

YNET *net_at(int net) {
  if (!netarrayG || net < 1 || net > numnetsG) return nullptr;
  return netarrayG[net];
}

}  // namespace

YINST *Ynetlist_add_to_inst(YGPIN *pin) {
  if (!pin || !pin->inst) return nullptr;
  pin->next = pin->inst->pins;
  pin->inst->pins = pin;
  return pin->inst;
}

YNET *Ynetlist_add_to_net(int net, YGPIN *pin) {
  YNET *n = net_at(net);
  if (!pin || !n) return nullptr;
  pin->netnext = n->pins;
  n->pins = pin;
  return n;
}

void Ynetlist_remove_from_inst(YGPIN *pin) {
  if (!pin || !pin->inst) return;
  for (YGPIN **p = &pin->inst->pins; *p; p = &(*p)->next)
    if (*p == pin) {
      *p = pin->next;
      pin->next = nullptr;
      return;
    }
}

void Ynetlist_remove_from_net(int net, YGPIN *pin) {
  YNET *n = net_at(net);
  if (!pin || !n) return;
  for (YGPIN **p = &n->pins; *p; p = &(*p)->netnext)
    if (*p == pin) {
      *p = pin->netnext;
      pin->netnext = nullptr;
      return;
    }
}

void Ynetlist_add_pin_to_netlist(YGPIN *pin) {
  if (!pin) return;
  Ynetlist_add_to_inst(pin);
  Ynetlist_add_to_net(pin->net, pin);
}

void Ynetlist_remove_pin_from_netlist(YGPIN *pin) {
  if (!pin) return;
  Ynetlist_remove_from_inst(pin);
  Ynetlist_remove_from_net(pin->net, pin);
}

void Ynetlist_remove_ignore_pins() {
  if (!ICpin_ignoredG) return;
  for (void *p = Yhash_enumerate(ICpin_ignoredG, 1); p; p = Yhash_enumerate(ICpin_ignoredG, 0))
    Ynetlist_remove_pin_from_netlist(static_cast<YGPIN *>(p));
}

void Ynetlist_restore_ignore_pins() {
  if (!ICpin_ignoredG) return;
  for (void *p = Yhash_enumerate(ICpin_ignoredG, 1); p; p = Yhash_enumerate(ICpin_ignoredG, 0)) {
    // Taking it out first keeps a pin that was never removed from being linked twice.
    YGPIN *pin = static_cast<YGPIN *>(p);
    Ynetlist_remove_pin_from_netlist(pin);
    Ynetlist_add_pin_to_netlist(pin);
  }
}
