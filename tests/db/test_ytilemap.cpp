// Tile maps: a plane written, mapped back and walked as records.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "native.h"
#include "testsupport.h"
#include "ytile.h"

namespace {

void *word(int v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

YTILEPLANE *random_plane(unsigned seed) {
  std::mt19937 rng(seed);
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
  for (int i = 0; i < 300; i++) {
    double x = rng() % 200, y = rng() % 200;
    YRECT r = {x, y, x + 1 + rng() % 30, y + 1 + rng() % 30};
    Ytile_add(p, &r, word(int(rng() % 4)));
  }
  return p;
}

TEST(TileMap, MappedFileAnswersAsThePlane) {
  ztest::TempDir dir;
  YTILEPLANE *p = random_plane(3);
  std::string name = dir.file("p.tm");
  TileMap *m = Ytilemap_init(p, name.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->map, nullptr);
  EXPECT_EQ(long(ztest::read_file(name).size()), 36 * (4 + p->tiles));
  ASSERT_EQ(Ytilemap_map(m, "r", 2), 0);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-20, 240);
  for (int i = 0; i < 5000; i++) {
    double x = u(rng), y = u(rng);
    YTILEMAP_TILE *t = Ytilemap_find(m, x, y);
    ASSERT_NE(t, nullptr);
    YRECT r;
    Ytilemap_rect(t, &r);
    ASSERT_TRUE(r.x1 <= x && x < r.x2 && r.y1 <= y && y < r.y2);
    ASSERT_EQ(t->data, uint32_t(reinterpret_cast<intptr_t>(Ytile_find(p, x, y)->data)));
  }
  // Every record from 5 on, in the plane's walk order; an area walk as the plane's.
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, area = {10, 20, 150, 90};
  std::vector<std::pair<double, double>> a, b;
  for (YTILE *t = _Ytile_enumerate(p, &all, nullptr); t; t = _Ytile_enumerate(p, &all, t)) a.push_back({t->x, t->y});
  for (YTILEMAP_TILE *t = Ytilemap_enum_all(m, nullptr); t; t = Ytilemap_enum_all(m, t)) b.push_back({double(t->x), double(t->y)});
  EXPECT_EQ(a, b);
  a.clear(), b.clear();
  for (YTILE *t = _Ytile_enumerate(p, &area, nullptr); t; t = _Ytile_enumerate(p, &area, t)) a.push_back({t->x, t->y});
  for (YTILEMAP_TILE *t = Ytilemap_enumerate(m, &area, nullptr); t; t = Ytilemap_enumerate(m, &area, t))
    b.push_back({double(t->x), double(t->y)});
  EXPECT_EQ(a, b);
  EXPECT_GT(a.size(), 10u);
  // Corners: the lower-left corner is the tile's own, the upper-right the neighbour's.
  YTILEMAP_TILE *t = Ytilemap_find(m, 100.5, 100.5);
  YRECT r;
  Ytilemap_rect(t, &r);
  EXPECT_EQ(Ytilemap_find(m, r.x1, r.y1), t);
  EXPECT_NE(Ytilemap_find(m, r.x2, r.y2), t);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Ytilemap_map(m, "r", 2), 1);  // already mapped
  std::string text = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("Plane already mapped."), std::string::npos) << text;
  EXPECT_NE(m->map, nullptr);
  EXPECT_EQ(Ytilemap_unmap(m), 0);
  EXPECT_EQ(m->map, nullptr);
  Ytilemap_free(m);
  Ytile_free(p);
}

TEST(TileMap, EmptyPlaneAndUnmappedHandles) {
  ztest::TempDir dir;
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 0, 0);
  std::string name = dir.file("e.tm");
  Ytilemap_free(Ytilemap_init(p, name.c_str()));
  EXPECT_EQ(ztest::read_file(name).size(), 5u * 36);
  TileMap *m = Ytilemap_setup(name.c_str());
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Ytilemap_enum_all(m, nullptr), nullptr);
  EXPECT_EQ(Ytilemap_map(nullptr, "r", 2), 1);
  std::string text = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("Plane is not mapped."), std::string::npos) << text;
  EXPECT_NE(text.find("Null tile plane."), std::string::npos) << text;
  ASSERT_EQ(Ytilemap_map(m, "r", 2), 0);
  YTILEMAP_TILE *t = Ytilemap_enum_all(m, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Ytilemap_enum_all(m, t), nullptr);
  Ytilemap_free(m);
  // A file that is no tile map is refused, not walked.
  std::string junk = dir.file("junk.tm");
  ztest::write_file(junk, std::string(36 * 6, '\x7f'));
  m = Ytilemap_setup(junk.c_str());
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Ytilemap_map(m, "r", 2), 1);
  testing::internal::GetCapturedStderr(), testing::internal::GetCapturedStdout();
  Ytilemap_free(m);
  Ytile_free(p);
}

// A tile whose neighbour has no record number cannot be written: the write
// stops, the partial file goes and the answer is failure.
TEST(TileMap, UnwritableTileStopsTheWrite) {
  ztest::TempDir dir;
  YTILEPLANE *p = random_plane(5);
  // A stitch to a copy of the true neighbour: walks still work, but the
  // copy has no record number.
  YTILE *t = Ytile_find(p, 50, 50), *saved = t->rt, copy = *saved;
  t->rt = &copy;
  std::string name = dir.file("bad.tm");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Ytilemap_init(p, name.c_str()), nullptr);
  std::string text = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("Couldn't lookup tile address."), std::string::npos) << text;
  EXPECT_FALSE(ztest::file_exists(name));
  t->rt = saved;
  p->hint = p->top->lb;   // forget any search start the walk left on the copy
  Ytile_build_lookup(p);
  // Data words wider than the record's 32 bits are refused the same way.
  YRECT r = {0, 0, 1, 1};
  Ytile_add(p, &r, reinterpret_cast<void *>(uintptr_t(1) << 40));
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Ytilemap_init(p, name.c_str()), nullptr);
  EXPECT_EQ(Ytilemap_init(p, dir.file("no/such/dir.tm").c_str()), nullptr);
  testing::internal::GetCapturedStderr(), testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ztest::file_exists(name));
  Ytile_free(p);
}

}  // namespace
