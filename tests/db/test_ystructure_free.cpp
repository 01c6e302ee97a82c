// Releasing database records: keepouts, models, delay tables, instance
// pins, instances and nets; and a whole design released and built again.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "structure.h"
#include "testsupport.h"
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;

const std::string kData = std::string(TEST_DATA_DIR) + "/";

class ReleaseTest : public DbTest {
 protected:
  static YKEEPOUT *keepout(double x) {
    YKEEPOUT *k = Ystructure_keepout_init(1);
    Ystructure_add_pt(x, 0);
    Ystructure_add_pt(x + 5, 5);
    Ystructure_keepout_end(1);
    return k;
  }
  static int net_index(const char *name) {
    return static_cast<int>(reinterpret_cast<intptr_t>(Yhash_find(net_hash_tableG, name)));
  }
  static bool on_net(const YGPIN *pin, int net) {
    for (const YGPIN *g = netarrayG[net] ? netarrayG[net]->pins : nullptr; g; g = g->netnext)
      if (g == pin) return true;
    return false;
  }
};

TEST_F(ReleaseTest, KeepoutOnlyFromItsOwnVersion) {
  YMODEL *a = cell("KA");
  YKEEPOUT *k1 = keepout(0);
  YKEEPOUT *k2 = keepout(10);
  YMODEL *b = cell("KB");
  YKEEPOUT *k3 = keepout(20);
  EXPECT_EQ(Ystructure_free_keepout(b, k1), 0);
  EXPECT_EQ(Ystructure_free_keepout(nullptr, k1), 0);
  EXPECT_EQ(Ystructure_free_keepout(a, nullptr), 0);
  ASSERT_EQ(a->keepouts, k2);
  EXPECT_EQ(a->keepouts->next, k1);
  EXPECT_EQ(b->keepouts, k3);
  EXPECT_EQ(Ystructure_free_keepout(a, k1), 1);
  EXPECT_EQ(a->keepouts, k2);
  EXPECT_EQ(k2->next, nullptr);
  EXPECT_EQ(Ystructure_free_keepout(a, k2), 1);
  EXPECT_EQ(a->keepouts, nullptr);
}

TEST_F(ReleaseTest, ModelLeavesTheTreeAndTheBuilders) {
  cell("GONE");
  keepout(0);
  Ystructure_msite_simple(1, "core", 1);
  Ystructure_legal(2);
  Ystructure_aspect(0.5, 2);
  Ystructure_io_pin_name("io", "I");
  Ystructure_pin_name("p", 0);
  Ystructure_pin_type("O");
  Ystructure_pin_function("! a");
  Ystructure_port_name("p");
  Ystructure_port_init(2);
  Ystructure_add_pt(1, 1);
  Ystructure_port_layer(1);
  Ystructure_port_end();
  Ystructure_pin_end();
  Ystructure_version_end();
  Ystructure_version_init("v1");
  Ystructure_version_end();
  YMODEL *m = Ystructure_model_find("GONE");  // the array moved with the second version
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->numversions, 2);
  // Any version names the whole model; the builders forget it.
  Ystructure_free_model(Ystructure_version(m, 1));
  EXPECT_EQ(Ystructure_model_find("GONE"), nullptr);
  EXPECT_EQ(Ystructure_current_model(), nullptr);
  EXPECT_EQ(Ystructure_current_pin(), nullptr);
  // A model of the same name can be made afresh.
  YMODEL *again = cell("GONE");
  EXPECT_EQ(again->numversions, 1);
  EXPECT_EQ(again->keepouts, nullptr);
}

TEST_F(ReleaseTest, DelayTablesGoTheArcStays) {
  cell_with("DLY", {"a", "z"});
  Ystructure_lu_init("dlyt");
  Ystructure_lu_variable(1, "INPUT_NET_TRANSITION");
  Ystructure_table_index(1);
  Ystructure_table_add(1);
  Ystructure_table_add(2);
  YMODEL *m = Ystructure_model_find("DLY");
  Ystructure_model_setup(m, m, nullptr, nullptr);
  YDELAY *arc = Ystructure_delay_init("a", "z", 1);
  ASSERT_NE(arc, nullptr);
  Ystructure_table_type("dlyt", YTABLE_RISETIME);
  Ystructure_table_index(1);
  Ystructure_table_add(3);  // its own index: released with the table
  Ystructure_table_add(4);
  Ystructure_table_valuelist_init();
  Ystructure_table_value(1);
  Ystructure_table_value(2);
  Ystructure_table_end();
  Ystructure_delay_end();
  ASSERT_NE(arc->table[0], nullptr);
  Ystructure_free_delay(arc);
  EXPECT_EQ(arc->table[0], nullptr);
  YMPIN *a = m->pins;
  EXPECT_EQ(a->delays, arc);
  // The template keeps its index.
  auto *t = static_cast<YLUTEMPLATE *>(Yhash_find(Ystructure_lu_table(), "dlyt"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->count1, 2);
}

TEST_F(ReleaseTest, NetsInstancesAndTheirPins) {
  cell_with("NI2", {"a", "b"});
  YINST *f1 = Ystructure_inst_init("rel1", "NI2", 0);
  Ystructure_signal_bind("ra", "a");
  Ystructure_signal_bind("rb", "b");
  YINST *f2 = Ystructure_inst_init("rel2", "NI2", 0);
  Ystructure_signal_bind("ra", "a");
  Ystructure_signal_bind("rc", "b");
  int ra = net_index("ra"), rb = net_index("rb"), rc = net_index("rc");
  ASSERT_TRUE(ra && rb && rc);

  // A net released with its pins leaves none of them in any instance.
  int nets = numnetsG;
  Ystructure_free_net(ra, 1);
  EXPECT_EQ(numnetsG, nets - 1);
  EXPECT_EQ(netarrayG[ra], nullptr);
  EXPECT_EQ(Yhash_find(net_hash_tableG, "ra"), nullptr);
  for (YINST *inst : {f1, f2}) {
    ASSERT_NE(inst->pins, nullptr);
    for (YGPIN *g = inst->pins; g; g = g->next) EXPECT_NE(g->net, ra) << inst->name;
  }
  // An instance pin that is not on its net's list is left alone.
  YGPIN stray{};
  stray.net = rb;
  Ystructure_free_gpin(&stray);
  YGPIN *b1 = f1->pins;
  ASSERT_EQ(b1->net, rb);
  f1->pins = b1->next;  // the caller's part: out of the instance
  Ystructure_free_gpin(b1);
  EXPECT_EQ(netarrayG[rb]->pins, nullptr);

  // An instance released with its pins: out of the tree and its nets.
  YGPIN *c2 = f2->pins;
  ASSERT_TRUE(on_net(c2, rc));
  int insts = numinstsG;
  Ystructure_free_instance(f2, 1);
  EXPECT_EQ(numinstsG, insts - 1);
  EXPECT_EQ(Ystructure_inst_find("rel2"), nullptr);
  EXPECT_EQ(netarrayG[rc]->pins, nullptr);
  Ystructure_free_instance(f1, 1);
  Ystructure_index_nets(nets, 1);
  EXPECT_EQ(Yhash_find(net_hash_tableG, "ra"), nullptr);
  EXPECT_NE(Yhash_find(net_hash_tableG, "rc"), nullptr);
}

// Pins bound after a release must not be linked behind a released pin,
// whichever releaser freed it, even when the records come back at the same
// addresses.
TEST_F(ReleaseTest, BindingAfterReleaseStartsAFreshPinList) {
  cell_with("NI2", {"a", "b"});
  auto bound_instance = [](const char *name) {
    YINST *inst = Ystructure_inst_init(name, "NI2", 0);
    Ystructure_signal_bind("na", "a");
    Ystructure_signal_bind("nb", "b");
    return inst;
  };
  auto pin_count = [](const YINST *inst) {
    int n = 0;
    for (const YGPIN *g = inst->pins; g && n < 10; g = g->next) n++;
    return n;
  };
  Ystructure_free_instance(bound_instance("gone1"), 1);
  YINST *kept = bound_instance("kept1");
  EXPECT_EQ(pin_count(kept), 2);
  // The same through the net releaser.
  YINST *other = bound_instance("gone2");
  Ystructure_free_net(net_index("nb"), 1);
  YGPIN *a_pin = other->pins;
  other->pins = nullptr;  // the caller's part: out of the instance
  Ystructure_free_gpin(a_pin);
  Ystructure_signal_bind("nc", "b");  // still the current instance
  EXPECT_EQ(pin_count(other), 1);
}

// The pad tree is ordered by instance names: a released pad instance's
// record leaves it, and the tree still finds and rebuilds the others.
TEST_F(ReleaseTest, ReleasedPadInstanceLeavesThePadTree) {
  cell_with("PADC", {"p"}, YMODEL_PAD);
  for (const char *name : {"pad_a", "pad_b", "pad_c"}) Ystructure_inst_init(name, "PADC", 0);
  Ystructure_instance_end();
  ASSERT_NE(_Ystructure_io("pad_b"), nullptr);
  Ystructure_free_instance(Ystructure_inst_find("pad_b"), 1);
  EXPECT_EQ(_Ystructure_io("pad_b"), nullptr);
  Ystructure_instance_end();
  EXPECT_NE(_Ystructure_io("pad_a"), nullptr);
  EXPECT_NE(_Ystructure_io("pad_c"), nullptr);
  EXPECT_EQ(_Ystructure_io("pad_b"), nullptr);
  EXPECT_EQ(numpadsG, 2);
}

// The whole database released and built again in one process.
TEST(ReleaseAndRebuild, SameDatabaseAgain) {
  for (const char *design : {"native/basic", "nangate45/gcd_nangate45"}) {
    std::string d(design);
    std::string lib = kData + (d == "native/basic" ? d + ".lib" : "nangate45/nangate45.lib");
    auto r = ztest::run({ztest::prog("ystructure_rebuild"), lib, kData + d + ".ckt"});
    EXPECT_EQ(r.status, 0) << design << "\n" << r.out;
    EXPECT_EQ(r.out.find("no new pools"), std::string::npos) << r.out;
  }
}

TEST(ReleaseAndRebuild, NoInvalidAccessUnderValgrind) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "valgrind cannot run a program built with the address sanitizer";
#endif
  const char *valgrind = "/usr/bin/valgrind";
  if (access(valgrind, X_OK) != 0) GTEST_SKIP() << "valgrind is not installed";
  auto r = ztest::run({valgrind, "--error-exitcode=9", "--leak-check=no", "-q", ztest::prog("ystructure_rebuild"),
                       kData + "nangate45/nangate45.lib", kData + "nangate45/gcd_nangate45.ckt"});
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
