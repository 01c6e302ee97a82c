// The sizer over a small technology (poly, diff, well and metal1 on GDS
// layers 1 to 4) and the GDS library: rules from script text, shapes
// painted straight into input layers, results read back as the canonical
// strips of their planes.
#pragma once
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include <algorithm>

#include "gds_testkit.h"
#include "testsupport.h"
#include "sizer.h"
#include "ystructure.h"
#include "ytile.h"
#include "ytilemap.h"

namespace sizerkit {

using Rect = std::tuple<double, double, double, double>;
using Rects = std::vector<Rect>;

// The solid tiles of a plane, or of a map handle (mapped here).
inline Rects strips(void *source) {
  Rects out;
  if (!source) return out;
  bool mapped = sizer_tilemap_mode() && !Ytilemap_map(static_cast<TileMap *>(source), "r", 0);
  YRECT r;
  int solid = 0;
  for (void *t = sizer_enumerate(source, nullptr, nullptr, &r, &solid); t;
       t = sizer_enumerate(source, nullptr, t, &r, &solid))
    if (solid) out.emplace_back(r.x1, r.y1, r.x2, r.y2);
  if (mapped) Ytilemap_unmap(static_cast<TileMap *>(source));
  std::sort(out.begin(), out.end());
  return out;
}

// The solid tiles of a plane in either mode (an input layer keeps its plane
// in tile-map mode too).
inline Rects plane_strips(YTILEPLANE *p) {
  unsigned saved = bmodeG;
  bmodeG &= ~SIZER_BMODE_TILEMAP;
  Rects out = strips(p);
  bmodeG = saved;
  return out;
}

// The canonical strips of a union of rectangles.
inline Rects canonical(const Rects &rects) {
  YTILEPLANE *p = sizer_new_plane();
  for (auto [x1, y1, x2, y2] : rects) {
    YRECT r{x1, y1, x2, y2};
    Ytile_add(p, &r, reinterpret_cast<void *>(1));
  }
  Rects out = plane_strips(p);
  Ytile_free(p);
  return out;
}

inline sizer_layer *layer(const char *name) { return sizer_find_layer(name); }

inline void paint(const char *name, const Rects &rects) {
  sizer_layer *l = sizer_stateG->layers[sizer_layer2id(name)];
  for (auto [x1, y1, x2, y2] : rects) {
    YRECT r{x1, y1, x2, y2};
    Ytile_add(l->plane, &r, reinterpret_cast<void *>(1));
  }
}

class SizerTest : public gdskit::GdsTest {
 protected:
  // Each test works in a folder of its own: the sizer writes "sizer" there.
  ztest::TempDir dir;
  std::string home;
  void SetUp() override {
    char here[4096];
    home = getcwd(here, sizeof here) ? here : ".";
    if (chdir(dir.path().c_str())) FAIL() << "no folder";
    GdsTest::SetUp();
    Yscale_set(100, 0);
    const char *names[] = {"poly", "diff", "well", "metal1"};
    for (int i = 0; i < 4; ++i) {
      std::string pair = std::to_string(i + 1) + ":0";
      gds_def_layer(pair.c_str(), names[i], GDS_ORIENT_ORTHOGONAL, i == 3 ? GDS_TYPE_METAL : GDS_TYPE_BASE,
                    "DEFAULT_COLOR", -1, -1, 1, 0);
    }
  }
  void TearDown() override {
    sizer_free();
    Ystructure_free_models();  // the models a test made must not meet the next test
    GdsTest::TearDown();
    if (chdir(home.c_str())) ADD_FAILURE() << "no way back";
  }
};

}  // namespace sizerkit
