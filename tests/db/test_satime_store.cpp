/*
 * Exercises the store of net constraints: setters are called the way a constraint reader would
 * call them, and the results are read back from global tables, per-net records and captured
 * message text. Many setters name no net themselves but act on a current net, so a test first
 * picks one with SAtime_set_netname or SAtime_set_netidx; with an unknown name current they do
 * nothing. Nets, groups and pins are counted from 1, which leaves index 0 free to mean no net. The
 * tables and hooks outlive a single call, so several tests clear them or put them back before they
 * end.
 */
#include <cstdint>
#include <vector>
#include <random>
#include <cmath>
#include <functional>

#include "rules.h"
#include "structure.h"
#include "test_satime_fixture.h"

using satest::pin;
using satest::Store;

namespace {

// Priorities are kept in the hash's data pointer itself, not in memory it points to, so the
// pointer value is converted back to a number and must not be dereferenced.
long data_word(const void *p) { return static_cast<long>(reinterpret_cast<intptr_t>(p)); }

// Copies the net's second flag word, which is kept apart from YNET::flags and reached through a
// pointer; the tests compare the whole word or mask single bits of it.
unsigned short flag_word(int n) { return *SAtime_net_flag_word(n); }

// ---------------------------------------------------------------- current net

TEST_F(Store, SelectingNetsByNameIndexAndUnknownName) {
  // Selecting by name answers the index found. A null name then asks for the current net, while a
  // real name is looked up for itself.
  EXPECT_EQ(SAtime_set_netname("n3"), 3);
  EXPECT_EQ(SAtime_net_index(nullptr), 3);
  EXPECT_EQ(SAtime_net_index("n5"), 5);
  EXPECT_EQ(messages(), "");

  // An unknown name gives 0 and also drops the earlier selection of net 3, so later setters can't
  // hit the wrong net by accident.
  EXPECT_EQ(SAtime_set_netname("zz"), 0);
  EXPECT_EQ(SAtime_net_index(nullptr), 0);
  EXPECT_STREQ(SAtime_current_netname(), "zz");  // the name is kept
  EXPECT_NE(messages().find("The net named: zz in the constraint file was not encountered\n"),
            std::string::npos);
  EXPECT_NE(messages().find("\twhile reading the netlist -- net constraint ignored.\n"),
            std::string::npos);

  // Selecting by index also brings the name along, so both ways of asking for the current net
  // agree.
  SAtime_set_netidx(4);
  EXPECT_EQ(SAtime_net_index(nullptr), 4);
  EXPECT_STREQ(SAtime_current_netname(), "n4");
  SAtime_set_netidx(99);  // out of range: no net, the name stays
  EXPECT_EQ(SAtime_net_index(nullptr), 0);
  EXPECT_STREQ(SAtime_current_netname(), "n4");
}

TEST_F(Store, BadNetHookSilencesTheReportAndGivesItsValue) {
  // The hook is asked about names the netlist lacks. A nonzero answer is passed back to the caller
  // and suppresses the report, as 7 is for "ok", but it does not become the current net. An answer
  // of 0 lets the usual report through.
  SAtime_bad_net_func([](const char *name) { return strcmp(name, "ok") == 0 ? 7 : 0; });
  EXPECT_EQ(SAtime_set_netname("ok"), 7);
  EXPECT_EQ(SAtime_net_index(nullptr), 0);
  EXPECT_EQ(messages(), "");
  EXPECT_EQ(SAtime_set_netname("other"), 0);
  EXPECT_NE(messages().find("The net named: other"), std::string::npos);
  // The hook would stay installed after this test, so it is taken out here.
  SAtime_bad_net_func(nullptr);
}

// ---------------------------------------------------------------- net attributes

struct AttributeCase {
  const char *what;
  // A std::function lets plain setters and lambdas that supply fixed arguments share one table.
  std::function<void()> set;
  int attribute;     // bits of YNET::flags
  int second;        // bits of the second flag word
  const char *text;  // message, or empty
};

TEST_F(Store, AttributeSettersMarkOnlyTheCurrentNet) {
  // Each row names the exact bits its setter should leave in the two flag words. The skew field
  // holds 3 for an argument of 1 and 1 for an argument of 0, so its low bit marks that a skew was
  // given and an explicit 0 differs from a net never touched.
  const AttributeCase cases[] = {
      {"ignore_net", SAtime_ignore_net, SANET_IGNORE_PLACE, 0, "<n2> ignored for placement\n"},
      {"ignore_route", SAtime_ignore_route, SANET_NO_ROUTE, 0, ""},
      {"ignore_detail_route", SAtime_ignore_detail_route, SANET_NO_DETAIL, 0, ""},
      {"ignore_time", SAtime_ignore_time, SANET_IGNORE_TIME, 0, ""},
      {"same_region", SAtime_same_region, SANET_SAME_REGION, 0, ""},
      {"global_net", [] { SAtime_global_net(nullptr, nullptr); }, SANET_GLOBAL, 0,
       "Global net <n2> defined.\n"},
      {"reroute", SAtime_reroute, 0, SANET2_REROUTE, ""},
      {"min_skew 1", [] { SAtime_min_skew(1); }, 0, 3 << SANET2_SKEW_SHIFT, ""},
      {"min_skew 0", [] { SAtime_min_skew(0); }, 0, 1 << SANET2_SKEW_SHIFT, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh nets for each row are needed because the checks below compare whole flag words, and a
    // bit left by the row before would fail them.
    SetUp();
    SAtime_set_netname("n2");
    c.set();
    for (int n = 1; n <= 6; ++n) {
      // Comparing for equality, not testing a bit, also catches setters that mark extra bits or
      // neighbouring nets.
      EXPECT_EQ(netarrayG[n]->flags, n == 2 ? c.attribute : 0) << "net " << n;
      EXPECT_EQ(flag_word(n), n == 2 ? c.second : 0) << "net " << n;
    }
    // An empty text means the row checks no message here, not that silence is required.
    if (*c.text) {
      EXPECT_NE(messages().find(c.text), std::string::npos);
    }
    // With an unknown net current nothing changes and nothing else is said.
    SetUp();
    SAtime_set_netname("zz");
    // Selecting "zz" has just been reported, so the text is cleared to leave only what the setter
    // itself might say.
    satest::captured().clear();
    c.set();
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(netarrayG[n]->flags | flag_word(n), 0);
    EXPECT_EQ(messages(), "");
  }
}

TEST_F(Store, PrioritiesAndNoRipUp) {
  // The table is made on demand. Starting from a null pointer lets the next check show that
  // priority 0 creates no table at all.
  if (ICnet_priorityG) Yhash_free(ICnet_priorityG);
  ICnet_priorityG = nullptr;
  SAtime_set_netname("n2");
  // The second argument is 1, yet norip stays 0 below: a priority of 0 drops the whole call, not
  // just the table entry.
  SAtime_priority(0, 1);  // priority 0: nothing
  EXPECT_EQ(ICnet_priorityG, nullptr);
  EXPECT_EQ(netarrayG[2]->norip, 0);

  // The low bit of the second argument turns on no-rip-up, and 3 has it set. The state is kept
  // twice, in the norip field and in the SANET2_NORIP bit, and both must move together.
  SAtime_priority(5, 3);
  ASSERT_NE(ICnet_priorityG, nullptr);
  EXPECT_EQ(data_word(Yhash_find(ICnet_priorityG, "n2")), 5);
  EXPECT_EQ(netarrayG[2]->norip, 1);
  EXPECT_EQ(flag_word(2) & SANET2_NORIP, SANET2_NORIP);
  SAtime_set_netname("n1");
  SAtime_priority(9, 0);
  SAtime_set_netname("n4");
  SAtime_priority(2, 0);
  SAtime_set_netname("n2");
  SAtime_priority(1, 2);  // replaces 5; the low bit of 2 clears no-rip-up
  EXPECT_EQ(netarrayG[2]->norip, 0);
  EXPECT_EQ(flag_word(2) & SANET2_NORIP, 0);

  // Sorting changes the order of enumeration to falling priority: the nets went in as n2, n1, n4
  // and come out as 9, 2, 1.
  SAtime_sort_priority();
  std::vector<std::string> order;
  char *key = nullptr;
  // A last argument of 1 starts the walk and 0 continues it. The loop stops at a null data word,
  // which works because priority 0 is not stored and so no entry looks like the end.
  for (void *d = Yhash_enumeratek(ICnet_priorityG, &key, 1); d;
       d = Yhash_enumeratek(ICnet_priorityG, &key, 0))
    order.push_back(std::string(key) + "=" + std::to_string(data_word(d)));
  EXPECT_EQ(order, (std::vector<std::string>{"n1=9", "n4=2", "n2=1"}));
}

TEST_F(Store, ElectricalLimitsLiveInTheNetsAnalogRecord) {
  SAtime_set_netname("zz");
  SAtime_set_cap_upper_bound(1.5);  // no current net: no record
  EXPECT_EQ(SAtime_analog(0), nullptr);
  SAtime_set_netname("n6");
  EXPECT_EQ(SAtime_analog(6), nullptr);
  // The first limit set on a net creates its record. Fields not yet given hold negative defaults,
  // such as -1 for the capacitance, so that unset can be told from a real limit.
  SAtime_set_res_upper_bound(4.25);
  SAANALOG *a = SAtime_analog(6);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->res_upper, 4.25f);
  EXPECT_FLOAT_EQ(a->cap_upper, -1.0f);   // defaults of a new record
  EXPECT_FLOAT_EQ(a->max_vdrop, -1e6f);
  EXPECT_EQ(a->net_class, 0);
  SAtime_set_cap_upper_bound(1.5);
  SAtime_set_max_voltage_drop(0.125);
  SAtime_net_class(3);
  EXPECT_FLOAT_EQ(a->cap_upper, 1.5f);
  EXPECT_FLOAT_EQ(a->max_vdrop, 0.125f);
  EXPECT_EQ(a->net_class, 3);
  // Later setters fill in the same record, so a pointer taken after the first one still sees their
  // values.
  EXPECT_EQ(SAtime_analog(6), a);

  EXPECT_DOUBLE_EQ(SAtime_cap_factor(2.0), 2.0);  // no hook
  // The hook receives the index of the current net, here 6, so 2.0 becomes 6 * 2.0 = 12. With no
  // net current it is bypassed and the value returns unchanged; a call with net 0 would have given
  // 0.
  SAtime_cap_function([](int net, double x) { return net * x; });
  EXPECT_DOUBLE_EQ(SAtime_cap_factor(2.0), 12.0);
  SAtime_set_netname("zz");
  EXPECT_DOUBLE_EQ(SAtime_cap_factor(2.0), 2.0);
  SAtime_cap_function(nullptr);
}

// Two routing layers with default widths 4 and 6 (their largest net widths).
TEST_F(Store, NetWidthsCoverEveryRoutingLayerAndRaiseTheLargest) {
  // The technology summary is a local that techG points to for the length of this test. Its width2
  // vector runs from 1 to 2, matching the layer numbers.
  TechSummary tech{};
  tech.num_routing = 2;
  tech.width2 = YVECTOR_CALLOC(1, 2, double);
  tech.width2[1] = 4;
  tech.width2[2] = 6;
  techG = &tech;
  const int n1 = net("n1"), n2 = net("n2");
  // Only n2 is marked as having its own spacings, which decides below whether its size record
  // survives the return to default widths.
  satest::design().net(n2)->flags |= SANET_SPACING;
  // A width goes to both routing layers of the net and lifts a layer's largest width only where it
  // is greater: max(4, 5) = 5 on layer 1 and max(6, 5) = 6 on layer 2. The 3 given to n2 lifts
  // neither.
  SAtime_set_net_width(n1, 5);
  SAtime_set_net_width(n2, 3);
  YNETSIZE *size = Ystructure_net_size(n1, 0);
  ASSERT_NE(size, nullptr);
  for (int layer : {1, 2}) {
    EXPECT_DOUBLE_EQ(size->width[layer], 5);
    EXPECT_DOUBLE_EQ(size->width2[layer], 5);
  }
  EXPECT_DOUBLE_EQ(tech.width2[1], 5);  // raised
  EXPECT_DOUBLE_EQ(tech.width2[2], 6);  // already wider
  EXPECT_TRUE(satest::design().net(n1)->flags & SANET_WIDTH);
  SAtime_set_net_width(99, 8);  // no such net: nothing changes
  EXPECT_DOUBLE_EQ(tech.width2[2], 6);

  // Back to the defaults: the record goes unless the net keeps own spacings.
  SAtime_restore_default_net_width(n1);
  // For n2 only the width arrays go and the record stays because of its spacing flag, so code that
  // finds a record must still expect null widths.
  SAtime_restore_default_net_width(n2);
  EXPECT_EQ(Ystructure_net_size(n1, 0), nullptr);
  YNETSIZE *kept = Ystructure_net_size(n2, 0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->width, nullptr);
  EXPECT_EQ(kept->width2, nullptr);
  EXPECT_FALSE(satest::design().net(n1)->flags & SANET_WIDTH);
  EXPECT_FALSE(satest::design().net(n2)->flags & SANET_WIDTH);
  EXPECT_TRUE(satest::design().net(n2)->flags & SANET_SPACING);
  Ystructure_net_size(n2, 2);
  // The summary goes out of scope with this test, so the global pointer is cleared first.
  techG = nullptr;
  YVECTOR_FREE(tech.width2, 1);
}

// ---------------------------------------------------------------- common points

TEST_F(Store, CommonPointPinsAndMatchListsRefuseDuplicates) {
  SAtime_set_netname("n2");  // pins u2.Z and s1.A
  // Opens a new common point on the current net. The calls that follow add to the point opened
  // last, so this must come before them.
  SAtime_add_common_pt();
  SAtime_add2common("u2", "Z");
  // A repeated pin is reported and left out, which is why numpins is 2 further down.
  SAtime_add2common("u2", "Z");
  EXPECT_NE(messages().find("Pin:Z include twice in common pt\n"), std::string::npos);
  SAtime_add2common("s1", "A");
  SAtime_common_cap("s1", "A");
  SAtime_common_cap("s1", "A");
  EXPECT_NE(messages().find("Pin:A include twice in common pt cap. match\n"), std::string::npos);
  // The capacitance and resistance lists each check duplicates on their own: s1.A sits in both
  // without complaint, while the second u2.Z in this list is refused.
  SAtime_common_res("u2", "Z");
  SAtime_common_res("s1", "A");
  SAtime_common_res("u2", "Z");
  EXPECT_NE(messages().find("Pin:Z include twice in common pt res. match\n"), std::string::npos);
  satest::captured().clear();
  SAtime_add2common("u3", "A");  // not on n2
  EXPECT_NE(messages().find("Pin:A on cell:u3 could not be found in net:n2\n"), std::string::npos);

  SAANALOG *a = SAtime_analog(2);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->numcommon, 1);
  SACOMMONPT *pt = a->common[1];
  ASSERT_EQ(pt->numpins, 2);
  EXPECT_EQ(pt->pins[1], pin("u2", "Z"));
  EXPECT_EQ(pt->pins[2], pin("s1", "A"));
  ASSERT_EQ(pt->cap_match.count, 1);
  EXPECT_EQ(pt->cap_match.pins[1], pin("s1", "A"));
  ASSERT_EQ(pt->res_match.count, 2);
  EXPECT_EQ(pt->res_match.pins[1], pin("u2", "Z"));  // in order of addition
  EXPECT_EQ(pt->res_match.pins[2], pin("s1", "A"));
  // Space is allotted ahead of use, so count and not capacity tells how many entries hold pins.
  EXPECT_EQ(pt->res_match.capacity, 20);

  SAtime_add_common_pt();  // a second point is the open one
  // u2.Z is already in the first point and is still accepted, since duplicates are looked for
  // within one point only.
  SAtime_add2common("u2", "Z");
  EXPECT_EQ(a->numcommon, 2);
  EXPECT_EQ(a->common[2]->numpins, 1);
}

// ---------------------------------------------------------------- matched groups

TEST_F(Store, CapacitanceAndResistanceGroups) {
  struct Tables {
    const char *what;
    void (*start)(const char *);
    void (*add)(const char *);
    // A reference to the global pointer, not a copy, so each round reads the table as it stands
    // after SetUp even if it was allocated anew.
    int **&table;
  };
  Tables tables[] = {
      {"cap", SAtime_start_net_capmatch, SAtime_add_net_capmatch, SAnet_cap_matchG},
      {"res", SAtime_start_net_resmatch, SAtime_add_net_resmatch, SAnet_res_matchG},
  };
  for (auto &t : tables) {
    SCOPED_TRACE(t.what);
    SetUp();
    t.start("n1");
    t.add("n2");
    t.add("zz");  // unknown: reported, not added
    t.start("n3");
    // The failed start leaves the group of n3 open instead of closing it, which is why n4 lands
    // beside net 3.
    t.start("zz");  // no group for an unknown net
    t.add("n4");    // joins the open group, the one of n3
    ASSERT_NE(t.table, nullptr);
    // Entry 0 points to the number of groups. Each further entry is one group that begins with its
    // own length, so {2, 3, 4} reads as two nets, 3 and 4.
    ASSERT_EQ(*t.table[0], 2);
    EXPECT_EQ(std::vector<int>(t.table[1], t.table[1] + 3), (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(std::vector<int>(t.table[2], t.table[2] + 3), (std::vector<int>{2, 3, 4}));
    EXPECT_NE(messages().find("The net named: zz"), std::string::npos);
  }
  // The last round filled only the resistance table, so this also shows that SetUp cleared the two
  // capacitance groups of the round before.
  EXPECT_EQ(*SAnet_cap_matchG[0], 0);  // the other table stays empty
}

TEST_F(Store, MoreGroupsThanNetsGrowTheTables) {
  // Starting a group on the same net again is not treated as a duplicate: each call opens another
  // group, and twenty of them outnumber the nets.
  for (int i = 0; i < 20; ++i) SAtime_start_net_capmatch("n1");
  EXPECT_EQ(*SAnet_cap_matchG[0], 20);
  EXPECT_EQ(SAnet_cap_matchG[20][1], 1);
  EXPECT_EQ(*SAnet_res_matchG[0], 0);
}

TEST_F(Store, MatchedLengthSets) {
  // A matched set is built in three steps: init opens it, the add calls fill it, and the tolerance
  // call closes it and returns it. With fewer than two members the last step answers null and
  // keeps the set open, so adding can go on.
  SAtime_match_nets("n1");  // no open set: nothing
  EXPECT_EQ(SAtime_match_nets_tolerance(1.0), nullptr);

  SAtime_match_nets_init();
  EXPECT_EQ(SAtime_match_nets_tolerance(1.0), nullptr);
  EXPECT_NE(messages().find("No match objects defined.\n"), std::string::npos);
  SAtime_match_nets("n1");
  EXPECT_EQ(SAtime_match_nets_tolerance(1.0), nullptr);  // still open
  EXPECT_NE(messages().find("Not enough match objects defined.\n"), std::string::npos);
  SAtime_match_nets("n1");  // an equal member is not added twice
  SAtime_match_nets("2");   // by index text
  SAtime_match_nets("zz");
  EXPECT_NE(messages().find("Could not find net:zz in design\n"), std::string::npos);
  SAtime_match_pins("u9", "A");
  EXPECT_NE(messages().find("Could not find pin:(u9 A) in design\n"), std::string::npos);
  // A pin brings in the net it sits on, so n3 becomes matched although it is not named as a net.
  SAtime_match_pins("u3", "A");  // on n3
  SAtime_match_pins("s1", "Z");  // n3 again: bound once, no complaint
  // Earlier complaints are cleared so the empty text below proves that closing the set says
  // nothing, even with n3 reached through two pins.
  satest::captured().clear();
  SAMATCHSET *set = SAtime_match_nets_tolerance(0.5);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(messages(), "");
  EXPECT_DOUBLE_EQ(set->tolerance, 0.5);
  // The four members are net 1, net 2 and the pins u3.A and s1.Z. The repeated n1, the unknown net
  // and the unknown pin were left out.
  ASSERT_EQ(set->members->count, 4);
  auto *first = static_cast<YMATCHOBJ *>(set->members->elements[1]);
  auto *third = static_cast<YMATCHOBJ *>(set->members->elements[3]);
  EXPECT_EQ(first->kind, 1);
  EXPECT_EQ(first->net, 1);
  EXPECT_EQ(third->kind, 0);
  EXPECT_EQ(third->pin, pin("u3", "A"));
  // Each net of a member points to its set and carries the matched flag. Nets 4 to 6 must have
  // neither.
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(SAmatchnetsG[n], n <= 3 ? set : nullptr) << n;
    EXPECT_EQ(netarrayG[n]->flags & SANET_MATCHED, n <= 3 ? SANET_MATCHED : 0) << n;
  }
  EXPECT_EQ(SAtime_match_nets_tolerance(1.0), nullptr);  // closed

  // A net belongs to one set at most. The second set is still made, but n1 stays bound to the
  // first and only n6 points to the new one.
  SAtime_match_nets_init();
  SAtime_match_nets("n1");
  SAtime_match_nets("n6");
  SAMATCHSET *second = SAtime_match_nets_tolerance(2.0);
  EXPECT_NE(messages().find("Net:n1 already exists in a matched length set.\n"), std::string::npos);
  EXPECT_EQ(SAmatchnetsG[1], set);
  EXPECT_EQ(SAmatchnetsG[6], second);
  // The sets are unhooked from the nets so that a later test does not find them as matched
  // already.
  for (int n = 1; n <= 6; ++n) SAmatchnetsG[n] = nullptr;
}

// ---------------------------------------------------------------- net classes

TEST_F(Store, CrosstalkAndShieldPairs) {
  SAtime_crosstalk(3, 3, 10, 1);
  EXPECT_NE(messages().find("Nets cannot crosstalk to themselves\n"), std::string::npos);
  SAtime_crosstalk_shield(4, 4, 1);
  // The tree may not exist before the first valid pair, so a null tree counts as size 0.
  EXPECT_EQ(SAtime_pair_tree() ? Yrbtree_size(SAtime_pair_tree()) : 0, 0);

  SAtime_crosstalk(5, 2, 10, 1);
  // The order of the two nets does not matter: (2, 5) is the pair already filed as (5, 2). The
  // first record keeps its value of 10, and the 99 is dropped.
  SAtime_crosstalk(2, 5, 99, 0);  // the same pair: refused
  // The shield number is part of what makes a pair distinct, so this one stands beside the
  // crosstalk pair of the same nets.
  SAtime_crosstalk_shield(5, 2, 7);
  SAtime_crosstalk(1, 9, 4, 0);
  ASSERT_EQ(Yrbtree_size(SAtime_pair_tree()), 3);
  std::vector<std::vector<int>> pairs;
  for (void *d = Yrbtree_enumerate(SAtime_pair_tree(), 1); d;
       d = Yrbtree_enumerate(SAtime_pair_tree(), 0)) {
    auto *p = static_cast<SAPAIR *>(d);
    pairs.push_back({p->lower, p->higher, p->shield, p->value, p->kind});
  }
  // The columns are lower net, higher net, shield, value and kind, and the tree yields them sorted
  // by the first three.
  EXPECT_EQ(pairs, (std::vector<std::vector<int>>{
                       {1, 9, 0, 4, 0}, {2, 5, 0, 10, 1}, {2, 5, 7, 0, 0}}));
  // Removes the records, with Ymalloc_free releasing each one, but leaves the tree in place for
  // further use.
  Yrbtree_empty(SAtime_pair_tree(), Ymalloc_free);
}

// ---------------------------------------------------------------- global nets

TEST_F(Store, GlobalNetsFiledByPinAndInstance) {
  SAtime_set_netname("gnd!");  // not in the netlist: filed with index 0
  SAtime_global_net("VDD", nullptr);
  SAtime_set_netname("n4");
  SAtime_global_net("VDD", "p1");
  SAtime_global_net("VDD", "p1");  // already filed
  SAtime_set_netname("n5");
  // Without a pin type there is nothing to file, so n5 gets the flag but no record and the tree
  // holds two entries, not three.
  SAtime_global_net(nullptr, nullptr);  // flag only
  EXPECT_EQ(netarrayG[4]->flags, SANET_GLOBAL);
  EXPECT_EQ(netarrayG[5]->flags, SANET_GLOBAL);
  EXPECT_NE(messages().find("Global net <n4> defined.\n"), std::string::npos);
  ASSERT_NE(SAtime_global_netsG, nullptr);
  ASSERT_EQ(Yrbtree_size(SAtime_global_netsG), 2);
  // Records with an instance sort before the design-wide ones.
  auto *first = static_cast<SAGLOBALNET *>(Yrbtree_min(SAtime_global_netsG));
  EXPECT_STREQ(first->netname, "n4");
  EXPECT_STREQ(first->inst, "p1");
  EXPECT_EQ(first->net, 4);

  // A lookup by name alone finds the record whatever its pin and instance. Once a pin type is
  // given, the instance counts too: a null instance does not match the record filed for p1.
  EXPECT_EQ(SAtime_is_global_net("n4", nullptr, nullptr), first);
  EXPECT_EQ(SAtime_is_global_net("n4", "VDD", "p1"), first);
  EXPECT_EQ(SAtime_is_global_net("n4", "VDD", nullptr), nullptr);
  SAGLOBALNET *wide = SAtime_is_global_net("gnd!", "VDD", nullptr);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->net, 0);
  EXPECT_EQ(SAtime_is_global_net(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(SAtime_is_global_net("n1", nullptr, nullptr), nullptr);

  YINST *p1 = satest::design().insts.at("p1");
  YINST *u1 = satest::design().insts.at("u1");
  YMODEL *pad = satest::design().models.at("PADC");
  // The record for the instance itself is used first, so p1 gets net 4. Without one, as for u1,
  // the design-wide record applies, and its index 0 is the same number that a failed search gives.
  EXPECT_EQ(SAtime_implicit_net(p1, satest::mpin_of(pad, "VDD")), 4);
  EXPECT_EQ(SAtime_implicit_net(u1, satest::mpin_of(pad, "VDD")), 0);  // design-wide: index 0
  EXPECT_EQ(SAtime_implicit_net(p1, satest::mpin_of(pad, "P")), 0);    // not a global pin type
  Yrbtree_free(SAtime_global_netsG);
  // The pointer is cleared with the tree, since later calls test it to see whether any global nets
  // exist.
  SAtime_global_netsG = nullptr;
}

// ---------------------------------------------------------------- pins, shields, symmetry

TEST_F(Store, IgnoredPins) {
  SAtime_ignore_pin("u1", "Z", nullptr);
  ASSERT_NE(ICpin_ignoredG, nullptr);
  // The table is keyed by the pin's address and stores the same pointer as its data, so finding a
  // pin returns that pin.
  EXPECT_EQ(Yhash_find(ICpin_ignoredG, pin("u1", "Z")), pin("u1", "Z"));
  SAtime_ignore_pin("u1", "A", nullptr);  // no such pin on u1: nothing
  EXPECT_EQ(Yhash_get_size(ICpin_ignoredG), 1);
  SAtime_remove_ignore_pin("u1", "Z", nullptr);
  EXPECT_EQ(ICpin_ignoredG, nullptr);  // freed when empty
}

TEST_F(Store, ShieldConductorsAndShieldNets) {
  // The conductor count is checked before anything is written, so 5 leaves both the flag word and
  // the shield table as they were.
  SAtime_shield_net(2, 5, "n6");
  EXPECT_NE(messages().find("Invalid number of conductors:5. Must be [0..4]. Ignored.\n"),
            std::string::npos);
  EXPECT_EQ(flag_word(2), 0);
  SAtime_shield_net(2, 3, "n6");
  EXPECT_EQ(flag_word(2), 3 << SANET2_SHIELD_SHIFT);
  ASSERT_NE(SAshieldsG, nullptr);
  EXPECT_STREQ(static_cast<char *>(Yhash_find(SAshieldsG, "n2")), "n6");
  // The shield may be given by name or by index text, but what is stored is the net's name: "5"
  // becomes "n5".
  SAtime_shield_net(2, 4, "5");  // by index: replaces the earlier shield
  EXPECT_STREQ(static_cast<char *>(Yhash_find(SAshieldsG, "n2")), "n5");
  // The count is written before the shield net is looked up, so an unknown shield still changes
  // the field from 4 to 1.
  SAtime_shield_net(2, 1, "zz");
  EXPECT_NE(messages().find("Could not find shield net:zz in design\n"), std::string::npos);
  EXPECT_EQ(flag_word(2), 1 << SANET2_SHIELD_SHIFT);  // the count stays set
  satest::captured().clear();
  // The net index is tested before the conductor count; otherwise the 9 would draw a complaint.
  SAtime_shield_net(99, 9, nullptr);  // no such net: ignored silently
  SAtime_shield_net(0, 9, nullptr);
  EXPECT_EQ(messages(), "");
}

TEST_F(Store, SymmetricalPairs) {
  SAtime_symmetrical_nets(2, 2, 0, 0, 1, 1);
  EXPECT_NE(messages().find("Symmetrical nets supplied identical.  Ignored.\n"), std::string::npos);
  SAtime_symmetrical_nets(3, 99, 0, 0, 1, 1);  // invalid index: nothing
  // Nets and points are put in a fixed order whatever the caller used: nets 3 and 1 are stored as
  // 1 and 3, and the points (0, 10) and (5, 2) are swapped because 10 is greater than 2.
  SAtime_symmetrical_nets(3, 1, 0, 10, 5, 2);
  ASSERT_NE(SAsymnetsG, nullptr);
  SASYMNET *rec = SAsymnetsG[1];
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(SAsymnetsG[3], rec);
  EXPECT_EQ(rec->lower, 1);
  EXPECT_EQ(rec->higher, 3);
  // The second point has the larger y.
  EXPECT_EQ(std::vector<double>({rec->x1, rec->y1, rec->x2, rec->y2}),
            (std::vector<double>{5, 2, 0, 10}));
  EXPECT_EQ(flag_word(1) & SANET2_SYMMETRIC, SANET2_SYMMETRIC);
  EXPECT_EQ(flag_word(3) & SANET2_SYMMETRIC, SANET2_SYMMETRIC);
  EXPECT_EQ(flag_word(2), 0);
  // Net 1 is the lower net of both records, so the new one goes in front and reaches the older
  // through next_lower.
  SAtime_symmetrical_nets(1, 2, 0, 0, 0, 1);  // a second record heads net 1's list
  EXPECT_EQ(SAsymnetsG[1]->next_lower, rec);
  for (int n = 1; n <= 6; ++n) SAsymnetsG[n] = nullptr;
}

// ---------------------------------------------------------------- names and units

TEST(SAtimeNames, SdfSplitsAtTheLastUnescapedDivider) {
  struct Case {
    const char *divider;
    const char *name;
    const char *head;  // the text left in place
    const char *leaf;  // null: no split
  };
  const Case cases[] = {
      {"/", "a/b\\/c", "a", "b\\/c"},
      {"/", "a/b/c", "a/b", "c"},
      {"/", "/", "/", nullptr},
      {"/", "/ab", "/ab", nullptr},  // the first character is never a divider
      {"/", "abc", "abc", nullptr},
      {"/", "", "", nullptr},
      {".x", "top.u1", "top", "u1"},  // only the first character counts
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SAtime_divider(c.divider);
    char buffer[32];
    // SAtime_sdf cuts the name in place, so it needs a writable copy; a string literal must not be
    // passed. In a/b\/c the last slash is escaped, so the cut falls at the one before it.
    strcpy(buffer, c.name);
    char *leaf = SAtime_sdf(buffer);
    if (c.leaf)
      EXPECT_STREQ(leaf, c.leaf);
    else
      EXPECT_EQ(leaf, nullptr);
    EXPECT_STREQ(buffer, c.head);
  }
  // The divider is shared by the whole process and the last case left it as a dot, so it is set
  // back to the slash.
  EXPECT_STREQ(SAtime_divider("/"), "/");
}

TEST(SAtimeNames, TimeAndCapacitanceUnits) {
  struct Case {
    double output, precision, value;
    bool time;
    const char *text;
  };
  // The output precision picks the unit, with the general precision standing in when it is 0.
  // Capacitance uses a unit a thousand times finer than time at the same scale: 1e-12 prints ps
  // for a time but fF for a capacitance. Values beyond about 1e80 in size print as inf or ninf.
  const Case cases[] = {
      {1e-9, 1, 2.5e-9, true, "(2.50 ns)"},
      {0, 1e-12, 3e-12, true, "(3.00 ps)"},   // output precision unset: the precision
      {0, 1e-6, 1.5e-6, true, "(1.50 us)"},
      {0, 1e-3, 2e-3, true, "(2.00 ms)"},
      {0, 1, 4, true, "(4.00 sec)"},
      {1e-9, 1, 1e81, true, "(inf)"},
      {1e-9, 1, -1e81, true, "(ninf)"},
      {1e-12, 1, 2e-15, false, "(2.00 fF)"},
      {1e-9, 1, 3e-12, false, "(3.00 pF)"},
  };
  // Both scales are globals that other code reads, so they are saved here and put back after the
  // loop.
  double saved_output = Yscale_precision_outputG, saved = Yscale_precisionG;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    Yscale_precision_outputG = c.output;
    Yscale_precisionG = c.precision;
    char buffer[64];
    EXPECT_STREQ(c.time ? SAtime_tunits(buffer, c.value) : SAtime_cunits(buffer, c.value), c.text);
  }
  Yscale_precision_outputG = saved_output;
  Yscale_precisionG = saved;
}

// Unit texts print their numbers as "%.2f" does, ties, signs and large
// values included.
TEST(SAtimeNames, UnitTextsRoundAsPrintf) {
  std::vector<double> values = {0, -0.0, 0.005, 0.015, 0.125, -0.004, 2.675, 1e-320, 9999999.995, 1e7, 1e300 /* cut at 64 characters */,
                                -123.455, std::nan(""), 0.994999, 99.995, 21233152389526.37, 9.0071992547409915e15, 4.5e15 + 0.25};
  // A fixed seed repeats the same values on every run, so a mismatch can be reproduced.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  // The powers range from values that round to 0.00 up to values past 2^53, where a double has no
  // fraction left.
  std::uniform_int_distribution<int> power(-6, 17);
  for (int i = 0; i < 100000; ++i) values.push_back(mantissa(random) * std::pow(10.0, power(random)));
  // Steps of 0.001 shifted by half a step fall on both sides of each tie: i = 4 and i = 5 give
  // 0.0045 and 0.0055 around 0.005.
  for (int i = 0; i < 20000; ++i) values.push_back(static_cast<double>(i) / 1000 + 0.0005);  // near ties
  for (double v : values) {
    char ours[64], theirs[64];
    // snprintf keeps at most 63 characters and the terminator, so the 1e300 value checks that the
    // text under test is cut at the same place.
    snprintf(theirs, 64, "(%.2f ps)", v);
    ASSERT_STREQ(SAtime_units_text(ours, v, " ps"), theirs) << v;
  }
}

// ---------------------------------------------------------------- clocks, slews, pin times

TEST_F(Store, ClocksTakeDefaultsForNegativeValues) {
  // The clock is filed under the name of the pin's net, n1 for u1.Z. Each negative argument takes
  // its own default: period 1000, pulse width 500, offset 0.
  SAtiming_add_clock(pin("u1", "Z"), -1, -1, -1);
  ASSERT_NE(SAclocksG, nullptr);
  auto *clock = static_cast<SACLOCK *>(Yhash_find(SAclocksG, "n1"));
  ASSERT_NE(clock, nullptr);
  EXPECT_FLOAT_EQ(clock->period, 1000);
  EXPECT_FLOAT_EQ(clock->pulse_width, 500);
  EXPECT_FLOAT_EQ(clock->offset, 0);
  SAtiming_add_clock(pin("u1", "Z"), 20, 5, 1);  // overwritten in place
  EXPECT_EQ(Yhash_find(SAclocksG, "n1"), clock);
  EXPECT_FLOAT_EQ(clock->period, 20);
  EXPECT_FLOAT_EQ(clock->pulse_width, 5);
  // A hand-made pin on a net the design does not have: its index must be checked before it is used
  // to fetch a net name.
  YGPIN stray{};
  stray.net = 99;
  SAtiming_add_clock(&stray, 1, 1, 1);
  EXPECT_NE(messages().find("Net:99 out of bounds.\n"), std::string::npos);
}

TEST_F(Store, SlewAndPinTimes) {
  // A known starting value makes it visible that the refused -1 left the default alone.
  Yscale_slewinG = 0.5;
  SAtime_slewin_default(-1);
  EXPECT_NE(messages().find("Slew in must not be negative.\n"), std::string::npos);
  EXPECT_DOUBLE_EQ(Yscale_slewinG, 0.5);
  SAtime_slewin_default(0.25);
  EXPECT_DOUBLE_EQ(Yscale_slewinG, 0.25);

  // The hook is a lambda without captures, so it can't reach ordinary locals and leaves what it
  // saw in a static string.
  static std::string seen;
  SAtime_zsa_func([](const char *i, const char *p, double a, double b, int f) {
    seen = std::string(i) + " " + p + " " + std::to_string(a) + " " + std::to_string(b) + " " +
           std::to_string(f);
    return 0;
  });
  SAtime_zsa_times("u1", "Z", 1.5, 2.5, 1);
  EXPECT_EQ(seen, "u1 Z 1.500000 2.500000 1");
  EXPECT_EQ(SAtime_zsa_exist(), 1);
  SAtime_zsa_func(nullptr);
}

TEST_F(Store, SwitchesAnswerTheirBits) {
  // An argument of -1 reads the switch without changing it. Other values are reduced to on or off,
  // so 5 answers 1.
  EXPECT_EQ(SAtime_compact_paths(-1), 0);  // -1 only asks
  EXPECT_EQ(SAtime_compact_paths(5), 1);
  EXPECT_EQ(SAtime_compact_paths(-1), 1);
  EXPECT_EQ(SAtime_quiet_paths(1), 1);
  EXPECT_EQ(SAtime_compact_paths(0), 0);
  EXPECT_EQ(SAtime_quiet_paths(-1), 1);  // independent bits
  SAtime_build_graph(7);
  EXPECT_EQ(SAtime_build_graph_set(), 1);
  SAtime_build_graph(0);
  EXPECT_EQ(SAtime_build_graph_set(), 0);
  SAtime_prune(-1);
  EXPECT_EQ(SAtime_prune_budget(), -1);
  SAtime_prune(0);
  // A value that is plainly not the default shows that SAtime_init_nets really writes the limit.
  SAtime_arrival_minG = 5;
  SAtime_init_nets();
  EXPECT_DOUBLE_EQ(SAtime_arrival_minG, -1e200);
  EXPECT_DOUBLE_EQ(SAtime_required_maxG, 1e200);
}

}  // namespace
