// Parameters resolved per instance path: the model's defaults, what the
// enclosing instance resolved, and the instance's own call, which wins.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "verilog.h"
#include "yhash.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

SpiceParameterList *list(const Entries &entries) {
  auto *l = new SpiceParameterList{0, nullptr};
  for (auto &[name, value] : entries) spice_parameter_set(l, name.c_str(), value.c_str());
  return l;
}

Entries entries(const SpiceParameterList *l) {
  Entries out;
  for (int i = 1; l && i <= l->count; ++i) out.emplace_back(l->entries[i].name, l->entries[i].value);
  return out;
}

Entries resolved(const char *path) {
  return entries(static_cast<SpiceParameterList *>(Yhash_find(parameter_instsG, path)));
}

TEST(VerilogParameters, MergeKeepsTheFirstListsOrderAndTheSecondsValues) {
  SpiceParameterList *a = list({{"w", "1"}, {"l", "1"}}), *b = list({{"w", "2"}, {"m", "3"}});
  EXPECT_EQ(entries(spice_merge_parameters(a, b)), (Entries{{"l", "1"}, {"w", "2"}, {"m", "3"}}));
}

TEST(VerilogParameters, AnInstancesOwnCallOverridesWhatItInherits) {
  parameter_modelsG = Yhash_init(4);
  Yhash_insert(parameter_modelsG, "inv", list({{"w", "1"}, {"l", "1"}}));
  Yhash_insert(parameter_modelsG, "top x1", list({{"w", "2"}, {"m", "3"}}));
  Yhash_insert(parameter_modelsG, "cell x2", list({{"l", "5"}}));
  Yhash_insert(parameter_modelsG, "cell", list({{"k", "0"}}));
  process_parameters("x1", "inv", "top");
  EXPECT_EQ(resolved("x1"), (Entries{{"l", "1"}, {"w", "2"}, {"m", "3"}}));
  // x1/x2 inherits x1's list; its own l=5 wins over the inherited l=1.
  process_parameters("x1/x2", "cell", "cell");
  EXPECT_EQ(resolved("x1/x2"), (Entries{{"k", "0"}, {"w", "2"}, {"m", "3"}, {"l", "5"}}));
  // Resolving again replaces the entry; it does not grow.
  process_parameters("x1/x2", "cell", "cell");
  EXPECT_EQ(resolved("x1/x2").size(), 4u);
}

}  // namespace
