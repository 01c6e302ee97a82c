// Delay arcs, templates and lookup tables with the unit factors.
#include "ystructure_testkit.h"

namespace {

using dbtest::DbTest;
using dbtest::lineG;

// Checks how timing arcs between pins, lookup-table templates and the tables built on them are
// stored, and how raw numbers are multiplied by unit factors on the way in. The builders work on a
// current record: creating an arc or a template makes it the target of the time, index and value
// calls that follow, so the call order in each test matters. Every test starts with the unit
// scales at 1 and raises the ones it needs before entering values. The expected factors are
// quotients of those global scales.
class DbDelay : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Yscale_delayG = Yscale_capG = Yscale_resG = Yscale_norm_resG = Yscale_norm_capG = 1.0;
  }
  // A cell with pins a and z, and an arc a -> z.
  static YDELAY *arc(const char *model) {
    cell(model);
    Ystructure_pin_name("a", 0);
    Ystructure_pin_name("z", 0);
    return Ystructure_delay_init("a", "z", 1);
  }
  static std::vector<float> row(YDELAYMATRIX *m, int r) {
    // Matrix rows and columns count from 1, so the copy starts one past v[r] and takes cols
    // entries.
    return std::vector<float>(m->v[r] + 1, m->v[r] + 1 + m->cols);
  }
};

TEST_F(DbDelay, ArcsByPinPairAndUnateness) {
  YDELAY *d = arc("ARCS");
  ASSERT_NE(d, nullptr);
  // Asking again for the same pins and unateness gives back the existing arc, while another
  // unateness makes a second one.
  EXPECT_EQ(Ystructure_delay_init("a", "z", 1), d);
  YDELAY *neg = Ystructure_delay_init("a", "z", Ystructure_delay_unate_type("neg"));
  EXPECT_NE(neg, d);
  EXPECT_EQ(neg->unate, 2);
  YMPIN *a = Ystructure_model_find("ARCS")->pins;
  // New arcs go to the front of the from pin's list, so the later one comes first.
  EXPECT_EQ(a->delays, neg);
  EXPECT_EQ(neg->next, d);
  EXPECT_EQ(d->to, a->next);
  // A fresh arc's four slots hold kinds 1 to 4, and its times hold -1, the mark for unset.
  for (int slot = 1; slot <= 4; slot++) EXPECT_EQ(Ystructure_delay_slot_kind(d, slot), slot);
  EXPECT_EQ(d->rise, -1.0f);
  EXPECT_EQ(Ystructure_abortG, 0);

  struct Case {
    const char *pin1, *pin2;
    int code;
    const char *message;
  } errors[] = {
      {"q", "z", 1, "Could not find pin1:q for delay record on line:3\n"},
      {"a", "q", 1, "Could not find pin2:q for delay record on line:3\n"},
      {"a", "z", 0, "Unknown unateness specified: for model:ARCS on line:3\n"},
  };
  lineG() = 3;
  for (const Case &c : errors) {
    // Cleared for each case, so that the flag seen below was raised by this call alone.
    Ystructure_abortG = 0;
    EXPECT_EQ(Ystructure_delay_init(c.pin1, c.pin2, c.code), nullptr);
    EXPECT_NE(heard().find(c.message), std::string::npos) << c.message;
    EXPECT_EQ(Ystructure_abortG, 1);
  }
}

TEST_F(DbDelay, ScalarTimesAndTheirFactors) {
  Yscale_delayG = 8.0;
  Yscale_norm_resG = 2.0;
  Yscale_norm_capG = 2.0;  // delay factor 2
  Yscale_resG = 6.0;       // resistance factor 3
  YDELAY *d = arc("TIMES");
  Ystructure_delay_falltime(0.25);
  Ystructure_delay_end();
  EXPECT_EQ(d->fall, 0.5f);
  EXPECT_EQ(d->rise, 0.5f);  // taken from the fall time
  Ystructure_delay_risevar(1);
  EXPECT_EQ(d->risevar, 3.0f);

  // A kind above 4 shares one of the four slots and replaces what it held. The value takes the
  // delay factor, 1 x 2 = 2, not the resistance factor that gave 3 above.
  Ystructure_delay_time(1, 10);  // SETUP RISETIME NEGEDGE: the rise-variance field, slot 3
  EXPECT_EQ(d->risevar, 2.0f);
  EXPECT_EQ(Ystructure_delay_slot_kind(d, 3), 10);
  Ystructure_delay_time(1, 13);
  EXPECT_NE(heard().find("Unexpected time type.\n"), std::string::npos);

  // The new arc becomes current, so the times below go to it and leave d alone.
  YDELAY *neg = Ystructure_delay_init("a", "z", 2);
  Ystructure_delay_risetime(-0.5);
  Ystructure_delay_end();
  EXPECT_EQ(neg->rise, -1.0f);  // -0.5 x 2 = -1 reads as unset
  EXPECT_EQ(neg->fall, -1.0f);
  Ystructure_delay_risetime(-2);
  Ystructure_delay_end();
  EXPECT_NE(heard().find("Negative rise time for model:TIMES\n"), std::string::npos);
}

TEST_F(DbDelay, OneIndexTemplateGivesOneRow) {
  Yscale_delayG = 2.0;  // delay and transition factors 2, capacitance factor 1
  Ystructure_lu_init("t4");
  Ystructure_lu_variable(1, "input_net_transition");
  // Selects which index the following adds append to.
  Ystructure_table_index(1);
  for (double v : {1, 2, 3, 4}) Ystructure_table_add(v);
  YHASH *templates = Ystructure_lu_table();
  ASSERT_NE(templates, nullptr);
  YLUTEMPLATE *t = static_cast<YLUTEMPLATE *>(Yhash_find(templates, "t4"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->var1, 1);
  EXPECT_EQ(t->count1, 4);
  // Entries count from 1, so the fourth is 4 x 2 = 8.
  EXPECT_EQ(t->index1[4], 8.0f);  // transition factor

  YDELAY *d = arc("ONEROW");
  lineG() = 5;
  Ystructure_table_type("t4", YTABLE_RISETIME);
  Ystructure_table_valuelist_init();
  for (double v : {1, 2, 3, 4}) Ystructure_table_value(v);
  Ystructure_table_end();
  YDELAYTABLE *table = d->table[0];
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->index1, t->index1);  // shared with the template
  // With a single index, its count gives the columns: 4 entries make a 1 x 4 matrix.
  ASSERT_EQ(table->matrix->rows, 1);
  ASSERT_EQ(table->matrix->cols, 4);
  EXPECT_EQ(row(table->matrix, 1), (std::vector<float>{2, 4, 6, 8}));
  EXPECT_EQ(heard(), "");
  // The table is still current after its end call, so a fifth value runs past column 4 and is
  // reported.
  Ystructure_table_value(5);
  std::string text = heard();
  EXPECT_NE(
      text.find("Table for model:ONEROW pin:z does not match template:t4.  Column exceeded.\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("Probable line:5."), std::string::npos);
}

TEST_F(DbDelay, TwoIndexTemplateRowsAndMismatch) {
  Ystructure_lu_init("t32");
  Ystructure_lu_variable(1, "INPUT_NET_TRANSITION");
  Ystructure_lu_variable(2, "TOTAL_OUTPUT_NET_CAPACITANCE");
  Ystructure_table_index(1);
  for (double v : {1, 2, 3}) Ystructure_table_add(v);
  Ystructure_table_index(2);
  for (double v : {1, 2}) Ystructure_table_add(v);
  // The first index sets the rows and the second the columns. Three value lists fill the 3 x 2
  // matrix; two leave a row missing, which must be reported although the matrix keeps its full
  // size.
  for (int lists : {3, 2}) {
    YDELAY *d = arc(lists == 3 ? "FULL32" : "SHORT32");
    Ystructure_table_type("t32", 9);  // SETUP RISETIME POSEDGE: slot 3
    EXPECT_EQ(Ystructure_delay_slot_kind(d, 3), 9);
    for (int r = 1; r <= lists; r++) {
      Ystructure_table_valuelist_init();
      Ystructure_table_value(r);
      Ystructure_table_value(10 * r);
    }
    Ystructure_table_end();
    // Slots count from 1 but the table array from 0, so slot 3 is table[2].
    YDELAYMATRIX *m = d->table[2]->matrix;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->rows, 3);
    EXPECT_EQ(m->cols, 2);
    EXPECT_EQ(row(m, 2), (std::vector<float>{2, 20}));
    std::string text = heard();
    EXPECT_EQ(text.find("does not match template:t32.  Row mismatch.\n") != std::string::npos,
              lists == 2)
        << text;
  }
}

TEST_F(DbDelay, TableErrors) {
  // Gives the table calls a current arc and model to work on.
  arc("TERRORS");
  Ystructure_lu_init("tt");
  struct Case {
    void (*call)();
    const char *message;
  } cases[] = {
      {[] { Ystructure_table_index(3), Ystructure_table_add(1); }, "Invalid vindex:3\n"},
      {[] { Ystructure_table_type("nosuch", 1); }, "Could not find timing template:nosuch\n"},
      // What follows an unknown template belongs to no table.
      {[] { Ystructure_table_index(1), Ystructure_table_add(1); }, "Delay table not allocated.\n"},
      {[] { Ystructure_table_type("tt", 13); }, "Unknown table type.\n"},
      {[] { Ystructure_lu_variable(1, "SIDEWAYS"); }, "Unknown template variable:SIDEWAYS\n"},
  };
  // The cases run in order and depend on it: the failed template lookup leaves no current table,
  // which the case after it needs.
  for (const Case &c : cases) {
    c.call();
    EXPECT_NE(heard().find(c.message), std::string::npos) << c.message;
  }
}

TEST_F(DbDelay, EveryVariableNameReadsBack) {
  // Names and codes must map both ways, since templates are given by name but store the code.
  for (int kind = 1; kind <= 12; kind++) {
    const char *name = Ystructure_lu_variable_name(kind);
    ASSERT_NE(name, nullptr) << kind;
    EXPECT_EQ(Ystructure_lu_variable_kind(name), kind) << name;
  }
  EXPECT_STREQ(Ystructure_lu_variable_name(9), "RELATED_OUT_OUTPUT_NET_LENGTH");
  EXPECT_STREQ(Ystructure_lu_variable_name(10), "RELATED_OUT_OUTPUT_NET_WIRE_CAP");
  EXPECT_EQ(Ystructure_lu_variable_kind("EQUAL_OR_OPPOSITE_OUTPUT_NET_CAP"), 12);
}

TEST_F(DbDelay, ScaleFactorsByKind) {
  Yscale_delayG = 12.0;
  Yscale_norm_resG = 2.0;
  Yscale_norm_capG = 3.0;
  Yscale_capG = 6.0;
  // delay 12/2/3 = 2, transition 12/2/6 = 1, capacitance 6/3 = 2
  struct Case {
    int kind;
    double index, value;
  } cases[] = {{1, 1, 2}, {2, 2, 2}, {3, 1, 1}, {4, 2, 1},  {5, 2, 2},
               {6, 1, 2}, {7, 1, 2}, {8, 1, 2}, {14, 1, 2}, {15, 1, 1}};
  // The same number is read differently by the two functions. Kind 1 as an index is an input
  // transition, 12/2/6 = 1, while as a value it is a delay, 12/2/3 = 2.
  for (const Case &c : cases) {
    EXPECT_EQ(Ystructure_index_scale(c.kind), c.index) << c.kind;
    EXPECT_EQ(Ystructure_value_scale(c.kind), c.value) << c.kind;
  }
}

}  // namespace
