// The routing regions of small placements: numbering, neighbours, the
// channel topology, row alignment and the tidying of io space.
#include <gtest/gtest.h>

#include <cmath>

#include "region_fixture.h"

namespace {

std::string build_table(std::string *messages = nullptr) {
  std::string out = ztest::captured([] { setup_routing_regions(); });
  if (messages) *messages = out;
  return RegionFixture::table();
}

void three_rows_and_a_macro(RegionFixture &f) {
  f.row(10, 10, 150, 20);
  f.row(10, 30, 150, 40);
  f.row(10, 50, 150, 60);
  f.macro(170, 10, 190, 60);
}

TEST(Regions, ThreeRowsAndAMacro) {
  RegionFixture f;
  three_rows_and_a_macro(f);
  std::string messages;
  std::string table = build_table(&messages);
  std::fputs(table.c_str(), stdout);
  std::fputs(messages.c_str(), stdout);
}

TEST(Regions, Relabelled) {
  RegionFixture f;
  f.row(10, 10, 150, 20);
  f.row(10, 30, 150, 40);
  f.row(160, 10, 190, 20);
  std::string messages;
  std::string table = build_table(&messages);
  std::fputs(table.c_str(), stdout);
  std::fputs(messages.c_str(), stdout);
}

TEST(Regions, WalkOrder) {
  RegionFixture f;
  f.row(10, 20, 110, 30);
  f.macro(50, -2, 70, 20);
  f.macro(50, 30, 70, 102);
  std::string messages;
  std::string table = build_table(&messages);
  std::fputs(table.c_str(), stdout);
  std::fputs(messages.c_str(), stdout);
}

}  // namespace
