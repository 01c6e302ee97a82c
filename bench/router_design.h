// A generated placed design of 10^5 instances on the Nangate45 cells for
// the router's benchmarks: inverters and two-input NANDs in rows of 320,
// each chained to the next by a net, written as native files.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace router_design {

constexpr int kInstances = 100000;
constexpr int kPerRow = 320;

inline std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
inline void write_file(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

// A fresh directory, removed at the end of the program.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/bench_router.XXXXXX";
    path = mkdtemp(name) ? name : "/tmp";
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string &name) const { return path + "/" + name; }
};

// Library, circuit and placement of the generated design in dir.
inline void generate(const std::string &data, TempDir &dir) {
  write_file(dir.file("d.par"), read_file(data + "/nangate45.par"));
  write_file(dir.file("d.lib"), read_file(data + "/nangate45.lib"));
  std::string ckt = "CIRCUIT d\n", pl1;
  ckt.reserve(kInstances * 40);
  pl1.reserve(kInstances * 40);
  double x = 0;
  char line[200];
  for (int i = 0; i < kInstances; i++) {
    int row = i / kPerRow;
    if (i % kPerRow == 0) x = 0;
    bool inv = i % 2 == 0;
    double w = inv ? 0.38 : 0.57;
    snprintf(line, sizeof line, "INSTANCE c%d %s ( n%d %s ) ( n%d ZN )\n", i, inv ? "INV_X1" : "NAND2_X1", i,
             inv ? "A" : "A1", i + 1);
    ckt += line;
    snprintf(line, sizeof line, "c%d %.2f %.2f %.2f %.2f %d %d\n", i, x, row * 1.4, x + w, row * 1.4 + 1.4, row % 2,
             row + 1);
    pl1 += line;
    x += w;
  }
  ckt += "ENDCIRCUIT\n";
  write_file(dir.file("d.ckt"), ckt);
  write_file(dir.file("d.pl1"), pl1);
}

}  // namespace router_design
