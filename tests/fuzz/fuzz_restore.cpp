// Restoring routing from a routing file on arbitrary input, into the planes
// of the router's fixture design (tests/data/wirlex/input on its three-metal
// parameter file); the first byte chooses whether keep-outs are ignored.
// Every input starts from the planes as the design was read.
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../wirlex/input/input_seams.h"
#include "fuzz_router.h"
#include "fuzz_support.h"
#include "route.h"
#include "ymessage.h"

namespace {

std::vector<YTILEPLANE *> readS;  // the real planes as read, by layer

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::start();
  char here[4096], dir[] = "/tmp/fuzz_restoreXXXXXX";
  if (!getcwd(here, sizeof here) || !mkdtemp(dir) || chdir(dir) != 0) abort();
  fuzz::write_router_file("d.par", fuzz::router_data("tech3.par"));
  for (const char *e : {"lib", "ckt", "pl1", "con"})
    fuzz::write_router_file((std::string("d.") + e).c_str(), fuzz::router_data((std::string("input/d.") + e).c_str()));
  cktNameG = const_cast<char *>("d");
  router_record_sizes();
  readpar();
  // The design input's net grouping drops the pieces' first names; what the
  // read leaves behind is not this target's to report.
  __lsan_disable();
  read_input("d", nullptr);
  __lsan_enable();
  // The read leaves its log files beside the design's.
  if (chdir(here) != 0) abort();
  std::filesystem::remove_all(dir);
  readS.assign(static_cast<size_t>(router_tech()->nlayers) + 1, nullptr);
  for (int l = 1; l <= router_tech()->nlayers; l++) readS[static_cast<size_t>(l)] = Ytile_copy_plane(rtilesG[l]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  for (int l = 1; l <= router_tech()->nlayers; l++) {
    Ytile_free(rtilesG[l]);
    rtilesG[l] = Ytile_copy_plane(readS[static_cast<size_t>(l)]);
  }
  const std::string &path = fuzz::input_file(data + 1, size - 1, ".rte");
  fuzz::guarded([&] { restore_routing(path.c_str(), data[0] & 1); });
  return 0;
}
