// A set of names narrowed to the modules of the reference graph, in its
// order: a module before the modules it instantiates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "verilog.h"
#include "ygraph.h"
#include "yhash.h"
#include "ystring.h"

namespace {

// Edges are inserted in the order listed here, and that order decides which module the graph meets
// first, so reordering a row's edges can change the expected result.
struct ReferenceCase {
  const char *what;
  std::vector<std::pair<const char *, const char *>> edges;  // module, what it instantiates
  std::vector<const char *> names;
  std::vector<std::string> expected;
};

// Finds before inserting, so a name used by several edges, such as Y in X-Y and Y-W, stays one
// node.
YGRAPHNODE *reference_node(YGRAPH *graph, const char *name) {
  if (YGRAPHNODE *n = Ygraph_nodeFind(graph, const_cast<char *>(name))) return n;
  return Ygraph_nodeInsert(graph, Ystrclone(name));
}

TEST(VerilogReferenceList, NamesKeepTheModulesOfTheGraphInItsOrder) {
  const ReferenceCase cases[] = {
      {"a name that is no module is dropped", {{"X", "Y"}}, {"X", "Y", "Z"}, {"X", "Y"}},
      {"the order is the graph's, not the set's", {{"X", "Y"}, {"Y", "W"}}, {"W", "Y", "X"}, {"X", "Y", "W"}},
      {"a module left out of the set stays out", {{"X", "Y"}, {"Y", "W"}}, {"W", "X"}, {"X", "W"}},
      {"a cycle keeps the names in the order the modules were met", {{"P", "Q"}, {"Q", "P"}}, {"Q", "P"}, {"P", "Q"}},
      {"no name of the graph leaves the set empty", {{"X", "Y"}}, {"Z"}, {}},
  };
  for (const ReferenceCase &c : cases) {
    reference_free();
    YGRAPH *graph = Verilog_ref_graph();
    for (auto [from, to] : c.edges) {
      // C++ leaves the evaluation order of call arguments open, so nesting both lookups in the
      // insert could create Q before P and upset the cycle case.
      YGRAPHNODE *module = reference_node(graph, from);  // met first
      Ygraph_edgeInsertByNodes(graph, nullptr, 1.0, module, reference_node(graph, to));
    }
    YHASH *names = Yhash_init(4);
    // The placeholder value differs from every key, so the string check below passes only if
    // reference_list has replaced it.
    for (const char *n : c.names) Yhash_insert(names, n, const_cast<char *>("caller's"));
    reference_list(graph, names);
    std::vector<std::string> got;
    void *key = nullptr;
    // The loop tests the key, not the value; a last argument of 1 starts the enumeration and 0
    // continues it.
    for (void *value = Yhash_enumeratek(names, &key, 1); key; value = Yhash_enumeratek(names, &key, 0)) {
      got.emplace_back(static_cast<const char *>(key));
      // Each name is also its entry's value.
      EXPECT_STREQ(static_cast<const char *>(value), static_cast<const char *>(key)) << c.what;
    }
    EXPECT_EQ(got, c.expected) << c.what;
    Yhash_free(names);
  }
  reference_free();
}

}  // namespace
