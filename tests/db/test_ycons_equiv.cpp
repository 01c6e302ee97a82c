// Equivalent nets and pins, and datapaths: the EQUIV and DATAPATH
// statements of the constraints file applied to their stores and echoed,
// on the small design of the constraint-store tests (u1 u2 u3 inverters,
// s1 a buffer, p1 a pad; nets n1 to n6).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "constraints.h"
#include "native.h"
#include "rules.h"
#include "test_satime_fixture.h"
#include "testsupport.h"
#include "ymalloc.h"
#include "yrbtree.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Checks what the EQUIV and DATAPATH statements leave behind when a constraints text is read. Each
// read goes through ICreadcons with two masks, one choosing the kinds that are stored and one the
// kinds that are echoed, and yields a return code, messages and echo text. Stored results are then
// looked up in the global trees equiv_treeG and FHdatapathG. Equivalence records are kept only
// after FHequiv_size has been given a record size, so tests that expect records call it first.
// Records can outlast a read, so new equivalences are found by comparing the tree before and
// after, and datapaths by name.
const std::string kCons = std::string(TEST_DATA_DIR) + "/cons/";

// result starts at -1, which is neither success (0) nor failure (1), so a read that never ran
// cannot pass for either.
struct Reading {
  int result = -1;
  std::string messages;
  std::string echo;  // without the banner line
};

// Passing 1 starts the walk and 0 continues it. The pointers are collected first so that callers
// can loop over them with no enumeration in progress; a null tree gives an empty list.
std::vector<void *> tree_items(YRBTREE *tree) {
  std::vector<void *> items;
  if (tree)
    for (void *p = Yrbtree_enumerate(tree, 1); p; p = Yrbtree_enumerate(tree, 0)) items.push_back(p);
  return items;
}

// "inst.pin" of a timing pin.
std::string pin_text(const YGPIN *p) { return std::string(p->inst->name) + "." + p->mpin->name; }

// A bit's chain as instance names, "-" for an empty cell.
std::vector<std::string> chain(const DatapathCell *cell) {
  // A null chain gives an empty vector, which differs from the single "-" of a bit that has a cell
  // but no instance.
  std::vector<std::string> names;
  for (; cell; cell = cell->next) names.push_back(cell->inst ? cell->inst->name : "-");
  return names;
}

DatapathRec *datapath(const char *name) {
  for (void *p : tree_items(FHdatapathG))
    if (std::string(static_cast<DatapathRec *>(p)->name) == name) return static_cast<DatapathRec *>(p);
  return nullptr;
}

class ConsEquiv : public ::testing::Test {
 protected:
  ztest::TempDir dir;
  void SetUp() override {
    satest::design();
    Ystructure_abortG = 0;
    Yscale_set(1, -1);
    // One test switches this setting on and does not switch it back, so it is reset before each
    // test.
    Yreadpar_context_free(0);
  }
  void TearDown() override {
    Ystructure_abortG = 0;
    // Size 0 turns storing off again, so a later test that wants equivalence records has to set
    // the size itself. The heap check comes last, after the stores have been released.
    FHequiv_size(0);
    ICreadcons_free();
    EXPECT_EQ(Ymalloc_check(), 1);  // nothing written past a vector
  }

  // An apply mask of 0 also leaves out CONS_APPLY, so the text is only parsed. An echo mask of 0
  // passes a null file and leaves echo empty.
  Reading read_path(const std::string &path, unsigned apply, unsigned echomask = 0) {
    Reading r;
    std::string out_path = dir.file("echo.out");
    FILE *out = echomask ? fopen(out_path.c_str(), "w") : nullptr;
    // Earlier messages are thrown away so that r.messages holds those of this read alone.
    satest::captured().clear();
    r.result = ICreadcons(path.c_str(), apply ? CONS_APPLY : 0, apply, out, echomask);
    r.messages = satest::captured();
    if (out) {
      // Closing flushes the echo; reading the file back before that could miss buffered text.
      fclose(out);
      std::string all = ztest::read_file(out_path);
      // Cuts off the banner line. If there is no newline, npos + 1 wraps round to 0 and the whole
      // text is kept.
      r.echo = all.substr(all.find('\n') + 1);
    }
    return r;
  }
  Reading read(const std::string &body, unsigned apply, unsigned echomask = 0) {
    std::string path = dir.file("d.con");
    ztest::write_file(path, body);
    return read_path(path, apply, echomask);
  }
  // The records a read added to the equivalence store, in tree order.
  std::vector<EquivGroup *> added(const std::function<void()> &reading) {
    std::vector<void *> before = tree_items(equiv_treeG);
    // Records are told apart by address, because names may repeat: the file read below holds two
    // called clk.
    std::set<void *> old(before.begin(), before.end());
    reading();
    std::vector<EquivGroup *> fresh;
    for (void *p : tree_items(equiv_treeG))
      if (!old.count(p)) fresh.push_back(static_cast<EquivGroup *>(p));
    return fresh;
  }
};

}  // namespace

// Never sized: nothing is stored, yet unknown nets are warned about and
// EQUIV PINS marks pins as present.
TEST_F(ConsEquiv, WithoutRecordSizeNothingIsStored) {
  FHequiv_size(0);
  Reading r;
  EXPECT_TRUE(added([&] { r = read_path(kCons + "equiv_nets_pins.con", CONS_EQUIV_NET); }).empty());
  EXPECT_EQ(r.result, 0);
  EXPECT_THAT(r.messages, HasSubstr("Net nX not found in design.  Ignored.\n"));
  EXPECT_EQ(FHequiv_pins_present(), 1);
}

TEST_F(ConsEquiv, EquivStatementsFillTheStore) {
  EXPECT_EQ(FHequiv_size(sizeof(EquivGroup)), (int)sizeof(EquivGroup));
  Reading r;
  std::vector<EquivGroup *> got = added([&] { r = read_path(kCons + "equiv_nets_pins.con", CONS_EQUIV_NET); });
  EXPECT_EQ(r.result, 0) << r.messages;
  // Kind 0 records carry a list of nets and kind 1 records carry groups of pins, so each row fills
  // in one of the two vectors. The last group of swap is expected to exist with no pins in it.
  struct Want {
    const char *name;
    short kind;
    float maxcap;
    std::vector<int> nets;
    std::vector<std::vector<std::string>> groups;
  } want[] = {
      {"clk", 0, 2.0f, {1, 2, 4}, {}},  // equal names are both kept, in reading order
      {"clk", 0, 0.5f, {5}, {}},
      {"swap", 1, 0.0f, {}, {{"u2.A", "u1.Z"}, {"u3.A"}, {}}},
  };
  ASSERT_EQ(got.size(), 3u);
  for (size_t i = 0; i < got.size(); ++i) {
    const EquivGroup *g = got[i];
    const Want &w = want[i];
    SCOPED_TRACE(i);
    EXPECT_STREQ(g->name, w.name);
    EXPECT_EQ(g->kind, w.kind);
    EXPECT_EQ(g->maxcap, w.maxcap);
    if (g->kind == 0) {
      // The net, group and pin vectors count from 1, so slot 0 is skipped and the end lies at
      // count + 1.
      EXPECT_EQ(std::vector<int>(g->nets + 1, g->nets + 1 + g->count), w.nets);
      continue;
    }
    std::vector<std::vector<std::string>> groups;
    for (int k = 1; k <= g->count; ++k) {
      groups.emplace_back();
      for (int p = 1; p <= g->groups[k].count; ++p) groups.back().push_back(pin_text(g->groups[k].pins[p]));
    }
    EXPECT_EQ(groups, w.groups);
  }
  EXPECT_THAT(r.messages, HasSubstr("Net nX not found in design.  Ignored.\n"));
  EXPECT_THAT(r.messages, HasSubstr("instance u9 not found for path constraint\n"));
  EXPECT_THAT(r.messages, HasSubstr("Pin nopin not found in design.  Ignored.\n"));
  EXPECT_EQ(FHequiv_pins_present(), 1);

  // Not applied: read, not stored.
  EXPECT_TRUE(added([&] { read_path(kCons + "equiv_nets_pins.con", CONS_DATAPATH); }).empty());
}

TEST_F(ConsEquiv, MaxcapIsScaledByTheCapacitanceFactors) {
  // The stored value is the number in the text times cap divided by norm: 2 * 2 / 4 = 1 and 0.5 *
  // 3 / 1 = 1.5. The results are exact in binary, so the floats can be compared for equality.
  struct Case {
    double cap, norm;
    const char *value;
    float stored;
  } cases[] = {{1, 1, "2", 2.0f}, {2, 4, "2", 1.0f}, {3, 1, "0.5", 1.5f}};
  FHequiv_size(sizeof(EquivGroup));
  // The factors are globals, so they are saved here and put back after the loop to keep other
  // tests unscaled.
  const double cap = Yscale_capG, norm = Yscale_norm_capG;
  for (const Case &c : cases) {
    Yscale_capG = c.cap;
    Yscale_norm_capG = c.norm;
    std::vector<EquivGroup *> got =
        added([&] { read(std::string("EQUIV NETS m MAXCAP ") + c.value + " n1\n", CONS_EQUIV_NET); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->maxcap, c.stored) << c.value;
  }
  Yscale_capG = cap;
  Yscale_norm_capG = norm;
}

TEST_F(ConsEquiv, EchoWritesMembersAndWrapsLongLists) {
  std::string many = "EQUIV NETS w MAXCAP 1.5", wrapped = "EQUIV NETS w MAXCAP 1.500e+00\n";
  for (int i = 1; i <= 25; ++i) {
    many += " n1";
    // Twenty items come to exactly 80 columns and do not wrap; the break follows the item that
    // goes beyond. The count then starts again, so items 22 to 25 stay on one line.
    wrapped += i == 21 ? "\tn1 \n" : "\tn1 ";  // 21 items of 4 columns pass 80
  }
  struct Case {
    std::string body, echo;
  } cases[] = {
      {"EQUIV NETS clk MAXCAP 2 n1 n2\nEQUIV PINS p ( (u1 A) u2/A ) ( u3/A )\n",
       "EQUIV NETS clk MAXCAP 2.000e+00\n\tn1 \tn2 EQUIV PINS p\n\t(\t(u1 A) u2/A )\n\n\t( u3/A )\n"},
      {many, wrapped},
      {"DATAPATH sl SLICE x u1 u2 | u3 SLICE y | u4 FOLDROWS 2 ENDATAPATH\n",
       "DATAPATH sl\nSLICE x\n\tu1 \tu2  |\n\tu3 SLICE y\n |\n\tu4 FOLDROWS 2\nENDATAPATH\n"},
  };
  for (const Case &c : cases) {
    // Nothing is applied here, so the echo comes from the parse itself and not from the stores.
    Reading r = read(c.body, 0, CONS_EQUIV_NET | CONS_DATAPATH);
    EXPECT_EQ(r.result, 0) << r.messages;
    EXPECT_EQ(r.echo, c.echo);
  }
  // With this setting the echo writes its keywords with an FH prefix, while the text read still
  // uses the plain ones.
  Yreadpar_context_free(1);
  EXPECT_EQ(read("EQUIV NETS c MAXCAP 1 n1\n", 0, CONS_EQUIV_NET).echo, "FHEQUIV FHNETS c FHMAXCAP 1.000e+00\n\tn1 ");
}

TEST_F(ConsEquiv, DatapathStagesBitsAndPlacement) {
  Reading r = read_path(kCons + "datapath_stages.con", CONS_DATAPATH, CONS_DATAPATH);
  ASSERT_EQ(r.result, 0) << r.messages;
  EXPECT_EQ(r.echo,
            "DATAPATH add4\nSTAGE sum\n\tu1 \tu2 ,\n\tu3 ,\n,\n\ts1 \n"
            "FOLDROWS 8\nBITPLACEMENT\n\t1\n\t2\n\t3\n\t4\nMONITOR\nFIXEDSTAGES\nENDATAPATH\n");
  DatapathRec *dp = datapath("add4");
  ASSERT_NE(dp, nullptr);
  ASSERT_EQ(dp->numstages, 1);
  EXPECT_STREQ(dp->stage_names[1], "sum");
  // Commas separate the bits of a stage. Two commas in a row make an empty bit, which still counts
  // and keeps its place, so s1 lands in bit 4.
  ASSERT_EQ(dp->numbits, 4);
  std::vector<std::vector<std::string>> bits;
  for (int b = 1; b <= dp->numbits; ++b) bits.push_back(chain(dp->stages[1][b]));
  EXPECT_EQ(bits, (std::vector<std::vector<std::string>>{{"u1", "u2"}, {"u3"}, {"-"}, {"s1"}}));
  EXPECT_EQ(dp->foldrows, 8);
  ASSERT_EQ(dp->rows_per_bit, 2);  // 8 fold rows over 4 bits
  std::vector<std::vector<int>> rows;
  // Rows fill one bit before moving to the next: 1 and 2 go to bit 1, 3 and 4 to bit 2, and the
  // slots left over stay 0. Both indices start at 1, so + 3 is the exclusive end for two rows.
  for (int b = 1; b <= dp->placement_bits; ++b) rows.emplace_back(dp->bitplacement[b] + 1, dp->bitplacement[b] + 3);
  EXPECT_EQ(rows, (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {0, 0}, {0, 0}}));
  EXPECT_EQ(dp->monitor, 1);
  // Only a lower bound is checked, since the number depends on which other datapaths are in the
  // tree.
  EXPECT_GE(dp->order, 1);

  // Not applied: read and echoed only.
  size_t count = tree_items(FHdatapathG).size();
  EXPECT_EQ(read("DATAPATH other STAGE s u1 ENDATAPATH\n", CONS_EQUIV_NET).result, 0);
  EXPECT_EQ(tree_items(FHdatapathG).size(), count);
}

TEST_F(ConsEquiv, DatapathErrorsSetTheAbortFlag) {
  Reading r = read_path(kCons + "datapath_mismatch.con", CONS_DATAPATH);
  EXPECT_EQ(r.result, 1);
  EXPECT_THAT(r.messages, HasSubstr("The number of bits in stage:2 (3) do not match\n"));
  EXPECT_THAT(r.messages, HasSubstr("stage:1 (4) in datapath:mix\n"));

  Ystructure_abortG = 0;
  r = read("DATAPATH bad STAGE s u9 , p1 u1 ENDATAPATH\n", CONS_DATAPATH);
  EXPECT_EQ(r.result, 1);
  EXPECT_THAT(r.messages, HasSubstr("instance u9 specified in datapath:bad cannot be found.\n"));
  EXPECT_THAT(r.messages, HasSubstr("instance p1 specified in datapath:bad is not a row-based cell.\n"));
  DatapathRec *dp = datapath("bad");
  ASSERT_NE(dp, nullptr);
  // The unknown u9 leaves a cell without an instance, while the pad p1 is reported but keeps its
  // instance in the chain. The bit count therefore still follows the commas in the text.
  ASSERT_EQ(dp->numbits, 2);  // the cells stay in their chains
  EXPECT_THAT(chain(dp->stages[1][1]), ElementsAre("-"));
  EXPECT_THAT(chain(dp->stages[1][2]), ElementsAre("p1", "u1"));

  // Stages and slices do not mix.
  Ystructure_abortG = 0;
  r = read("DATAPATH m2 STAGE s u1 SLICE t u2 ENDATAPATH\n", CONS_DATAPATH);
  EXPECT_EQ(r.result, 1);
  EXPECT_THAT(r.messages, HasSubstr("near 'SLICE' : Found SLICE."));
}

// Rows beyond bits x rows per bit are reported and dropped, never stored
// past the vectors.
TEST_F(ConsEquiv, BitPlacementStaysInsideItsVectors) {
  // Rows per bit is foldrows divided by bits, but at least 1: fold2 has 2 rows over 4 bits and
  // still gets 1. The capacity is bits times rows per bit, so extra keeps 2 of its 5 rows and
  // drops 3. In twice, 4 / 2 gives 2 rows per bit and room for 4, so row 5 is dropped; the second
  // list then starts over, leaving 9 and zeros.
  struct Case {
    const char *name, *body;
    int rows_per_bit;
    std::vector<std::vector<int>> rows;
    int dropped;
  } cases[] = {
      {"fold2", "STAGE s u1 , u2 , u3 , s1 FOLDROWS 2 BITPLACEMENT 5 6 7 8", 1, {{5}, {6}, {7}, {8}}, 0},
      {"extra", "STAGE s u1 , u2 FOLDROWS 2 BITPLACEMENT 1 2 3 4 5", 1, {{1}, {2}}, 3},
      {"nofold", "STAGE s u1 , u2 BITPLACEMENT 1 2", 1, {{1}, {2}}, 0},
      {"twice", "STAGE s u1 , u2 FOLDROWS 4 BITPLACEMENT 1 2 3 4 5 BITPLACEMENT 9", 2, {{9, 0}, {0, 0}}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Reading r = read(std::string("DATAPATH ") + c.name + " " + c.body + " ENDATAPATH\n", CONS_DATAPATH);
    // Dropped rows are only reported; the read still succeeds.
    EXPECT_EQ(r.result, 0) << r.messages;
    DatapathRec *dp = datapath(c.name);
    ASSERT_NE(dp, nullptr);
    EXPECT_EQ(dp->rows_per_bit, c.rows_per_bit);
    std::vector<std::vector<int>> rows;
    for (int b = 1; b <= dp->placement_bits; ++b)
      rows.emplace_back(dp->bitplacement[b] + 1, dp->bitplacement[b] + 1 + dp->rows_per_bit);
    EXPECT_EQ(rows, c.rows);
    int reports = 0;
    // The step past each hit keeps find from returning the same message again.
    for (size_t at = 0; (at = r.messages.find("too many BITPLACEMENT rows", at)) != std::string::npos; ++at)
      ++reports;
    EXPECT_EQ(reports, c.dropped);
  }
  // Before any stage the bit count is 0: nothing is allocated, every row
  // is dropped, also without a first row.
  satest::captured().clear();
  // The calls below take no record; they act on the datapath that was just begun here.
  DatapathRec *dp = FHdatapath_init("nobits");
  FHdatapath_foldrows(4);
  // The second argument is 1 for the first row of a list and 0 for those after it, so this row
  // arrives before any list was started.
  FHdatapath_bitplacement(3, 0);
  FHdatapath_bitplacement(7, 1);
  FHdatapath_bitplacement(8, 0);
  EXPECT_EQ(dp->bitplacement, nullptr);
  EXPECT_EQ(dp->placement_bits, 0);
  // Rows per bit shows as 1 despite the 4 fold rows, since there are no bits to divide them by.
  EXPECT_THAT(satest::captured(),
              HasSubstr("too many BITPLACEMENT rows in datapath:nobits (0 bits of 1 rows): row 7 ignored.\n"));
  EXPECT_THAT(satest::captured(), HasSubstr("row 3 ignored"));
  EXPECT_THAT(satest::captured(), HasSubstr("row 8 ignored"));
}

TEST_F(ConsEquiv, EndNumbersEveryDatapathAndResortOrders) {
  // zz is read before aa, so the order numbers can match the tree only if they follow name order
  // and not reading order.
  ASSERT_EQ(read("DATAPATH zz STAGE s u1 , u2 , u3 STAGE t u1 , u2 , u3 ENDATAPATH\n"
                 "DATAPATH aa STAGE s u1 ENDATAPATH\n",
                 CONS_DATAPATH)
                .result,
            0);
  std::vector<void *> all = tree_items(FHdatapathG);
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(static_cast<DatapathRec *>(all[i])->order, (int)i + 1);
  EXPECT_LT(datapath("aa")->order, datapath("zz")->order);

  // An argument of 1 sorts by stages times bits, largest first: zz with 2 * 3 = 6 comes ahead of
  // aa with 1.
  FHdatapath_resort(1);
  // A size is never negative, so -1 marks that there is no earlier datapath to compare with.
  long last = -1;
  for (void *p : tree_items(FHdatapathG)) {
    auto *dp = static_cast<DatapathRec *>(p);
    long size = (long)dp->numstages * dp->numbits;
    if (last >= 0) {
      EXPECT_LE(size, last) << dp->name;
    }
    last = size;
  }
  // An argument of 0 brings back name order, which also leaves the global tree as other tests
  // expect it. "aa" sorts before the other datapath names used here, so it is first even if their
  // records are still stored.
  FHdatapath_resort(0);
  EXPECT_STREQ(static_cast<DatapathRec *>(tree_items(FHdatapathG).front())->name, "aa");
}
