// Starts the design database once, as a program does, and prints the sizes
// it chose: ystructure_hints [-n capacity] [design file].
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ymessage.h"
#include "ystructure_state.h"

namespace {
int pin_pairsG = -1;
void pin_pairs(int flag) { pin_pairsG = flag; }
}  // namespace

int main(int argc, char **argv) {
  Ymessage_mode(YMSGMODE_NORMAL | YMSGMODE_FLUSH);
  int arg = 1;
  if (arg + 1 < argc && strcmp(argv[arg], "-n") == 0) {
    Ystructure_realloc_nets(atoi(argv[arg + 1]));
    arg += 2;
  }
  Ystructure_pin_pairs_func(pin_pairs);
  static YSTRUCTURE_FUNCS hooks{};
  Ystructure_init(arg < argc ? argv[arg] : nullptr, &hooks);
  printf("capacity:%d buckets:%ld insts:%d pin_pairs:%d\n", Ystructure_stateG.net_capacity,
         Yhash_get_buckets(net_hash_tableG), Ystructure_stateG.hint_insts, pin_pairsG);
  // The whole array is there.
  netarrayG[Ystructure_stateG.net_capacity] = nullptr;
  return 0;
}
