// The replacement policy that merges a repeated model definition into the
// model already in the database, part by part.
#include "ymalloc.h"
#include "ymessage.h"
#include "ystructure_state.h"

namespace {

// Keeps the policy as option bits in one int behind S.policy and reads it two ways: as words for
// messages and as yes/no answers for the merge. Ystructure_policy_word goes through
// Ystructure_model_retain_flags, which allocates the int when it is missing. The yes/no functions
// read the int directly, so that allocation must come before S.duplicate rises above zero. Until
// then they all answer false, whatever the bits say.
YSTRUCTURE_STATE &S = Ystructure_stateG;

constexpr int BOUNDARY = 0x2;
constexpr int ASPECT = 0x4;
constexpr int KEEPOUT_RETAIN = 0x8;
constexpr int KEEPOUT_MERGE = 0x10;
constexpr int PIN_RETAIN = 0x20;
constexpr int PIN_MERGE = 0x40;
constexpr int PORT_RETAIN = 0x80;
constexpr int PORT_MERGE = 0x100;
constexpr int DELAY_RETAIN = 0x200;
constexpr int DELAY_MERGE = 0x400;
constexpr int INST_RETAIN = 0x800;
constexpr int INST_REPLACE = 0x1000;
constexpr int SHARED = 0x2000;
constexpr int FOREIGN = 0x4000;
// The union of the bits above. An option bit added outside this mask would be dropped by
// Ystructure_model_retain_flags.
constexpr int SETTABLE = 0x7ffe;  // bits 1..14

int word() { return *S.policy; }
bool has(int bits) { return S.duplicate > 0 && (word() & bits) == bits; }
// True only when bit is set and other is clear: for 0x8 against 0x10, a word of 0x8 passes and
// 0x18 does not.
bool only(int bit, int other) { return S.duplicate > 0 && (word() & (bit | other)) == bit; }

}  // namespace

int Ystructure_model_retain_flags(const int *values) {
  if (!S.policy) S.policy = YCALLOC(1, int);
  // Bits outside SETTABLE keep their stored value: a stored 0x8002 given 0x5 becomes 0x8004, since
  // 0x8000 stays and bit 0 of the new value is masked off. Null values make the call a plain read.
  if (values) *S.policy = (*S.policy & ~SETTABLE) | (values[0] & SETTABLE);
  return *S.policy;
}

const char *Ystructure_policy_word(int part) {
  int w = Ystructure_model_retain_flags(nullptr);
  auto two = [w](int a, int b, const char *wa, const char *wb, const char *both) {
    // The pair is tested first, because either single test below would also match it.
    if ((w & a) && (w & b)) return both;
    if (w & a) return wa;
    if (w & b) return wb;
    return "replace";
  };
  switch (part) {
    case YPOLICY_ASPECT: return w & ASPECT ? "retain" : "replace";
    case YPOLICY_BOUNDARY: return w & BOUNDARY ? "retain" : "replace";
    case YPOLICY_DELAY: return two(DELAY_RETAIN, DELAY_MERGE, "retain", "merge", "merge");
    case YPOLICY_FOREIGN: return w & FOREIGN ? "retain" : "replace";
    case YPOLICY_KEEPOUTS: return two(KEEPOUT_RETAIN, KEEPOUT_MERGE, "retain", "merge", "merge");
    case YPOLICY_PINS: return two(PIN_RETAIN, PIN_MERGE, "retain", "merge", "error");
    case YPOLICY_PORTS: return two(PORT_RETAIN, PORT_MERGE, "retain", "merge", "error");
    case YPOLICY_INSTANCE:
      // INST_REPLACE counts only together with INST_RETAIN: 0x1800 gives "replace", 0x800 gives
      // "retain", and 0x1000 alone gives "unique".
      if ((w & (INST_RETAIN | INST_REPLACE)) == (INST_RETAIN | INST_REPLACE)) return "replace";
      return w & INST_RETAIN ? "retain" : "unique";
  }
  return "replace";
}

void Ystructure_print_policy() {
  Ymessage_print3(YMSG_PLAIN, nullptr,
                  "replacement policy: aspect:%s boundary:%s delay:%s foreign:%s keepouts:%s "
                  "pins:%s ports:%s \n",
                  Ystructure_policy_word(YPOLICY_ASPECT), Ystructure_policy_word(YPOLICY_BOUNDARY),
                  Ystructure_policy_word(YPOLICY_DELAY), Ystructure_policy_word(YPOLICY_FOREIGN),
                  Ystructure_policy_word(YPOLICY_KEEPOUTS), Ystructure_policy_word(YPOLICY_PINS),
                  Ystructure_policy_word(YPOLICY_PORTS));
}

bool Ystructure_retain_boundary() { return has(BOUNDARY); }
bool Ystructure_retain_shared() { return has(SHARED); }
bool Ystructure_retain_aspect() { return has(ASPECT); }
bool Ystructure_retain_keepouts() { return only(KEEPOUT_RETAIN, KEEPOUT_MERGE); }
// With both keepout bits set, this and Ystructure_retain_keepouts are both false, which leaves
// merge as the remaining case.
bool Ystructure_replace_keepouts() {
  return S.duplicate > 0 && !(word() & (KEEPOUT_RETAIN | KEEPOUT_MERGE));
}
// Both pin bits act as retain.
bool Ystructure_retain_pins() { return has(PIN_RETAIN); }
bool Ystructure_merge_pins() { return only(PIN_MERGE, PIN_RETAIN); }
// Precedence is the reverse of the pins: a set merge bit turns retain off here, while for pins the
// retain bit wins.
bool Ystructure_retain_ports() { return only(PORT_RETAIN, PORT_MERGE); }
// Both port bits act as merge with the port's details ignored.
bool Ystructure_merge_ports() { return has(PORT_MERGE); }
// Whenever this holds, Ystructure_merge_ports holds too, so it refines a merge and is no separate
// choice.
bool Ystructure_ports_ignore_details() { return has(PORT_RETAIN | PORT_MERGE); }
// Both delay bits act as retain.
bool Ystructure_retain_delay() { return has(DELAY_RETAIN); }
bool Ystructure_replace_delay() {
  return S.duplicate > 0 && !(word() & (DELAY_RETAIN | DELAY_MERGE));
}
