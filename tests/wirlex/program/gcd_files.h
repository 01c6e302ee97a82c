// gcd (Nangate 45) for the router program: its native files and its
// routed DEF without the supply wiring (which belongs to no net the router
// routes), written into a test's folder as gcd.*.
#pragma once

#include <string>

#include "testsupport.h"

inline void write_gcd_files(const ztest::TempDir &dir) {
  const std::string data = std::string(TEST_DATA_DIR) + "/nangate45/";
  for (auto [from, to] : {std::pair{"nangate45.par", "gcd.par"}, {"nangate45.lib", "gcd.lib"},
                          {"gcd_nangate45.ckt", "gcd.ckt"}, {"gcd_nangate45.pl1", "gcd.pl1"}})
    ztest::write_file(dir.file(to), ztest::read_file(data + from));
  std::string def = ztest::read_file(data + "gcd_nangate45.def");
  size_t a = def.find("\nSPECIALNETS"), b = def.find("\nEND SPECIALNETS");
  def.erase(a, def.find('\n', b + 1) - a);
  ztest::write_file(dir.file("gcd.def"), def);
}
