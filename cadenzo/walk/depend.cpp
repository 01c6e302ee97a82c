// The dependency test: an object must run when an output is missing or
// older than the newest input, when its arc forces it or when it is one of
// the programs that always run.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "walk.h"
#include "yfile.h"
#include "ymessage.h"
#include "ysystem.h"

std::string resolve_name(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '$') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '{') {
      size_t end = text.find('}', i + 2);
      std::string name = text.substr(i + 2, end == std::string::npos ? std::string::npos : end - i - 2);
      if (const char *value = getenv(name.c_str()))
        out += value;
      else
        Ymessage_print2(YMSG_ERROR, "resolve_name", "Couldn't get environment variable %s specified in flow file\n",
                        name.c_str());
      i = end == std::string::npos ? text.size() : end;
    } else {
      out += cktNameG ? cktNameG : "";
    }
  }
  return out;
}

namespace {

// The file's modification time (its own for a link file), or nothing when
// it does not exist; a time of -1 (unreadable) counts an error.
bool file_time(const FlowFile &f, long *time) {
  std::string path = resolve_name(f.name);
  if (!(f.link ? Yfile_lexists(path.c_str()) : YfileExists(path.c_str()))) return false;
  *time = Yfiletime(path.c_str(), 3, f.link ? 0 : 1);
  if (*time == -1) Ymessage_error_count();
  return true;
}

}  // namespace

int check_dependencies(const FlowEdge &arc) {
  if (!arc.directory.empty() && Ychdir(arc.directory.c_str()) != 0)
    Ymessage_print2(YMSG_ERROR, nullptr, "Unable to change directory to %s\n", arc.directory.c_str());
  if (arc.force == "true") return 1;
  long newest = INT_MIN;
  for (const FlowFile &f : arc.inputs) {
    long t;
    if (file_time(f, &t) && t > newest) newest = t;
  }
  long oldest = INT_MAX;
  bool missing = arc.outputs.empty();
  for (const FlowFile &f : arc.outputs) {
    long t;
    if (file_time(f, &t))
      oldest = std::min(oldest, t);
    else if (!f.optional)
      missing = true;
  }
  if (oldest < newest || missing) return 1;
  if (arc.other <= 0 || arc.other > numobjectsG || arc.other >= static_cast<int>(proGraphG.size())) return 0;
  return mandatory_pgmsG.count(proGraphG[arc.other].name) ? 1 : 0;
}
