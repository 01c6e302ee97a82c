// The hierarchical SPICE reader lends the flattener its VHDL mode (cells
// with an outline stay cells, whatever the stop lists say) for its own
// flattening only: the mode word is as it was once the read is done.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "spice.h"
#include "structure.h"
#include "testsupport.h"
#include "verilog_store.h"

namespace {

// A library cell with an outline, which the deck defines as a .subckt too.
void library_cell(const std::string &name) {
  if (!model_treeG) Ystructure_init(cktNameG, nullptr);
  Ystructure_add_model(name.c_str(), YMODEL_STANDARD, 0);
  Ystructure_version_init("v1");
  verilog_dummy_boundary();
  verilog_dummy_pin("a", "I", "a.1");
  verilog_dummy_pin("z", "O", "z.1");
  Ystructure_version_end();
  Ystructure_end_model();
}

}  // namespace

TEST(Spice2Mode, TheVhdlBitHoldsForTheFlatteningOnly) {
  ztest::TempDir dir;
  constexpr unsigned kNoPortCells = 0x100;
  apr_model_stopG = Yhash_init(4);
  int n = 0;
  for (unsigned before : {kNoPortCells, kNoPortCells | VUMODE_VHDL}) {
    SCOPED_TRACE(before);
    std::string cell = "CELL" + std::to_string(++n), top = "top" + std::to_string(n), deck = dir.file(top + ".sp");
    ztest::write_file(deck, ".subckt " + cell + " a z\nm1 a z a a nch\n.ends\n.subckt " + top + " a z\nx1 a z " +
                                cell + "\n.ends\n");
    Ystructure_free_circuit();
    library_cell(cell);
    // Asked to descend into the cell; only the mode keeps it whole.
    Yhash_insert(apr_model_stopG, cell.c_str(), reinterpret_cast<void *>(intptr_t{-1}));
    umodeG = before;
    std::string err = ztest::stderr_of([&] {
      EXPECT_EQ(read_spice2_deck(deck.c_str(), nullptr, nullptr, top.c_str(), SPICE_TOP | SPICE_FLATTEN, nullptr,
                                 nullptr),
                0);
    });
    EXPECT_EQ(umodeG, before) << err;
    // The flattening ran in the mode.
    YINST *x1 = Ystructure_inst_find("x1");
    ASSERT_NE(x1, nullptr) << err;
    EXPECT_EQ(x1->model->name, cell);
    EXPECT_EQ(Ystructure_inst_find("x1/m1"), nullptr);
  }
  Yhash_free(apr_model_stopG, nullptr);
  apr_model_stopG = nullptr;
}
