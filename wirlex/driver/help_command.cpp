// help and ichelp: the summary of the router's commands and of its graphics
// commands; each command prints its own usage for -help.
#include "driver.h"

namespace {

// The summary as users have always read it, misspellings included.
const char *const kSummary[] = {
    "In addition to the basic Tcl commands,\n",
    "The following commands are available:\n",
    "icadd_keepin - add fence to keep routing contained.\n",
    "icbeautify - beatify the routing by rerouting.\n",
    "iccompact_channel - removes tracks from row-based channel.\n",
    "iccompute_boundary - compute routing boundary.\n",
    "icdelete_net - delete routing for a net.\n",
    "icdelete_routing - deletes all routing within an area on a given layer.\n",
    "icfix_undersize_pins - enable/disable fix of undersize pins.\n",
    "ichelp - this message\n",
    "icmax_ripup_level - set the maximum ripup level.\n",
    "icnet - sets/reports various net information.\n",
    "icoutput - output the routing in DEF format.\n",
    "icpreroute_lib - used to create cover cell for a model.\n",
    "icreport_errors - controls reporting of routing errors.\n",
    "icreserve_layer - sets whether layer is used for graph routing.\n",
    "icrestore - restore a routing state.\n",
    "icroute - route the design.\n",
    "icroutenet - reroute a net.\n",
    "icroute_undersize_pins - enable/disable routing to undersize pins.\n",
    "icrow - row information.\n",
    "icswroute - switchbox routing (under construction).\n",
    "ictraditional_channel - old technology mode.\n",
    "icverify - verify design rule correctness.\n",
    "icvirtual_channel - sets the bounds of the row-based virtual channel.\n",
    "\nThe following commands are available in the graphics mode:\n",
    "Most are available from the top level menus\n",
    "icdraw_ctiles - controls drawing of contour tiles\n",
    "icdraw_routing - controls drawing of routing tiles\n",
    "icdraw_stiles - controls drawing of space tiles\n",
    "icedit_inst - edit the properties of an instance\n",
    "icgraph_longest_path - display longest path in graph\n",
    "icgraph_max_density - display area of maximum density\n",
    "iclayers - controls display of layers\n",
    "icmove_inst - move an instance using the mouse\n",
    "icobject - return the object under the mouse\n",
    "icpick_point - returns coordinate under mounse\n",
    "icpick_tile - alternate form of tile information\n",
    "icset_3d_camera - controls 3D drawing\n",
    "ictell_tile - information about tile under mouse\n",
    "\nTo get addition information on an individual command,\n",
    "type the command name followed by \"-help\"\n\n",
};

}  // namespace

// Takes its arguments as strings and ignores them, so a word after the command changes nothing and
// the result is TCL_OK. The table is plain text with no tie to the commands themselves: one that
// is added, renamed or dropped needs its line in kSummary edited by hand, under the heading of the
// group it belongs to.
int ichelp_func(ClientData, Tcl_Interp *, int, const char *[]) {
  // The loop takes its length from the array, so a new line needs no count or end marker. Entries
  // carry their own line ends, and a leading "\n" makes the blank line before a heading; an entry
  // without a final "\n" would run into the next. No entry holds a percent sign, so the text comes
  // out as written even if it is taken as a format.
  for (const char *line : kSummary) Ymessage_print(YMSG_PLAIN, nullptr, line);
  return TCL_OK;
}
