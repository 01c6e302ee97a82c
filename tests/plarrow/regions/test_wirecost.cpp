// The pins' positions from their instances and the nets' boxes and wire
// cost after the placement changed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "structure.h"
#include "ytrans.h"

namespace {

// Cells of one model with one pin whose one port point is at (2, 3), and
// nets of their pins.
class Wirecost : public ::testing::Test {
 protected:
  Wirecost() {
    port_.x = px_ - 1, port_.y = py_ - 1, port_.numpts = 1;
    mpin_.ports = &port_;
    instarrayG = insts_.data();
    netarrayG = nets_.data();
    numinstsG = numnetsG = 0;
    Ytrans_xflagG = Ytrans_yflagG = 0;
  }
  ~Wirecost() override {
    instarrayG = nullptr, netarrayG = nullptr;
    numinstsG = numnetsG = 0;
    vertical_wire_weightG = weight_;
  }
  YINST *cell(double x, double y, int orient, int cls = 0) {
    own_insts_.push_back(std::make_unique<YINST>());
    YINST *inst = own_insts_.back().get();
    *inst = YINST{};
    inst->x = x, inst->y = y, inst->orient = static_cast<unsigned char>(orient), inst->cls = static_cast<short>(cls);
    insts_[++numinstsG] = inst;
    return inst;
  }
  PNET *net() {
    own_nets_.push_back(std::make_unique<PNET>());
    *own_nets_.back() = PNET{};
    nets_[++numnetsG] = own_nets_.back().get();
    return own_nets_.back().get();
  }
  PGPIN *pin(YINST *inst, PNET *n) {
    own_pins_.push_back(std::make_unique<PGPIN>());
    PGPIN *p = own_pins_.back().get();
    *p = PGPIN{};
    p->inst = inst, p->mpin = &mpin_;
    p->next = inst->pins, inst->pins = p;
    p->netnext = n->pins, n->pins = p;
    return p;
  }

  double weight_ = vertical_wire_weightG;
  double px_[1] = {2}, py_[1] = {3};
  YPORT port_{};
  YMPIN mpin_{};
  std::vector<YINST *> insts_ = std::vector<YINST *>(16);
  std::vector<YNET *> nets_ = std::vector<YNET *>(16);
  std::vector<std::unique_ptr<YINST>> own_insts_;
  std::vector<std::unique_ptr<PNET>> own_nets_;
  std::vector<std::unique_ptr<PGPIN>> own_pins_;
};

// A coordinate the orientation negates gains the mirror correction of 1;
// a code above 7 places as 0.
TEST_F(Wirecost, EveryOrientationPlacesThePinOffset) {
  const struct {
    int orient, x, y;
  } cases[] = {{0, 102, 203}, {1, 102, 198}, {2, 99, 203}, {3, 99, 198}, {4, 98, 199},
               {5, 103, 202}, {6, 98, 202}, {7, 103, 199}, {9, 102, 203}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.orient);
    numinstsG = numnetsG = 0;
    PGPIN *p = pin(cell(100, 200, c.orient), net());
    recompute_wirecost();
    EXPECT_EQ(p->x, c.x);
    EXPECT_EQ(p->y, c.y);
  }
}

// The box of the counted pins; pins of cells whose class bits are 2 do not
// count, a net with no counted pin keeps its box, a net without pins adds
// its stored box, a net not to be routed adds nothing, and the vertical
// extent is weighed and truncated.
TEST_F(Wirecost, BoxesAndTheTotalCountOnlyTheNetsAndPinsThatTakePart) {
  vertical_wire_weightG = 0.5;
  PNET *a = net();
  pin(cell(100, 200, 0), a);
  pin(cell(110, 203, 0), a);
  PGPIN *left_out = pin(cell(0, 0, 0, 2), a);
  left_out->x = left_out->y = -50;
  PNET *kept = net();
  pin(cell(500, 500, 0, 2), kept);
  kept->left = 1, kept->right = 2, kept->bottom = 3, kept->top = 4;
  PNET *empty = net();
  empty->left = 0, empty->right = 10, empty->bottom = 0, empty->top = 4;
  PNET *skipped = net();
  pin(cell(0, 0, 0), skipped);
  pin(cell(1000, 0, 0), skipped);
  skipped->flags |= NET_NO_ROUTE;
  // a: 10 wide, 3 high (1 after weighing); empty: 10 wide, 4 high (2).
  EXPECT_EQ(recompute_wirecost(), 10 + 1 + 10 + 2);
  EXPECT_EQ(a->left, 102);
  EXPECT_EQ(a->right, 112);
  EXPECT_EQ(a->bottom, 203);
  EXPECT_EQ(a->top, 206);
  EXPECT_EQ(a->numpins, 2);
  EXPECT_EQ(a->width[0], 10);
  EXPECT_EQ(a->height[1], 3);
  EXPECT_EQ(left_out->x, -50) << "the pin of a left-out cell is not moved";
  EXPECT_EQ(kept->left, 1);
  EXPECT_EQ(kept->top, 4);
  EXPECT_EQ(empty->numpins, 1);
  EXPECT_EQ(empty->width[1], 10);
}

}  // namespace
