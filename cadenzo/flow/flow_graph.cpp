// The flow graph and the operations that build it from a flow file: the
// objects with their predecessor links as the file names them, the arcs'
// settings kept aside until the whole file is read, then copied onto both
// directions of each arc.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "flow.h"
#include "flow_build.h"
#include "ymessage.h"
#include "ystring.h"

// Builds the flow graph one statement at a time from calls made while a flow file is parsed.
// flow_build_begin must come first, then init, which sizes the graph, then add_object for each
// object, followed by the calls that describe it. buildG remembers the current object and the
// latest edge statement, and later calls fill those in through current_object and current_spec.
// Dependencies become links at once, while edge settings wait in buildG.specs until process_arcs
// copies them to both ends of their arc. An error flag in buildG makes ready() false, which stops
// further building until the next begin.
std::vector<FlowObject> proGraphG;
int numobjectsG;
FlowBox boundaryG;

namespace {

// The settings of one edge or goto statement, kept until the arcs exist.
struct EdgeSpec {
  int from = 0;
  int to = 0;
  std::vector<std::string> args;
  std::string directory;
  int has_pattern = 0;
  std::string pattern;
  int match_type = FLOW_MATCH_GLOB;
  int compress = 1;
  std::string force;
  std::vector<FlowFile> inputs;
  std::vector<FlowFile> outputs;
  std::vector<FlowLine> lines;
};

// Larger than an int can hold, so the first add_box call replaces all four starting limits through
// min and max.
constexpr long long kEmptyBox = 1LL << 43;

struct Build {
  int error = 0;
  std::string file;
  int line = 0;
  int current = 0;            // the object being defined
  std::vector<EdgeSpec> specs;  // in file order
  int file_kind = FLOW_INPUTS;
  int link = 0;
  int args_counted = 0;       // the current argument block's words are kept
};
Build buildG;

bool ready() { return !buildG.error && !proGraphG.empty(); }

// The pointer goes into a vector, so it holds only until the next edge statement is pushed.
// Settings that come before the first edge statement get null and are dropped.
EdgeSpec *current_spec() { return ready() && !buildG.specs.empty() ? &buildG.specs.back() : nullptr; }

// Number 0 is both start and the value init leaves, so calls ahead of the first add_object get
// null.
FlowObject *current_object() {
  return ready() && buildG.current > 0 ? &proGraphG[buildG.current] : nullptr;
}

// Adds the arc to both objects with default settings. Pushing can move either list, so FlowEdge
// pointers into them must be looked up again afterwards.
void link_objects(int from, int to) {
  FlowEdge succ;
  succ.other = to;
  proGraphG[from].succ.push_back(succ);
  FlowEdge pred;
  pred.other = from;
  proGraphG[to].pred.push_back(pred);
}

// A mode word: "exit", "restart" or "goto <object>", compared on their
// first four characters.
void set_mode(const char *text, int *mode, const char *routine) {
  std::string copy = text;
  const char *t = copy.c_str();
  if (*t == '"') ++t;
  if (!Ystrnicmp(t, "exit", 4)) {
    *mode = FLOW_MODE_EXIT;
  } else if (!Ystrnicmp(t, "rest", 4)) {
    *mode = FLOW_MODE_RESTART;
  } else if (!Ystrnicmp(t, "goto", 4)) {
    // For goto 7 the first blank is at 4 and the next word at 5, so strtol reads 7; it stops at a
    // closing quote. Without a second word the mode keeps its earlier value.
    std::string_view rest(t);
    size_t word = rest.find_first_not_of(" \t\n", rest.find_first_of(" \t\n"));
    if (rest.find_first_of(" \t\n") == std::string_view::npos || word == std::string_view::npos) {
      Ymessage_print2(YMSG_ERROR, routine, "Improper goto command:%s\n", text);
      return;
    }
    *mode = static_cast<int>(strtol(t + word, nullptr, 10));
  } else {
    Ymessage_print2(YMSG_ERROR, routine, "Unknown failure mode:%s\n", text);
  }
}

void copy_settings(FlowEdge &arc, const EdgeSpec &given) {
  // A goto statement and an edge statement can describe the same arc, so a match pattern is copied
  // alone and the files, arguments and other settings from the edge statement survive.
  if (given.has_pattern) {
    arc.has_pattern = 1;
    arc.pattern = given.pattern;
    arc.match_type = given.match_type;
    return;
  }
  arc.lines = given.lines;
  arc.inputs = given.inputs;
  arc.outputs = given.outputs;
  arc.args = given.args;
  arc.directory = given.directory;
  arc.compress = given.compress;
  arc.force = given.force;
}

}  // namespace

void flow_build_begin(const char *name) {
  buildG = Build();
  buildG.file = name ? name : "";
}

void flow_build_line(int line) { buildG.line = line; }

void flow_build_abandon() {
  buildG.specs.clear();
  proGraphG.clear();
  numobjectsG = 0;
  flow_typeG = FLOW_TYPE_NONE;
}

void setErrorFlag() { buildG.error = 1; }

int flow_build_failed() { return buildG.error; }

void set_flow_type(const char *word) {
  if (!Ystricmp(word, "mixed")) {
    flow_typeG = FLOW_TYPE_MIXED;
  } else if (!Ystrnicmp(word, "stand", 5)) {
    flow_typeG = FLOW_TYPE_STANDARD;
  } else if (!Ystricmp(word, "macro")) {
    flow_typeG = FLOW_TYPE_MACRO;
  } else {
    Ymessage_print2(YMSG_WARNING, "set_flow_type", "Unknown design type:%s\n", word);
    flow_typeG = FLOW_TYPE_NONE;
  }
}

void init(int n, long most) {
  if (buildG.error) return;
  // Checked before the allocation below, so an absurd count in the file can't claim memory for it.
  if (n < 0 || n > most) {
    Ymessage_print2(YMSG_ERROR, "init", "Number of objects %d does not fit the flow file %s.\n", n,
                    buildG.file.c_str());
    setErrorFlag();
    return;
  }
  numobjectsG = n;
  boundaryG = {kEmptyBox, kEmptyBox, -kEmptyBox, -kEmptyBox};
  // With n = 4 there are seven entries, 0 to 6: start, objects 1 to 4, the exit object at 5 and
  // one more. Making them all now lets an object name a later one as its predecessor.
  proGraphG.assign(static_cast<size_t>(n) + 3, FlowObject());
  for (int i = 0; i < n + 3; i++) proGraphG[i].number = i;
  proGraphG[0].name = "start";
  buildG.current = 0;
  buildG.specs.clear();
}

void add_object(const char *name, int number, int kind) {
  if (!ready()) return;
  // Objects must come numbered 1, 2, 3 without gaps: after object 2 only 3 is accepted, and no
  // number above the declared count.
  if (number != buildG.current + 1 || number > numobjectsG) {
    Ymessage_print2(YMSG_ERROR, "add_object", "Problem with object index.\nObject:%d Number objects:%d\n\n",
                    number, numobjectsG);
    setErrorFlag();
    return;
  }
  buildG.current = number;
  FlowObject &o = proGraphG[number];
  o.name = name;
  o.kind = kind;
  if (kind == FLOW_DECISION) o.on_failure = FLOW_MODE_EXIT;
}

void add_pdependency(int p) {
  if (!current_object()) return;
  if (p < 0 || p > numobjectsG) {
    Ymessage_print2(YMSG_ERROR, "add_pdependency", "Object out of bounds. Object:%d Number objects:%d\n", p,
                    numobjectsG);
    setErrorFlag();
    return;
  }
  link_objects(p, buildG.current);
}

// Rebuilds the path component by component, replacing one that begins with $ by the environment
// variable's value and dropping empty ones. With ROOT set to /opt/x, $ROOT//bin/tool/ becomes
// /opt/x/bin/tool. An unset variable is reported but does not set the error flag.
void add_path(const char *text) {
  FlowObject *o = current_object();
  if (!o || !text) return;
  std::string_view rest(text);
  std::string path = rest.starts_with('/') ? "/" : "";
  bool first = true;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string part(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty()) continue;
    if (part[0] == '$') {
      const char *value = getenv(part.c_str() + 1);
      if (!value)
        Ymessage_print2(YMSG_ERROR, "add_path", "Couldn't get environment variable %s specified in flow file\n",
                        part.c_str() + 1);
      part = value ? value : "";
    }
    if (!first) path += '/';
    path += part;
    first = false;
  }
  o->path = path;
}

void add_box(int x1, int y1, int x2, int y2) {
  FlowObject *o = current_object();
  if (!o) return;
  o->x1 = x1, o->y1 = y1, o->x2 = x2, o->y2 = y2;
  boundaryG.x1 = std::min<long long>(boundaryG.x1, x1);
  boundaryG.y1 = std::min<long long>(boundaryG.y1, y1);
  boundaryG.x2 = std::max<long long>(boundaryG.x2, x2);
  boundaryG.y2 = std::max<long long>(boundaryG.y2, y2);
}

// The arc runs from p into the current object, the reverse of start_decision_edge, where it leaves
// the current object.
void start_edge(int p) {
  if (!current_object()) return;
  if (p < 0 || p > numobjectsG) {
    Ymessage_print(YMSG_ERROR, "start_edge", "Node out of bounds\n");
    setErrorFlag();
    return;
  }
  EdgeSpec given;
  given.from = p;
  given.to = buildG.current;
  buildG.specs.push_back(given);
}

void start_decision_edge(int k) {
  if (!current_object()) return;
  if (k != FLOW_EXIT_TARGET && (k < 0 || k > numobjectsG)) {
    Ymessage_print(YMSG_ERROR, "start_decision_edge", "Node out of bounds\n");
    setErrorFlag();
    return;
  }
  EdgeSpec given;
  given.from = buildG.current;
  given.to = k;
  buildG.specs.push_back(given);
}

void add_directory_change(const char *text) {
  if (EdgeSpec *s = current_spec()) s->directory = text;
}

void add_compress_opt(const char *text) {
  if (EdgeSpec *s = current_spec()) s->compress = strcmp(text, "off") != 0;
}

void force_command(const char *text) {
  if (EdgeSpec *s = current_spec()) s->force = text;
}

void set_file_type(int kind, int link) {
  buildG.file_kind = kind;
  buildG.link = link;
}

void add_fdependency(const char *name) {
  EdgeSpec *s = current_spec();
  if (!s) return;
  FlowFile f;
  f.name = name;
  f.link = buildG.link;
  // The name a.v* is stored as a.v and marked optional; a lone * stays a name, because removing it
  // would leave nothing.
  if (f.name.size() > 1 && f.name.back() == '*') {
    f.name.pop_back();
    f.optional = 1;
  }
  auto &list = buildG.file_kind == FLOW_OUTPUTS ? s->outputs : s->inputs;
  list.insert(list.begin(), f);
}

// Decides whether the words of the coming block are kept. With debugG 1 and graphicsG 0 both debug
// and nographics blocks count, while plain ones need debugG 0 and graphicsG 1.
void set_argtype(int kind) {
  if (kind == FLOW_ARGS_DEBUG)
    buildG.args_counted = debugG;
  else if (kind == FLOW_ARGS_NOGRAPHICS)
    buildG.args_counted = !graphicsG;
  else
    buildG.args_counted = !debugG && graphicsG;
}

void add_args(const char *word) {
  EdgeSpec *s = current_spec();
  if (!s || !buildG.args_counted) return;
  // Words of blocks that do not apply have returned above, so the limit counts kept words: the
  // eleventh rejects the file.
  if (s->args.size() >= FLOW_MAX_ARGS) {
    Ymessage_print2(YMSG_ERROR, "add_args", "More than %d argument words on the arc %d -> %d in %s line %d\n",
                    FLOW_MAX_ARGS, s->from, s->to, buildG.file.c_str(), buildG.line);
    setErrorFlag();
    return;
  }
  s->args.push_back(word);
}

void add_line(int x1, int y1, int x2, int y2) {
  if (EdgeSpec *s = current_spec()) s->lines.push_back({x1, y1, x2, y2});
}

void add_match(const char *pattern, const char *type) {
  EdgeSpec *s = current_spec();
  if (!s) return;
  std::string p = pattern;
  s->has_pattern = 1;
  s->pattern = Ystr_remove_dquotes(p.data());
  s->match_type = FLOW_MATCH_GLOB;
  if (!type) return;
  std::string t = type;
  const char *word = Ystr_remove_dquotes(t.data());
  if (!Ystricmp(word, "exact"))
    s->match_type = FLOW_MATCH_EXACT;
  else if (!Ystricmp(word, "regexp"))
    s->match_type = FLOW_MATCH_REGEXP;
  else if (Ystricmp(word, "glob"))
    Ymessage_print2(YMSG_ERROR, "add_match", "Unknown match type: %s\n", type);
}

void set_failure_mode(const char *text) {
  if (FlowObject *o = current_object()) set_mode(text, &o->on_failure, "set_failure_mode");
}

void set_uptodate_mode(const char *text) {
  if (FlowObject *o = current_object()) set_mode(text, &o->on_uptodate, "set_uptodate_mode");
}

int process_arcs() {
  if (buildG.error || proGraphG.empty()) {
    Ymessage_print(YMSG_ERROR, "process_arcs", "Problem reading flow file.  Aborting...\n\n");
    return 1;
  }
  int exit_object = numobjectsG + 1;
  // Goes backwards, so when two statements set the same fields of one arc, the earlier one in the
  // file is copied last and wins.
  for (auto given = buildG.specs.rbegin(); given != buildG.specs.rend(); ++given) {
    int to = given->to;
    if (to == FLOW_EXIT_TARGET) {
      to = exit_object;
      // Exit links are made here, not by add_pdependency, and one object's several gotos to the
      // exit share a single arc. Linking comes before the lookup because it can move the list succ
      // points into.
      if (!findEdge(given->from, to, 1)) link_objects(given->from, to);
    }
    FlowEdge *succ = findEdge(given->from, to, 1);
    if (!succ) {
      Ymessage_print2(YMSG_ERROR, "process_arcs", "Inconsistently defined edge %d -> %d \n", given->from, to);
      setErrorFlag();
      continue;
    }
    if (given->has_pattern && proGraphG[given->from].kind != FLOW_DECISION) {
      Ymessage_print(YMSG_ERROR, "process_arcs", "Logic problem.  Please report.\n");
      setErrorFlag();
      continue;
    }
    copy_settings(*succ, *given);
    FlowEdge *pred = findEdge(to, given->from, 0);
    if (!pred) {
      Ymessage_print2(YMSG_ERROR, "process_arcs", "Inconsistently defined edge %d -> %d \n", to, given->from);
      setErrorFlag();
      continue;
    }
    copy_settings(*pred, *given);
  }
  buildG.specs.clear();
  if (buildG.error) return 1;
  // Counted last, so links to the exit object are included.
  for (int i = 0; i <= numobjectsG; i++) proGraphG[i].nsucc = static_cast<int>(proGraphG[i].succ.size());
  return 0;
}

FlowEdge *findEdge(int object, int other, int direction) {
  if (object < 0 || object >= static_cast<int>(proGraphG.size())) return nullptr;
  auto &list = direction == 1 ? proGraphG[object].succ : proGraphG[object].pred;
  for (FlowEdge &e : list)
    if (e.other == other) return &e;
  return nullptr;
}

void unmark_edges() {
  // The size test matters after flow_build_abandon: numobjectsG is 0 but the graph has no entry 0.
  for (int i = 0; i <= numobjectsG && i < static_cast<int>(proGraphG.size()); i++) {
    for (FlowEdge &e : proGraphG[i].succ) e.mark = 0;
    for (FlowEdge &e : proGraphG[i].pred) e.mark = 0;
  }
}

const char *flow_type_msg(int type) {
  switch (type) {
    case FLOW_TYPE_MIXED: return "mixed";
    case FLOW_TYPE_STANDARD: return "standard";
    case FLOW_TYPE_MACRO: return "macro";
    default: return "unknown";
  }
}
