// libFuzzer target of the translator's EDIF reader: each input is parsed as
// an EDIF file and its cells taken into a fresh design over the DEF tests'
// library (messages discarded with the target's standard error stream).  A
// first byte below a blank chooses the options: external cells, lower case,
// a library of its own, scaled shapes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "edif.h"
#include "fuzz_netlist_design.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  unsigned choice = 0;
  if (size > 0 && data[0] < ' ') choice = data[0], ++data, --size;
  fuzz::fresh_netlist_design();
  const std::string &path = fuzz::input_file(data, size, ".edif");
  std::vector<const char *> words = {"icread_edif"};
  if (choice & 1) words.push_back("-e");
  if (choice & 2) words.push_back("-l");
  if (choice & 4) words.push_back("-L"), words.push_back("cells");
  if (choice & 8) words.push_back("-g"), words.push_back("-u");
  words.push_back(path.c_str());
  fuzz::guarded([&] { translate_edif(static_cast<int>(words.size()), words.data()); });
  Ystructure_abortG = 0;
  return 0;
}
