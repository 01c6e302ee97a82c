// The words of an object's run: the program (its own path, or the launcher
// with the object's name), the switches every program shares, then the
// arc's words with the design name, the environment and the flow directory
// put in.
#include <cstdlib>
#include <string>

#include "pictrel.h"
#include "run.h"
#include "yfile.h"
#include "ymessage.h"
#include "ystring.h"

std::string flow_expand_environment(const std::string &word) {
  std::string out;
  for (size_t i = 0; i < word.size(); i++) {
    char open = i + 1 < word.size() ? word[i + 1] : 0;
    size_t end = std::string::npos;
    if (word[i] == '$' && (open == '(' || open == '{')) end = word.find(open == '(' ? ')' : '}', i + 2);
    if (end == std::string::npos) {
      out += word[i];
      continue;
    }
    std::string name = word.substr(i + 2, end - i - 2);
    if (const char *value = getenv(name.c_str()))
      out += value;
    else
      Ymessage_print2(YMSG_ERROR, "build_command_line",
                      "Couldn't get environment variable %s specified in flow file\n", name.c_str());
    i = end;
  }
  return out;
}

namespace {

std::string argument(const std::string &written, int *handed) {
  // Quotes only held the word together in the flow file.
  std::string word = written;
  std::string bare = Ystr_remove_dquotes(word.data());
  if (bare == "@WINDOWID") {
    if (!graphicsG) return "0";
    *handed = 1;
    return std::to_string(static_cast<unsigned long>(ICsaveState()));
  }
  if (bare == "@FLOWDIR") return flow_dirG;
  if (bare.size() >= 1 && bare[0] == '$' && (bare.size() == 1 || (bare[1] != '(' && bare[1] != '{')))
    return std::string(cktNameG ? cktNameG : "") + flow_expand_environment(bare.substr(1));
  return flow_expand_environment(bare);
}

}  // namespace

std::vector<std::string> build_command_line(const FlowObject &object, const FlowEdge &arc, int *handed) {
  *handed = 0;
  std::vector<std::string> words;
  if (!object.path.empty()) {
    const char *abs = Ypath_abs(object.path.c_str(), 1);
    words.push_back(abs ? abs : object.path);
  } else {
    std::string icdir = icdirG ? icdirG : "";
    words = {icdir + "/bin/kelvor", "icdir", icdir, object.name};
  }
  if (Ymessage_get_mode() & YMSGMODE_VERBOSE) words.push_back("-v");
  if (compressG && arc.compress) words.push_back("-C");
  if (randomSeedG) {
    words.push_back("-S");
    words.push_back(std::to_string(randomSeedG));
  }
  for (const std::string &w : arc.args) words.push_back(argument(w, handed));
  return words;
}
