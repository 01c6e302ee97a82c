// icrestore: reloads routing from a routing file, or rebuilds the contours
// or drops the routing its pins do not reach.
#include <strings.h>

#include <cstring>
#include <string>

#include "driver.h"
#include "route.h"
#include "ymessage.h"

namespace {

constexpr const char *kRestore = "icrestore";
constexpr size_t kFileLimit = 1023;

int restore_help() {
  static const char *const kLines[] = {
      "Wrong # of args!\n",
      "icrestore [-ignore_keepouts] [<filename>|-help]\n",
      "Default file: %s.rte\n",
      "icrestore -contours\n",
      "Rebuilds the database contours\n",
      "icrestore -database\n",
      "Removes unconnected routes from the tile database and updates contours\n"};
  for (const char *line : kLines)
    Ymessage_print3(YMSG_ERROR, line == kLines[0] ? kRestore : nullptr, line, cktNameG ? cktNameG : "");
  return TCL_ERROR;
}

// Runs the option when it is one that acts at once; false otherwise.
bool immediate(const char *word) {
  if (strncasecmp(word, "-contour", 5) == 0) {
    tell_user_status(1);
    convert_to_contours(nullptr);
    tell_user_status(0);
    return true;
  }
  if (strncasecmp(word, "-data", 5) == 0) {
    tell_user_status(1);
    delete_unconnected_data();
    convert_to_contours(nullptr);
    tell_user_status(0);
    return true;
  }
  return false;
}

}  // namespace

int icrestore_func(ClientData, Tcl_Interp *, int argc, const char *argv[]) {
  if (argc > 1 && strcmp(argv[1], "-help") == 0) return restore_help();
  std::string file = std::string("output/") + (cktNameG ? cktNameG : "") + ".rte";
  int ignore_keepouts = 0;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (w[0] == '-' && immediate(w)) return TCL_OK;
    if (w[0] == '-' && strncasecmp(w, "-ignore_keepouts", 4) == 0)
      ignore_keepouts = 1;
    else
      file = w;
  }
  if (file.size() > kFileLimit) {
    Ymessage_print2(YMSG_ERROR, kRestore, "The routing file name is longer than %d characters.\n",
                    static_cast<int>(kFileLimit));
    return TCL_ERROR;
  }
  tell_user_status(1);
  Ymessage_print2(YMSG_PLAIN, kRestore, "Restoring routing from %s...\n", file.c_str());
  if (ignore_keepouts) Ymessage_print(YMSG_PLAIN, nullptr, "Keepouts will be ignored...\n");
  restore_routing(file.c_str(), ignore_keepouts);
  tell_user_status(0);
  return TCL_OK;
}
