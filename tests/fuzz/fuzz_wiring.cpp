// The DEF wiring reader against the fixture design; the first byte holds the
// reader's flags.  The routing store and the rows are emptied before every
// input; instances it creates stay (the design store has no full reset).
#include "def.h"
#include "fuzz_design.h"
#include "fuzz_support.h"
#include "native.h"
#include "structure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::design();
  if (size < 1) return 0;
  int flags = data[0] & (YWIRING_KEEP_ROW_ORIENT | YWIRING_SKIP_FEEDS | YWIRING_CREATE_NETS);
  const std::string &path = fuzz::input_file(data + 1, size - 1, ".def");
  Yrouting_delete_areas(nullptr);
  Yblk_free();
  Yrouting_net_create(0);
  Yrouting_net_nogroups(0);
  // A read that ended the program inside COMPONENTS filed none of what it created.
  if (fuzz::guarded([&] { Ywiring_read(path.c_str(), 0, flags); })) Ystructure_instance_end();
  Ystructure_abortG = 0;
  return 0;
}
