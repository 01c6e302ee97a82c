// The detail router's fixture files (tests/data/wirlex) for its fuzz
// targets: read from the test data and written under the names the router
// reads in the current directory.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline std::string router_data(const char *name) {
  std::string path = std::string(TEST_DATA_DIR) + "/wirlex/" + name, text;
  FILE *fp = fopen(path.c_str(), "r");
  if (!fp) abort();
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, fp)) > 0;) text.append(buffer, n);
  fclose(fp);
  return text;
}

inline void write_router_file(const char *name, const std::string &text) {
  FILE *fp = fopen(name, "w");
  if (!fp || fwrite(text.data(), 1, text.size(), fp) != text.size()) abort();
  fclose(fp);
}

}  // namespace fuzz
