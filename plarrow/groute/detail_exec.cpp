// The detail router's run in the route directory, through the suite's
// launcher, from an argument vector: neither the working folder nor the
// design name passes through a shell.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "yfile.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"

int detail_route_failedG;

namespace {

// The design name becomes a file name in route/ and a word of the
// router's command line: letters, digits, '_', '.' and '-' only, and no
// leading '-' that the router would take for an option.
bool safe_design_name(const char *name) {
  if (!name || !*name || *name == '-') return false;
  for (const char *c = name; *c; c++)
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '.' && *c != '-') return false;
  return true;
}

// The router started in route/ reads <design>.lib, .ckt, .con and .par
// there: each is a link to the file written in groute/output.  An earlier
// link is replaced; a file of the user's is moved aside first.
bool link_input(const std::string &name, const std::string &target) {
  if (Yfile_is_link(name.c_str()))
    unlink(name.c_str());
  else if (Yfile_lexists(name.c_str()))
    Yfile_backup(name.c_str(), nullptr, 0);
  if (Yfile_symlink(target.c_str(), name.c_str()) == 0) return true;
  Ymessage_print2(YMSG_ERROR, "exec_detail_router", "cannot link %s to %s.\n", name.c_str(), target.c_str());
  return false;
}

bool link_inputs() {
  const std::string design = cktNameG, out = "../groute/output/";
  return link_input(design + ".lib", out + "zorvex.lib") && link_input(design + ".ckt", out + "zorvex.ckt") &&
         link_input(design + ".con", out + "zorvex.con") && link_input(design + ".par", out + design + ".par");
}

// Runs the launcher; answers the router's exit status (-1 when it could
// not be run at all).
int run_router() {
  if (!link_inputs()) return -1;
  const char *here = Ygetwd();
  if (!here) {
    Ymessage_syserr(0, "exec_detail_router", "cannot read the detail router directory.\n");
    return -1;
  }
  const std::string icdir = icdirG ? icdirG : "";
  std::vector<std::string> words{icdir + "/bin/kelvor", "icdir", icdir, "iccd", here, "wirlex", "-v", cktNameG};
  // The command as a shell would show it, for the transcript only.
  const std::string program = words[0] + " icdir " + icdir + " iccd " + here + " wirlex";
  Ymessage_print2(YMSG_PLAIN, nullptr, "%s %s %s", program.c_str(), " -v", cktNameG);
  Ymessage_print(YMSG_PLAIN, nullptr, "\n");
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return Ysystem_argv("wirlex", 0, argv.data(), nullptr);
}

}  // namespace

int exec_detail_route() {
  if (!safe_design_name(cktNameG)) {
    Ymessage_print2(YMSG_ERROR, "exec_detail_router",
                    "design name %s is not a name for the detail router: letters, digits, '_', '.' and '-' only.\n",
                    cktNameG ? cktNameG : "");
    detail_route_failedG = 1;
    return 1;
  }
  if (Ychdir("route") != 0) {
    Ymessage_syserr(0, "exec_detail_router", "cannot change to detail router directory.\n");
    detail_route_failedG = 1;
    return 1;
  }
  const int status = run_router();
  if (Ychdir("../") != 0) Ymessage_syserr(0, "exec_detail_router", "cannot restore global router directory.\n");
  if (status == YEXIT_INTERRUPTED) {
    Ymessage_print(YMSG_PLAIN, "exec_detail_router", "The detail router ended everything.\n");
    Yprogram_exit(YEXIT_INTERRUPTED);
  }
  if (status != 0) {
    Ymessage_print2(YMSG_ERROR, "exec_detail_router", "The detail router wirlex failed (status %d).\n", status);
    detail_route_failedG = 1;
  }
  return status != 0;
}
