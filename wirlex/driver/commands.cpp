// The router's command set: its own commands and the object commands of the
// database command library under the router's names.
#include "driver.h"
#include "legalise.h"
#include "quaddle.h"

// Channel compaction's reroute of the unconnected nets (compact_channel.cpp).
int icroute_unconnected_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]);

// Binds the router's command words to their handlers in one Tcl interpreter. Two tables are
// walked, one for handlers that take string arguments and one for those that take Tcl objects, and
// three of the object commands are then given router extensions. Several words share a handler, so
// a change to one handler changes each of its aliases.
void register_router_commands(Tcl_Interp *interp) {
  // The handlers in this table receive their words as C strings. An alias is simply a second row
  // with the same handler: icboundary and iccompute_boundary run the same function, as do
  // icpathfinder and icmaze_prerouter.
  static const struct {
    const char *name;
    Tcl_CmdProc *handler;
  } kCommands[] = {
      {"icrouter", icrouter_func},
      {"icadd_keepin", icadd_keepin_func},
      {"icadd_keepout", icadd_keepout_func},
      {"icboundary", iccompute_boundary_func},
      {"iccompute_boundary", iccompute_boundary_func},
      {"icplace_pads", icplace_pads_func},
      {"icplacepads", icplace_pads_func},
      {"icvirtual_channel", virtual_func},
      {"icgraph_route", icgraph_route_func},
      {"icgraph_router", icgraph_route_func},
      {"icswroute", icswroute_func},
      {"icmaze_prerouter", icmaze_prerouter_func},
      {"icpathfinder", icmaze_prerouter_func},
      {"icfast_router", icfast_router_func},
      {"icbeautify", icbeautify_func},
      {"ictraditional_channel", ictraditional_channel_func},
      {"icoutput", icoutput_func},
      {"icparallel", icparallel_func},
      {"icverify", verify_func},
      {"icreport_errors", icreport_errors_func},
      {"icrestore", icrestore_func},
      {"icdelete_net", icdelete_net_func},
      {"icdelete_routing", icdelete_routing_func},
      {"icdatabase", icdatabase_func},
      {"icreserve_layer", icreserve_layer_func},
      {"icnetlist", icnetlist_func},
      {"icpreroute_lib", icpreroute_lib_func},
      {"icroute_undersize_pins", icroute_undersize_pins_func},
      {"icroute_undersized_pins", icroute_undersize_pins_func},
      {"icfix_undersize_pins", icfix_undersize_pins_func},
      {"icfix_undersized_pins", icfix_undersize_pins_func},
      {"icvirtual_pin_assign", icvirtual_pin_assign_func},
      {"iccompact_channel", iccompact_channel_func},
      {"icroute_unconnected", icroute_unconnected_func},
      {"icgraphics", icgraphics_func},
      {"icwait", icwait_func},
      {"iccontinue", iccontinue_func},
      {"icautosave", icautosave_func},
      {"icdesign_name", icdesign_name_func},
      {"icnotchfill", icnotchfill_func},
      {"icedit", icedit_func},
      {"icdangling", dangling_func},
      {"iccore_processing", iccore_processing_func},
      {"icaggressive_wire_extension", icaggressive_wire_extension_func},
      {"exit", icexit_func},
      {"icexit", icexit_func},
      {"icpin", pin_func},
      {"icvirtual_port", vport_func},
      {"iccost", iccost_func},
      {"iclayers", iclayers_func},
      {"iclayer", iclayers_func},
      {"iccritical", iccritical_func},
      {"icglobal", icglobal_func},
      {"icreroute", icreroute_func},
      {"icroutenet", icreroute_func},
      {"icmax_ripup_level", icmax_ripup_level_func},
      {"icrouteable", icrouteable_func},
      {"help", ichelp_func},
      {"ichelp", ichelp_func},
  };
  // Creating a command under an existing name replaces it, so "exit" now runs icexit_func instead
  // of Tcl's own exit. No client data or delete procedure is registered, so handlers get a null
  // ClientData and must find their state elsewhere.
  for (const auto &c : kCommands) Tcl_CreateCommand(interp, c.name, c.handler, nullptr, nullptr);
  FHunlap_create_command(interp);
  static const struct {
    const char *name;
    // A handler belongs in this table or the one above according to its argument type; the two
    // function types are not interchangeable.
    Tcl_ObjCmdProc *handler;
  } kObjects[] = {
      {"icinstance", ICinstance_objfunc}, {"icmodel", ICmodel_objfunc},   {"icnet", ICnet_objfunc},
      {"icpad", ICpad_objfunc},           {"icpadgroup", ICpadgroup_objfunc}, {"icrow", ICrow_objfunc},
      {"icvia", ICvia_objfunc},           {"icvias", ICvia_objfunc},       {"ictools_version", ICversion_objfunc},
      {"icantenna", antenna_objfunc},    {"icgrid", icgrid_objfunc},
      {"icstrap", icstrap_func},
      {"icinteractive", icinteractive_objfunc},
      {"icredraw", icredraw_func},
      {"icregion", icregion_objfunc},
      {"icgeometry", geometry_objfunc},
  };
  for (const auto &c : kObjects) Tcl_CreateObjCommand(interp, c.name, c.handler, nullptr, nullptr);
  // An extension is attached by handler and not by command word. The icvia and icvias commands
  // both use ICvia_objfunc, so one registration is made for the pair.
  ICregister_extensionObj(interp, ICnet_objfunc, ICnet_router_extension);
  ICregister_extensionObj(interp, ICrow_objfunc, ICrow_router_extension);
  ICregister_extensionObj(interp, ICvia_objfunc, ICvia_router_extension);
}
