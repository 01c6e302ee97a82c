// The core DEF reader with every callback slot set, the routing file's own
// slots included; each text a slot gets is read to its end.
#include "def.h"
#include "fuzz_support.h"
#include "ydef_touch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  const std::string &path = fuzz::input_file(data, size, ".def");
  fuzz::guarded([&] {
    DefReaderCallbacks *c = Ydef_read_callback_funcs(1);
    deftouch::install_all(c);
    c->wire_rect_attr = deftouch::touch;
    c->net_via_array = deftouch::touch;
    c->clf_wire_start = deftouch::touch;
    Ydef_read(path.c_str(), size & 1 ? YDEF_NO_EXTENSION : 0, 1);
  });
  return 0;
}
