// The flow manager run as a program in a temporary folder: an install root
// with the launcher and the statistics program of the installation, stub
// programs that record their arguments and touch their outputs, a flow
// directory "std" as the default flow, and a design directory.
#pragma once
#include <string>
#include <vector>

#include "testsupport.h"

class CadenzoRun {
 public:
  ztest::TempDir dir;
  std::string icdir = dir.file("icdir");
  std::string design = dir.file("d");
  std::string calls = dir.file("calls");

  CadenzoRun() {
    ztest::run({"/bin/mkdir", "-p", icdir + "/bin", icdir + "/flows/std", design});
    for (const char *p : {"kelvor", "syntax", "show_flows", "change_flow"})
      ztest::run({"/bin/cp", std::string(CADENZO_BIN_DIR) + "/" + p, icdir + "/bin/" + p});
    ztest::run({"/bin/ln", "-s", "std", icdir + "/flows/flow"});
    // A design of standard cells whose statistics are up to date.
    write("d.lib", "x\n");
    write("d.ckt", "x\n");
    write("d.stat", "num_stdcells:10\nnum_macros:0\n");
    touch("d.lib", "2020-01-01");
    touch("d.ckt", "2020-01-01");
  }
  // A program of the installation: records "<name> [arg] [arg]..." in the
  // calls file, touches the outputs (in the working directory) and exits
  // with the status given (or with $<NAME>_STATUS).
  void stub(const std::string &name, const std::vector<std::string> &outputs = {}, const std::string &more = "") {
    std::string script = "#!/bin/sh\n{ printf '%s' " + name + "; for a; do printf ' [%s]' \"$a\"; done; echo; } >> \"$CALLS\"\n";
    for (const std::string &o : outputs) script += "touch '" + o + "'\n";
    script += more + "exit ${" + name + "_STATUS:-0}\n";
    ztest::write_file(icdir + "/bin/" + name, script);
    ztest::run({"/bin/chmod", "+x", icdir + "/bin/" + name});
  }
  void flow(const std::string &text, const std::string &name = "standard.flow") {
    ztest::write_file(icdir + "/flows/std/" + name, text);
  }
  // With a time ("YYYY-MM-DD hh:mm:ss", UTC) the flow manager's clock stands
  // still at it (libfaketime), so its log stamps are known in advance.
  ztest::RunResult cadenzo(const std::vector<std::string> &args, std::map<std::string, std::string> env = {},
                           const std::string &clock = "") {
    std::vector<std::string> argv;
    if (!clock.empty()) {
      argv = {"/usr/bin/faketime", "-f", clock};
      env.emplace("TZ", "UTC");
    }
    argv.push_back(CADENZO);
    argv.insert(argv.end(), args.begin(), args.end());
    env.emplace("ICDIR", icdir);
    env.emplace("CALLS", calls);
    return ztest::run(argv, env, design);
  }
  std::string file(const std::string &name) { return ztest::read_file(design + "/" + name); }
  void write(const std::string &name, const std::string &text) { ztest::write_file(design + "/" + name, text); }
  bool exists(const std::string &name) { return ztest::file_exists(design + "/" + name); }
  void touch(const std::string &name, const std::string &date) {
    ztest::run({"/usr/bin/touch", "-d", date, design + "/" + name});
  }
  // The programs run since the last call, one line each.
  std::string ran() {
    std::string text = ztest::file_exists(calls) ? ztest::read_file(calls) : "";
    ztest::run({"/bin/rm", "-f", calls});
    return text;
  }
};

// A program object of a flow file: its name, number, predecessor and the
// files and words of the arc from that predecessor.
inline std::string flow_object(const std::string &kind, const std::string &name, int number, int pred,
                               const std::string &inputs, const std::string &outputs, const std::string &args) {
  return kind + " " + name + " " + std::to_string(number) + " : " + std::to_string(pred) + "\npath:\ndrawn: 0 0 10 10\n" +
         "edge " + std::to_string(pred) + ":\nifiles: " + inputs + "\nofiles: " + outputs + "\nargs nographics: " + args +
         "\n";
}
