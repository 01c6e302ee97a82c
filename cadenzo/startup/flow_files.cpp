// Finding the flow files (the flow directory, then the installation), the
// list of flows, the translation flow and the flow record of the design.
#include <cstring>
#include <string>

#include "flow.h"
#include "run.h"
#include "startup.h"
#include "walk.h"
#include "yfile.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"

namespace {

// A std::string must not be built from a null pointer, so an unset installation directory becomes
// an empty string.
std::string icdir() { return icdirG ? icdirG : ""; }

}  // namespace

void show_flows() { flow_system("show_flows", 1, {icdir() + "/bin/show_flows"}); }

// With the directory "x" the file "a.flow" is sought as "x/a.flow", then as "flows/x/a.flow" under
// the installation. Without a directory it is plain "a.flow", then "flows/flow/a.flow" there. The
// first that opens wins, and path is written only then.
FILE *open_flow_file(const char *name, std::string *path, int fatal) {
  std::string first, second;
  if (!flow_dirG.empty()) {
    first = flow_dirG + "/" + name;
    second = icdir() + "/flows/" + flow_dirG + "/" + name;
  } else {
    first = name;
    second = icdir() + "/flows/flow/" + name;
  }
  if (FILE *f = Yfile_open(first.c_str(), "r", 0)) {
    *path = first;
    return f;
  }
  // With no directory known, the last attempt carries the fatal flag itself. With one, both
  // attempts are made without it, so that the message below can name both places.
  if (flow_dirG.empty()) {
    FILE *f = Yfile_open(second.c_str(), "r", fatal ? YFILE_FATAL : 0);
    if (f) *path = second;
    return f;
  }
  if (FILE *f = Yfile_open(second.c_str(), "r", 0)) {
    *path = second;
    return f;
  }
  if (!fatal) return nullptr;
  Ymessage_print(YMSG_ERROR, "find_flow_file", "Could not open either\n");
  Ymessage_print2(YMSG_ERROR, nullptr, "\n\t%s\n", first.c_str());
  Ymessage_print(YMSG_ERROR, nullptr, "  or\n");
  Ymessage_print2(YMSG_ERROR, nullptr, "\t%s\n", second.c_str());
  show_flows();
  Yprogram_exit(1);
}

FILE *find_flow_file(const char *general, std::string *path) {
  // A general file skips the classification, and with it a possible run of the syntax program.
  if (general) return open_flow_file(general, path, 1);
  int type = find_design_type();
  if (type == FLOW_TYPE_NONE) {
    Ymessage_print(YMSG_ERROR, "find_flow_file", "FATAL - Couldn't determine design type\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "Please verify the correctness of %s.stat.\n", cktNameG);
    Ymessage_print(YMSG_ERROR, nullptr, "If this file is empty, please delete it.\n");
    Yprogram_exit(1);
  }
  std::string name = std::string(flow_type_msg(type)) + ".flow";
  return open_flow_file(name.c_str(), path, 1);
}

// A directory that is already known is kept. Otherwise the target of the link becomes flow_dirG,
// which changes where open_flow_file looks from then on.
void read_default_flow_link() {
  if (!flow_dirG.empty()) return;
  std::string link = icdir() + "/flows/flow";
  if (const char *target = Yfile_slink(link.c_str())) {
    flow_dirG = target;
    return;
  }
  Ymessage_print2(YMSG_ERROR, "cadenzo", "Could not read the symbolic link:\n%s\n", link.c_str());
  Ymessage_print2(YMSG_ERROR, nullptr, "If this is not a link, delete the directory:\n%s\n", link.c_str());
  Ymessage_print(YMSG_ERROR, nullptr, "and use 'change_flow' to restore the link.\n");
  Yprogram_exit(1);
}

void input_translation() {
  std::string path;
  // Opened before the default link is read: while flow_dirG is empty, the plain name in the
  // working directory is tried first. A missing translation flow is no error.
  FILE *f = open_flow_file("trans.flow", &path, 0);
  if (!f) return;
  // A flow file of the working directory runs whatever it names: say so.
  if (path.find('/') == std::string::npos)
    Ymessage_print2(YMSG_WARNING, "input_translation", "Running the translation flow %s of the working directory.\n",
                    path.c_str());
  readobjects(f, "trans.flow");
  read_default_flow_link();
  // auto_flow loops only while autoflowG is set. It also clears problemsG at its start, so the
  // test after it speaks of this walk alone.
  autoflowG = 1;
  auto_flow();
  if (problemsG) Yprogram_exit(1);
}

void write_flow_record(const char *design) {
  // No record is written without a loaded flow, or for one whose path contains "/subflows/", so a
  // subflow leaves an existing record of the design as it was.
  if (flow_filenameG.empty() || flow_filenameG.find("/subflows/") != std::string::npos) return;
  char buffer[YLOG_DIR_BUFSIZE];
  const char *dir = Ylog_adjust_full_path(buffer);
  // The record goes beside the design log when that directory is known, else into the working
  // directory. Its single line holds the flow directory, or "unknown", and the flow file.
  std::string path = std::string(dir ? dir : Ygetwd()) + "/" + design + ".flw";
  FILE *f = Yfile_open(path.c_str(), "w", YFILE_REPORT);
  if (!f) return;
  fprintf(f, "%s %s\n", flow_dirG.empty() ? "unknown" : flow_dirG.c_str(), flow_filenameG.c_str());
  fclose(f);
}
