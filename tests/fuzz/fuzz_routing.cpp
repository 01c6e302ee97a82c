// The routing file: read into the routing store by the wiring reader and
// written back with Yrouting_write, as the translator does; the first byte
// holds the writer's flags and the no-groups mode.  Instances the reader
// creates stay (the design store has no full reset).
#include "def.h"
#include "fuzz_design.h"
#include "fuzz_support.h"
#include "native.h"
#include "structure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::design();
  if (size < 1) return 0;
  int flags = data[0] & (0x2 | 0x4 | 0x8 | 0x80 | 0x800);
  const std::string path = fuzz::input_file(data + 1, size - 1, ".rte");
  Yrouting_delete_areas(nullptr);
  Yblk_free();
  Yrouting_net_create(1);
  Yrouting_net_nogroups(data[0] & 1);
  // Written also after a failed read: what the read left must be sound.
  bool exited = fuzz::guarded([&] {
    Ywiring_read(path.c_str(), 0, YWIRING_CREATE_NETS);
    Yrouting_write((path + ".out").c_str(), 1000, flags);
  });
  // A read that ended the program inside COMPONENTS filed none of what it created.
  if (exited) Ystructure_instance_end();
  Ystructure_abortG = 0;
  return 0;
}
