// The translator's cross-reference reader (icrename crossref) on arbitrary
// input, over the native fixture design.  Every input starts from the design
// renamed short again (icrename simplify); after the read, no two models,
// nets or instances may share a name, and the net table must find every net
// under its name.
#include <tcl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "fuzz_design.h"
#include "fuzz_support.h"
#include "quaddle.h"
#include "shell.h"
#include "structure.h"
#include "yhash.h"

// The few services of the program the renaming file calls, for a host
// without the translator's shell.
Tcl_Command create_cmd(Tcl_Interp *, const char *, Tcl_CmdProc *, ClientData, Tcl_CmdDeleteProc *) { return nullptr; }
void usage_lines(const char *, const char *const *, int) {}
int ICinstance_array_count() { return instarrayG ? std::min(numinstsG, instarray_countG) : 0; }

namespace {

void check_names() {
  std::set<std::string> models, nets, insts;
  if (model_treeG)
    for (void *p = Yrbtree_enumerate(model_treeG, 1); p; p = Yrbtree_enumerate(model_treeG, 0))
      if (!models.insert(static_cast<YMODEL *>(p)->name).second) abort();
  for (int n = 1; n <= numnetsG; n++) {
    if (!netarrayG || !netarrayG[n]) continue;
    if (!nets.insert(netarrayG[n]->name).second) abort();
    if (reinterpret_cast<intptr_t>(Yhash_find(net_hash_tableG, netarrayG[n]->name)) != n) abort();
  }
  for (int i = 1; i <= ICinstance_array_count(); i++)
    if (instarrayG[i] && !insts.insert(instarrayG[i]->name).second) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::design();
  const std::string &path = fuzz::input_file(data, size, ".xref");
  if (rename_design(1, (path.substr(0, path.rfind('/') + 1) + "short.xref").c_str()) != 0) abort();
  fuzz::guarded([&] { rename_design(0, path.c_str()); });
  check_names();
  return 0;
}
