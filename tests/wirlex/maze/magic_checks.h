// The outside judges of routed DEF files run through Magic and netgen:
// tests/tools/magic_check.py (Magic's DRC with the LEF's widths and
// spacings, Magic's extraction compared net by net with the DEF's nets,
// and netgen's LVS verdict on the two netlists).
#pragma once
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "klayout_checks.h"

namespace judge {

struct MagicJudged {
  int status = -1;
  std::string log;  // everything the check printed
  int drc = -1;     // Magic's DRC error count
  std::map<std::string, int> rules;           // rule -> error boxes
  std::map<std::string, std::string> areas;   // rule -> the area they cover, in one text however split
  std::map<std::string, std::string> opens, shorts;  // net -> parts / nets it is joined with
  int lvs_opens = -1, lvs_shorts = -1;
  std::string netgen;  // "match", "mismatch", or empty when netgen is not installed
};

inline std::string magic_tech() { return std::string(TEST_SOURCE_DIR) + "/../bench/nangate45_magic.tech"; }

// Magic's and netgen's verdicts on `def` with `lefs` (separated by commas);
// `work` keeps Magic's and netgen's files when not empty; `options` are
// further options of magic_check.py (--flat, --no-lvs, --netlist DEF).
inline MagicJudged check_magic(const std::string &lefs, const std::string &def, const std::string &work = "",
                               const std::vector<std::string> &options = {}) {
  std::vector<std::string> argv = {"/usr/bin/env", "python3", std::string(TEST_SOURCE_DIR) + "/tools/magic_check.py",
                                   magic_tech(), lefs, def};
  if (!work.empty()) argv.insert(argv.end(), {"--work", work});
  argv.insert(argv.end(), options.begin(), options.end());
  ztest::RunResult r = ztest::run(argv);
  MagicJudged j;
  j.status = r.status;
  j.log = r.out + r.err;
  std::istringstream in(r.out);
  std::smatch m;
  for (std::string l; std::getline(in, l);) {
    if (std::regex_match(l, m, std::regex(R"(drc (\d+))"))) j.drc = std::stoi(m[1]);
    else if (std::regex_match(l, m, std::regex(R"re(drc\.rule "(.*)" (\d+))re"))) j.rules[m[1]] = std::stoi(m[2]);
    else if (std::regex_match(l, m, std::regex(R"re(drc\.area "(.*)" (.*))re"))) j.areas[m[1]] = m[2];
    else if (std::regex_match(l, m, std::regex(R"(net (\S+) open (\d+))"))) j.opens[m[1]] = m[2];
    else if (std::regex_match(l, m, std::regex(R"(net (\S+) short (\S+))"))) j.shorts[m[1]] = m[2];
    else if (std::regex_match(l, m, std::regex(R"(lvs opens (\d+) shorts (\d+))")))
      j.lvs_opens = std::stoi(m[1]), j.lvs_shorts = std::stoi(m[2]);
    else if (std::regex_match(l, m, std::regex(R"(netgen (match|mismatch))"))) j.netgen = m[1];
  }
  return j;
}

// The rules with errors, "rule count" separated by "; ".
inline std::string magic_rules(const MagicJudged &j) {
  std::string out;
  for (const auto &[rule, n] : j.rules) out += rule + " " + std::to_string(n) + "; ";
  return out;
}

}  // namespace judge
