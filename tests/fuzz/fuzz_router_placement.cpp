// The detail router's placement file reader on arbitrary input, over the
// router's fixture library and circuit (tests/data/wirlex/input) on its
// three-metal parameter file, with the router's database hooks.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../wirlex/input/input_seams.h"
#include "fuzz_router.h"
#include "fuzz_support.h"
#include "input.h"
#include "ymessage.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::start();
  // The parameter reader reads d.par in the current directory.
  char here[4096], dir[] = "/tmp/fuzz_router_placementXXXXXX";
  if (!getcwd(here, sizeof here) || !mkdtemp(dir) || chdir(dir) != 0) abort();
  fuzz::write_router_file("d.par", fuzz::router_data("tech3.par"));
  fuzz::write_router_file("d.lib", fuzz::router_data("input/d.lib"));
  fuzz::write_router_file("d.ckt", fuzz::router_data("input/d.ckt"));
  cktNameG = const_cast<char *>("d");
  router_record_sizes();
  readpar();
  if (Ystructure_build("d.lib", "d.ckt", router_build_hooks())) abort();
  for (const char *name : {"d.par", "d.lib", "d.ckt"}) unlink(name);
  if (chdir(here) != 0 || rmdir(dir) != 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &path = fuzz::input_file(data, size, ".pl1");
  fuzz::guarded([&] { read_placement(path.c_str()); });
  return 0;
}
