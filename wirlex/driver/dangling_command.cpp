// icdangling: finds the feedthrough pins that the routing reaches from
// fewer than two sides, and removes them with their stubs.
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "maze.h"
#include "pins.h"
#include "repair.h"
#include "ymessage.h"

namespace {

constexpr const char *kDangling = "icdangling";

int usage() {
  Ymessage_print2(YMSG_ERROR, kDangling, "Wrong # of args!\n");
  for (const char *line : {"%s check <net>\n", "%s fix <net>\n", "%s checkall\n"})
    Ymessage_print3(YMSG_ERROR, nullptr, line, kDangling);
  return TCL_ERROR;
}

// The net word of check and fix, 0 after the message.
int net_word(Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc != 3) {
    Ymessage_print2(YMSG_ERROR, kDangling, "Not enough arguments to %s %s command.\n", kDangling, argv[1]);
    return 0;
  }
  int net = tcl_parse_net(interp, argv[2]);
  // Clears the list error that a failed name lookup may have left, so it does not show up beside
  // the messages below.
  Tcl_ResetResult(interp);
  if (net) return net;
  char *end = nullptr;
  const long n = strtol(argv[2], &end, 10);
  // Rejects words with no digits and words with anything after them, so "12a" is not taken as net
  // 12.
  if (end == argv[2] || *end) {
    Ymessage_print2(YMSG_ERROR, kDangling, "Could not find net:%s\n", argv[2]);
    return 0;
  }
  // The range is tested while the value is still a long, which makes the cast to int below
  // lossless.
  if (n < 1 || n > numnetsG) {
    Ymessage_print2(YMSG_ERROR, kDangling, "Net index is out of bounds:%ld\n", n);
    return 0;
  }
  return static_cast<int>(n);
}

}  // namespace

// check answers 1 or 0 for one net, checkall answers a list of net indices, and the fix forms
// change the routing without setting a result.
int dangling_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) return usage();
  const std::string w = argv[1];
  if (w == "check" || w == "fix") {
    const int net = net_word(interp, argc, argv);
    if (!net) return TCL_ERROR;
    if (w == "fix")
      dangling_fix_net(net);
    else
      Tcl_SetResult(interp, const_cast<char *>(dangling_net(net) ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
  }
  if (w == "checkall") {
    // checkall prepares the tile data and the virtual pins once, ahead of the loop over the nets.
    tiledata_routing_init(0, 0);
    virtual_pin_assignment(nullptr);
    std::string nets;
    // Nets without NET_ROUTE are left out. If nets 3 and 8 dangle, the result is "3 8"; with none
    // it is empty.
    for (int n = 1; n <= numnetsG; n++)
      if ((rnet(n)->rflags & NET_ROUTE) && dangling_net(n)) nets += (nets.empty() ? "" : " ") + std::to_string(n);
    // The string is local to this block, so Tcl must take a copy, unlike the literals answered by
    // check.
    Tcl_SetResult(interp, const_cast<char *>(nets.c_str()), TCL_VOLATILE);
    return TCL_OK;
  }
  if (w == "fixall") {
    for (int n = 1; n <= numnetsG; n++)
      if (rnet(n)->rflags & NET_ROUTE) dangling_fix_net(n);
    return TCL_OK;
  }
  return TCL_OK;
}
