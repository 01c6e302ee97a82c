// The flow graph and its file: program and decision objects joined by
// arcs that carry the files, arguments and options of the next object's
// run.  readobjects replaces the graph with the one a flow file describes.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "settings.h"

// Object kinds.
enum { FLOW_PROGRAM = 0, FLOW_DECISION = 1 };

// Modes of a decision object when its program fails to decide or when it
// is up to date: these two, 0 (end the walk) or an object number to go to.
enum { FLOW_MODE_EXIT = -2, FLOW_MODE_RESTART = -1 };

// Match types of a decision arc (the decision library's own codes).
enum { FLOW_MATCH_GLOB = 1, FLOW_MATCH_EXACT = 2, FLOW_MATCH_REGEXP = 3 };

// An arc holds at most this many argument words.
constexpr int FLOW_MAX_ARGS = 10;

// The number a goto to the exit object is parsed with.
constexpr int FLOW_EXIT_TARGET = -999999;

struct FlowFile {
  std::string name;  // may hold "$" references, expanded when used
  int link = 0;      // its own time counts, not its target's
  int optional = 0;  // written with a trailing '*': a missing one is no reason to run
};

struct FlowLine {
  int x1, y1, x2, y2;
};

// One direction of an arc: the arc P -> M is a successor arc of P and a
// predecessor arc of M with the same settings.
struct FlowEdge {
  int other = 0;                   // the object at the far end
  std::vector<std::string> args;   // argument words
  std::string directory;           // cd: changed to before the test and the run (empty: none)
  std::string force;               // force text (empty: none)
  int mark = 0;                    // taken already by this walk
  int compress = 1;
  int has_pattern = 0;             // decision arcs: the match pattern and its type
  std::string pattern;
  int match_type = FLOW_MATCH_GLOB;
  std::vector<FlowFile> inputs;    // newest entry first
  std::vector<FlowFile> outputs;   // newest entry first
  std::vector<FlowLine> lines;     // in file order
};

struct FlowObject {
  std::string name;    // "start" for object 0, empty for the exit object
  std::string path;    // the program's path (empty: run through the launcher)
  int kind = FLOW_PROGRAM;
  int on_failure = 0;
  int on_uptodate = 0;
  int number = 0;
  int nsucc = 0;
  int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  std::vector<FlowEdge> succ;  // in the file order of the objects naming this one
  std::vector<FlowEdge> pred;  // in the order written
};

struct FlowBox {
  long long x1, y1, x2, y2;
};

// The graph: objects 0 (start) to numobjectsG + 2; numobjectsG + 1 is the
// exit object.
extern std::vector<FlowObject> proGraphG;
extern int numobjectsG;
extern FlowBox boundaryG;

// 0 when the file was read and its arcs resolved, 1 on a syntax error, 2
// when it parsed but its objects or arcs are wrong (all reported).  The
// stream is closed; the name is used in messages.
int readobjects(FILE *stream, const char *name);

// The successor arc (direction 1) or predecessor arc (other directions) of
// the object whose far end is other, or null.
FlowEdge *findEdge(int object, int other, int direction);
void unmark_edges();

// The flow type word of a design type: "mixed", "standard", "macro" or "unknown".
const char *flow_type_msg(int type);
