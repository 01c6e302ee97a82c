// The routing written as GDS2 or CIF: icwrite_routing_gds and
// icwrite_routing_cif share their handler; the row of the command is its
// client data.
#include "foreign_command.h"
#include "yfile.h"
#include "yrouting.h"

namespace {

using namespace foreign;

// One row per output format. The address of a row is handed to Tcl as client data, so the rows
// must have static lifetime.
struct RoutingWriter {
  const char *name;
  const char *extension;
  bool vertical;  // -vert is an option of the GDS writer only
};
const RoutingWriter kWriters[] = {{"icwrite_routing_gds", "gds", true}, {"icwrite_routing_cif", "cif", false}};

// Net slots are numbered from 1 up to and including num_nets. An area without a net array is
// passed over, and the first filled slot ends the search.
bool routing_present() {
  for (RoutingArea *a = YroutingG; a; a = a->next)
    for (int n = 1; a->nets && n <= a->num_nets; n++)
      if (a->nets[n]) return true;
  return false;
}

}  // namespace

namespace foreign {

// Matches the whole name and returns null when there is no such row. The names must agree with
// those in the package table, which is where they are looked up.
const void *routing_writer(const char *name) {
  for (const RoutingWriter &w : kWriters)
    if (!strcmp(w.name, name)) return &w;
  return nullptr;
}

int write_routing_cmd(ClientData data, Tcl_Interp *, int argc, Argv argv) {
  const auto &w = *static_cast<const RoutingWriter *>(data);
  if (string_help(argc, argv)) {
    std::string syntax = std::string(w.name) + " [<filename>|-help]\n";
    const char *const lines[] = {"Wrong # of args!\n", syntax.c_str()};
    return usage(w.name, lines, w.extension);
  }
  // Options only add bits: "-adjust_off -first" gives 0x002 | 0x004 = 0x006.
  int flags = 0;
  const char *file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (a[0] != '-') file = a;
    else if (prefix(a, "-adjust_off", 11)) flags |= 0x002;
    else if (prefix(a, "-global", 7)) flags |= 0x008;
    else if (w.vertical && prefix(a, "-vert", 5)) flags |= 0x400;
    else if (prefix(a, "-first", 6)) flags |= 0x004;
    else Ymessage_print2(YMSG_ERROR, w.name, "Unknown option:%s\n", a);
  }
  std::string name;
  if (!settle_file(w.name, file, w.extension, name)) return TCL_ERROR;
  bool gds = w.vertical;
  if (gds ? !built(w.name, "GDS2 routing writer (routing_write_gds)", foreign_workersG.routing_write_gds)
          : !built(w.name, "CIF routing writer (routing_write_cif)", foreign_workersG.routing_write_cif))
    return TCL_ERROR;
  // Tested before the file is opened, so an existing file is not emptied when there is nothing to
  // write. It is a warning, and a script goes on.
  if (!routing_present()) {
    Ymessage_print2(YMSG_WARNING, w.name, "No routing information present.\n");
    return TCL_OK;
  }
  if (gds) {
    // A path that cannot be opened fails the command; the session goes on.
    FILE *fp = Yfile_open(name.c_str(), "w", YFILE_REPORT);
    if (!fp) return TCL_ERROR;
    foreign_workersG.routing_write_gds(fp, flags);
    // Output is buffered, so a full disk may show only at the close. That is why the success line
    // waits for its result.
    if (Yfile_close(fp)) return failf(w.name, "Could not write %s completely.\n", name.c_str());
  } else if (foreign_workersG.routing_write_cif(name.c_str(), flags)) {
    return failf(w.name, "Could not write %s.\n", name.c_str());
  }
  report_written(w.name, name);
  return TCL_OK;
}

}  // namespace foreign
