// The design type from the statistics file "<design>.stat", which the
// launcher's syntax program rewrites when the library or the circuit is
// newer.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flow.h"
#include "run.h"
#include "startup.h"
#include "walk.h"
#include "yfile.h"
#include "ymessage.h"
#include "yprogram.h"

namespace {

// The statistics are out of date: run syntax through the launcher.
void refresh_statistics() {
  std::string icdir = icdirG ? icdirG : "";
  Ylog_msg("Syntax started...", 1);
  int status = flow_system("syntax", 0, {icdir + "/bin/kelvor", "icdir", icdir, "syntax", cktNameG});
  if (status) {
    Ymessage_print(YMSG_ERROR, "find_design_type", "Trouble executing syntax\n");
    Ymessage_print(YMSG_ERROR, nullptr, "FATAL - must exit.\n\n");
    Yprogram_exit(1);
  }
  Ylog_msg("Syntax completed...", 1);
}

// The fields of a line split at ':', tabs and line ends.
std::vector<std::string> stat_fields(const char *line) {
  std::vector<std::string> fields;
  std::string field;
  for (const char *p = line;; p++) {
    if (*p && !strchr(":\t\n", *p)) {
      field += *p;
      continue;
    }
    if (!field.empty()) fields.push_back(field);
    field.clear();
    if (!*p) break;
  }
  return fields;
}

}  // namespace

int find_design_type() {
  Ymessage_print(YMSG_PLAIN, "find_flow", "Determining design type\n");
  FlowEdge statistics;
  for (const char *name : {"$.lib", "$.ckt"}) statistics.inputs.push_back({name, 0, 0});
  statistics.outputs.push_back({"$.stat", 0, 0});
  if (check_dependencies(statistics)) refresh_statistics();
  std::string path = std::string(cktNameG) + ".stat";
  FILE *f = Yfile_open(path.c_str(), "r", YFILE_FATAL);
  long cells = 0, macros = 0;
  char line[1024];
  while (fgets(line, sizeof line, f)) {
    std::vector<std::string> fields = stat_fields(line);
    if (fields.size() != 2) continue;
    if (fields[0] == "num_stdcells") cells = strtol(fields[1].c_str(), nullptr, 10);
    if (fields[0] == "num_macros") macros = strtol(fields[1].c_str(), nullptr, 10);
  }
  fclose(f);
  if (cells > 0 && macros > 0) return FLOW_TYPE_MIXED;
  if (cells > 0 && macros == 0) return FLOW_TYPE_STANDARD;
  if (cells == 0 && macros > 0) return FLOW_TYPE_MACRO;
  return FLOW_TYPE_NONE;
}
