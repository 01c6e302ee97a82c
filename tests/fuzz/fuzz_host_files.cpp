// The remote-host services' readers on arbitrary input: a host's measured
// uptime answer (its first load average) and the shells file that gives a
// shell's library-path line.  The first byte picks the reader.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "driver.h"
#include "fuzz_support.h"
#include "ymessage.h"

namespace {

HOSTTABLE tableG;
std::string rootG;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::start();
  char root[] = "/tmp/fuzz_host_filesXXXXXX";
  if (!mkdtemp(root)) abort();
  rootG = root;
  if (mkdir((rootG + "/lib").c_str(), 0700) || mkdir((rootG + "/lib/shells").c_str(), 0700)) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const std::string text = fuzz::input_text(data + 1, size - 1);
  if (data[0] & 1) {
    FILE *f = fopen(remote_run_file(&tableG, "load.1").c_str(), "w");
    fputs(text.c_str(), f);
    fclose(f);
    fuzz::guarded([&] { remote_read_load(&tableG, 1); });
  } else {
    FILE *f = fopen((rootG + "/lib/shells/Linux").c_str(), "w");
    fputs(text.c_str(), f);
    fclose(f);
    HOSTREC host{};
    host.shell = const_cast<char *>(data[0] & 2 ? "/bin/sh" : "csh");
    host.machine_type = const_cast<char *>("Linux");
    fuzz::guarded([&] { ICremote_determine_ld_path(&host, rootG.c_str(), "/opt/z"); });
  }
  return 0;
}
