// The port-instance optimisation of a pass only advances the random
// sequence: five draws per port instance once there are at least two.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "groute.h"
#include "model.h"
#include "yrandom.h"
#include "ystructure.h"

namespace {

// The generator's state after `draws` numbers from `seed`.
unsigned state_after(unsigned seed, int draws) {
  Yset_random_seed(seed);
  for (int i = 0; i < draws; i++) Yacm_random();
  return Yrandom_seed();
}

TEST(UportOptimize, DrawsFiveNumbersPerPortInstanceWhenThereAreAtLeastTwo) {
  // Model types: ports (one with the group modifier, which does not
  // count against it), a standard cell, and a port with another kind bit.
  YMODEL port{}, grouped{}, cell{}, covered{};
  port.type = YMODEL_PORT;
  grouped.type = YMODEL_PORT | YMODEL_GROUP;
  cell.type = YMODEL_STANDARD;
  covered.type = YMODEL_PORT | YMODEL_COVERCELL;
  struct Case {
    std::vector<YMODEL *> models;
    int draws;
  } cases[] = {
      {{}, 0},
      {{&cell, &covered}, 0},
      {{&port, &cell}, 0},
      {{&port, &grouped}, 10},
      {{&port, &cell, &grouped, &port, &covered}, 15},
  };
  for (const Case &c : cases) {
    std::vector<YINST> insts(c.models.size());
    std::vector<YINST *> array{nullptr};
    for (size_t i = 0; i < insts.size(); i++) {
      insts[i] = YINST{};
      insts[i].model = c.models[i];
      array.push_back(&insts[i]);
    }
    instarrayG = array.data();
    numinstsG = static_cast<int>(insts.size());
    Yset_random_seed(4711);
    uport_optimize();
    EXPECT_EQ(Yrandom_seed(), state_after(4711, c.draws)) << c.models.size() << " instances";
  }
  instarrayG = nullptr;
  numinstsG = 0;
}

}  // namespace
