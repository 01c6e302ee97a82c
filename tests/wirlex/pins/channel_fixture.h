// A virtual channel between two rows on the three-metal rules of
// tests/data/wirlex (M2 is the only vertical graph layer), read once per
// test program: row instances B (0 0 20 4) and T (0 10 20 14) of one model
// whose pins A, B, C, D are M2 bars at x 2, 6, 10, 14 (0.2 wide, y 1 to 3
// in the row); net a joins T.A and B.A, and so on for b, c and d.
#pragma once
#include "pins_fixture.h"
#include "yinterval.h"
#include "ymalloc.h"

namespace channel_fixture {

using pins_fixture::U;

inline void load() {
  if (fixture::dir) return;
  ztest::TempDir src;
  std::string lib =
      "LIBRARY\n"
      "MODEL ROW TYPE STANDARD\nVERSION v0\nBOUNDARY (0 0) (0 4) (20 4) (20 0)\n"
      "PIN A I\n  PORT A RECT (2 1) (2.2 3) LAYER M2\n"
      "PIN B I\n  PORT B RECT (6 1) (6.2 3) LAYER M2\n"
      "PIN C I\n  PORT C RECT (10 1) (10.2 3) LAYER M2\n"
      "PIN D I\n  PORT D RECT (14 1) (14.2 3) LAYER M2\n"
      "ENDVERSION\nENDMODEL\n"
      "ENDLIBRARY\n";
  std::string ckt =
      "CIRCUIT d\n"
      "INSTANCE T ROW ( a A ) ( b B ) ( c C ) ( d D )\n"
      "INSTANCE B ROW ( a A ) ( b B ) ( c C ) ( d D )\n"
      "ENDCIRCUIT\n";
  std::string pl1 = "T 0 10 20 14 0 1\nB 0 0 20 4 0 0\n";
  ztest::write_file(src.file("d.lib"), lib);
  ztest::write_file(src.file("d.ckt"), ckt);
  ztest::write_file(src.file("d.pl1"), pl1);
  ztest::write_file(src.file("d.par"), ztest::read_file(std::string(TEST_DATA_DIR) + "/wirlex/tech3.par") +
                                           "ULMA*region_type : virtual_channel\n");
  fixture::load(src.file("d.par"),
                {{src.file("d.lib"), "lib"}, {src.file("d.ckt"), "ckt"}, {src.file("d.pl1"), "pl1"}}, [] {});
}

// A side as the pin-assignment driver makes it.
struct Side {
  VPINSIDE s{};
  explicit Side(YINST *inst = nullptr) {
    s.layer_free = YVECTOR_CALLOC(1, router_tech()->nvertical, YINTERVAL *);
    s.inst = inst;
  }
  ~Side() {
    if (s.free) Yinterval_free(s.free, free_interval_item, nullptr);
    if (s.pins) Yvector_free(s.pins, 1, sizeof(YGPIN *));
  }
  Side(const Side &) = delete;
  Side &operator=(const Side &) = delete;
  VPINSIDE *operator->() { return &s; }
  VPINSIDE *get() { return &s; }
};

// The spans of an interval tree of FREESPAN records, in microns.
inline std::vector<std::pair<double, double>> spans(YINTERVAL *tree) {
  std::vector<std::pair<double, double>> out;
  double lo, hi;
  for (void *d = Yinterval_enumerate2(tree, 1, &lo, &hi); d; d = Yinterval_enumerate2(tree, 0, &lo, &hi)) {
    auto *f = static_cast<FREESPAN *>(d);
    out.emplace_back(f->lo / U(1), f->hi / U(1));
  }
  return out;
}

}  // namespace channel_fixture
