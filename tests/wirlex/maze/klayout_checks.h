// The outside judges of routed DEF files, run through KLayout:
// tests/tools/net_check.rb (shorts, opens and vias per net) and
// tests/tools/lef_rules.drc (the LEF's width, spacing and via rules).
#pragma once
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "testsupport.h"

namespace judge {

// The program's path, empty when it is not installed.
inline std::string installed(const char *program) {
  ztest::RunResult r = ztest::run({"/bin/sh", "-c", std::string("command -v ") + program});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

struct NetReport {
  int pins = 0, parts = 0, vias = 0, shorts = 0;
  std::string touches;
};

struct Judged {
  int status = -1;
  std::string log;  // everything KLayout printed
  std::map<std::string, NetReport> nets;
  std::map<std::string, int> rules;
};

inline ztest::RunResult klayout(const std::string &script, const std::string &lefs, const std::string &def,
                                const std::string &nets) {
  std::vector<std::string> argv = {installed("klayout"), "-b", "-r", std::string(TEST_SOURCE_DIR) + "/tools/" + script,
                                   "-rd", "lef=" + lefs, "-rd", "def=" + def, "-rd", "strict=1"};
  if (!nets.empty()) argv.insert(argv.end(), {"-rd", "nets=" + nets});
  return ztest::run(argv);
}

// Shorts and opens of the nets of `def` (all, or those named, separated by
// commas); `lefs` are the LEF files separated by commas.
inline Judged check_nets(const std::string &lefs, const std::string &def, const std::string &nets = "") {
  ztest::RunResult r = klayout("net_check.rb", lefs, def, nets);
  Judged j{r.status, r.out + r.err, {}, {}};
  std::istringstream in(r.out);
  std::regex line(R"(net (\S+) pins (\d+) parts (\d+) vias (\d+) shorts (\d+)(?: touches (\S+))?)");
  std::smatch m;
  for (std::string l; std::getline(in, l);)
    if (std::regex_match(l, m, line))
      j.nets[m[1]] = {std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), m[6]};
  return j;
}

// Violations per rule of the LEF's rules in `def`.
inline Judged check_rules(const std::string &lefs, const std::string &def) {
  ztest::RunResult r = klayout("lef_rules.drc", lefs, def, "");
  Judged j{r.status, r.out + r.err, {}, {}};
  std::istringstream in(r.out);
  std::regex line(R"(rule (\S+) (\d+))");
  std::smatch m;
  for (std::string l; std::getline(in, l);)
    if (std::regex_match(l, m, line)) j.rules[m[1]] = std::stoi(m[2]);
  return j;
}

// The rules with violations, "rule count" separated by spaces.
inline std::string violated(const Judged &j) {
  std::string out;
  for (const auto &[rule, n] : j.rules)
    if (n > 0) out += rule + " " + std::to_string(n) + " ";
  return out;
}

}  // namespace judge
