// The router's own subcommands of the net command: the word table, the
// help, the checks every subcommand shares and the net word.
// The net command asks this extension before its own table.
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "quaddle.h"
#include "records.h"
#include "ystructure.h"

namespace {

using Subcommand = int (*)(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

// Gives the magnitude of nummegaG, whatever its sign. It reads neither its arguments nor the net
// array, which is why the dispatcher lets it run before that array exists.
int nummega(Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  Tcl_SetIntObj(ICbase_result(interp), std::abs(nummegaG));
  return TCL_OK;
}

// Answers true whatever follows the word, as its arguments are not looked at. The dispatcher runs
// it only when the word is spelled out in full.
int groupnames_defined(Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  Tcl_SetBooleanObj(ICbase_result(interp), 1);
  return TCL_OK;
}

// The word must stay the first member: Tcl_GetIndexFromObjStruct reads a string pointer at the
// start of each record and steps by sizeof(Entry) to the next. A null word ends the table, so new
// entries go before that last one. The table also has to outlive the call, because Tcl may
// remember it inside the word's object to speed up later lookups.
struct Entry {
  const char *word;
  Subcommand run;
};
// In table order; the position is the subcommand's number.
const Entry kTable[] = {
    {"active", net_active_command},              {"area", net_area_command},
    {"attractor", net_attractor},                {"bbox", net_bbox_command},
    {"bind", net_bind_command},                  {"convertprerouting", net_convertprerouting_command},
    {"deleteprerouting", net_deleteprerouting_command},               {"direction", net_direction},
    {"findpin", net_findpin_command},            {"groupnames_defined", groupnames_defined},
    {"halfperimeter", net_halfperimeter_command}, {"intersect", net_intersect_command},
    {"isolated", net_isolated_command},                       {"jumperlimit", net_jumperlimit},
    {"layers", net_layers},                      {"match", net_match_command},
    {"mega", net_mega_command},                           {"megaindex", net_megaindex_command},
    {"meganame", net_meganame_command},          {"numactivenets", net_numactivenets_command},
    {"nummega", nummega},                        {"numprimary", net_numprimary_command},
    {"order", net_order_command},                          {"pathlimit", net_pathlimit},
    {"prerouting", net_prerouting_command},                   {"primary", net_primary_command},
    {"ripup", net_ripup_command},                {"routing", net_routing_command},
    {"setnumpins", net_setnumpins_command},      {"shield", net_shield_command},
    {"star", net_star},                          {"status", net_status_command},
    {"stringlen", net_stringlen_command},        {"trunk", net_trunk_command},
    {"type", net_type_command},                  {"unconnected", net_unconnected_command},
    {"userouter", net_userouter},                {"vias", net_vias},
    {"xlimit", net_xlimit},                      {"ylimit", net_ylimit},
    {nullptr, nullptr},
};

// Each element is one printed line. Long lines are split into adjacent literals that the language
// joins, so the comma alone decides where a line ends, and dropping one would run two lines
// together. Nothing ties this text to kTable: a subcommand added there shows up in the help only
// if a line is added here too.
const char *const kHelp[] = {
    "icnet active <netname> [on | off] : return whether a net is active or not.",
    "icnet area llx lly urx ury : returns the net indices of any net found inside the given area.",
    "icnet bbox <netname> : returns the bounding box for net.",
    "icnet bind <netname> <instName> <modelPinName> : binds a model pin to a net.",
    "icnet convertprerouting <netname> : convert prerouting into ordinary routing.",
    "icnet deleteprerouting <netname> : delete the prerouting and user created pins of a net.",
    "icnet halfperimeter <netname> : returns the half perimeter wire length for a net.",
    "icnet isolated <netname> [-use_equiv] : returns the names of pins which are currently isolated.",
    "icnet jumperlimit <netname> [{} | {{layer1 limit1} {layer2 limit2}...}] : adds a jumper limit on a net by net "
    "basis.",
    "   For example:",
    "     icnet jumperlimit 1 : returns the current jumerlimit for net 1",
    "     icnet jumperlimit 1 {{poly 0} {metal1 3}} : set the jumperlimits for net 1 to be no jumpers for poly and 3 "
    "jumpers for metal1.",
    "     icnet jumperlimit 1 {} : remove jumperlimits for net 1.",
    "icnet layers <netname> [{layer list}] : restricts routing for this net to a set of layers.",
    "icnet layers <netname> all_layers : removes any routing layer restrictions for net.",
    "icnet match {{instname modelpin} {instname modelpin}...} [tolerance <value>] : set/return the set of matched "
    "pins.",
    "icnet match {netname> <netname>...} [tolerance <value>] : set/return the set of matched nets.\n",
    "icnet mega <netname> [-names] : returns the set of subnets for a net.",
    "icnet megaindex <netIndex|netName> : returns the mega name given a net index",
    "icnet meganame <netIndex|netName> : returns the mega name given a net index",
    "icnet numactivenets : returns the number of active nets.",
    "icnet nummega : returns the number of mega (real) nets.",
    "icnet numprimary <netname> : returns the number of primary pins for net.",
    "icnet pathlimit <netname> [{} | {{layer1 limit1} {layer2 limit2}...}] : adds a path limit on a net by net "
    "basis.",
    "   For example:",
    "     icnet pathlimit 1 : returns the current pathlimit for net 1",
    "     icnet pathlimit 1 {{poly 10} {metal 100t}} : set the pathlimits for net 1 to be 10um for poly and 100 "
    "tracks for metal.",
    "     icnet pathlimit 1 {} : remove pathlimits for net 1.",
    "icnet prerouting <netname> -object <objectName> : add prerouting to a net using internal format returned from "
    "'icnet route'.",
    "icnet primary_pins <netname> : returns the names of the primary pins of the net.",
    "icnet ripup <netname> [on |off] : allows/disallows ripup of a net.  Default is on.",
    "icnet routing <netname> [-verbose] [-via] [-centerline] [-nopins] : returns current routing for net.  The "
    "-verbose option gives tile type. The -via option gives via names.  The -centerline option returns routing in "
    "centerline form.  The -nopins option omits all pins from routing.",
    "icnet routing <netname> -object : returns the name of an internal routing object for net.",
    "icnet setnumpins <netname> [integer] : returns/sets the number of pins of a net.  This is normally calculated "
    "automatically and stored. Use the icnet numpins command to compare values.",
    "icnet shield <netname> [0..4 conductor] [using <shieldnetName>] : set/return the net shielding for net.",
    "icnet status [-no_ripup_nets] [-names] [-quiet] : returns the indices of unrouted nets. The -no_ripup_nets "
    "option does not return nets which may not be ripped up and/or routed. The -names returns the net names rather "
    "than net indices.  The -quiet option turns off reporting of shorted nets.",
    "icnet strlen : returns the length in characters of the longest net name.",
    "icnet strlen -basename - returns the length in characters of the longest net name with groupno.",
    "icnet trunk <netname> : returns the trunk pins of a net.\n",
    "icnet type <netname> : returns one of [signal power ground special] based on pins of net.",
    "icnet unconnected <netname> [-native] : returns the number of unconnected pins for a net.  The native switch "
    "uses the algorithm incorporated into either the contour or gridded router.   The default is to use the "
    "tile-based (contour) algorithm.",
    "icnet userouter <netname> [contour|gridded|semigridless] : sets/returns the current router for the net.",
    "icnet vias <netname> [{via list}] : restricts routing for this net to a set of vias.",
    "icnet vias <netname> all_vias - removes any via restrictions for net.",
    "icnet xlimit <netname> [{} | {{layer1 limit1} {layer2 limit2}...}] : adds a limit to the x span of a net.",
    "   For example:",
    "     icnet xlimit 1 : returns the current xlimit for net 1",
    "     icnet xlimit 1 {{poly 10} {metal 100t}} : set the xlimits for net 1 to be 10um for poly and 100 tracks for "
    "metal.",
    "     icnet xlimit 1 {} : remove pathlimits for net 1.",
    "icnet ylimit <netname> [{} | {{layer1 limit1} {layer2 limit2}...}] : adds a limit to the y span of a net.",
    "   For example:",
    "     icnet ylimit 1 : returns the current ylimit for net 1",
    "     icnet ylimit 1 {{poly 10} {metal 100t}} : set the ylimits for net 1 to be 10um for poly and 100 tracks for "
    "metal.",
    "     icnet ylimit 1 {} : remove pathlimits for net 1.",
};

}  // namespace

// Runs one subcommand in steps: help, table lookup, the shared check for a net array, then the
// handler, whose return code is passed back unchanged. kNetNotHandled means the word was not taken
// here, which differs from TCL_ERROR, where it was taken and failed. A handler is thus reached
// only with a subcommand word present and, except for nummega, with netarrayG set.
int ICnet_router_extension(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  // The count is tested first, and a bare command ends here, so objv[1] below is known to exist.
  // Asking for help also returns TCL_ERROR, so a script that calls it sees a failure.
  if (objc <= 1 || ICbase_help(objc, objv)) {
    Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, "icnet", "\nAddition Commands:\n");
    // The line is passed as an argument to "%s" and not as the format, so a percent sign in the
    // help text would need no doubling.
    for (const char *line : kHelp) Ymessage_print3(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s", line);
    return TCL_ERROR;
  }
  // Handlers such as the layer and limit reports append elements to the result, so whatever an
  // earlier step left there has to be cleared first.
  Tcl_ResetResult(interp);
  int index;
  // Flags of 0 let Tcl accept any unambiguous abbreviation: "dir" finds direction, and "v" finds
  // vias. "num" fits numactivenets, nummega and numprimary, so it is not handled, while "mega" is
  // an exact match and wins over megaindex and meganame. A word added to the table can therefore
  // make a short form that used to work ambiguous.
  if (Tcl_GetIndexFromObjStruct(interp, objv[1], kTable, sizeof(Entry), "option", 0, &index) != TCL_OK)
    return kNetNotHandled;
  const Entry &entry = kTable[index];
  // No other word in the table begins with "g", so without this test even "g" or "group" would be
  // taken as groupnames_defined. Such short forms are handed back as not handled.
  if (entry.run == groupnames_defined && strcmp(Tcl_GetString(objv[1]), entry.word) != 0) return kNetNotHandled;
  // Checking here spares the handlers from repeating the test. Only nummega is exempt;
  // groupnames_defined also fails while there is no net array.
  if (entry.run != nummega && !netarrayG) {
    Ymessage_print2(YMSG_ERROR, "icnet", "No netarray information available.\n");
    return TCL_ERROR;
  }
  // The words are passed on unshifted: objv[1] is still the subcommand, and read_words finds the
  // net in objv[2] and an optional list in objv[3]. That is why it accepts a count of 3 or 4.
  return entry.run(interp, objc, objv);
}

// Callers take 0 as failure: read_words stops on it and returns false without printing a message
// of its own.
int net_word(Tcl_Interp *interp, Tcl_Obj *word) { return ICnet_tcl_parse(interp, word, 1); }
