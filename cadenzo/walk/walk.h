// The automatic walk over the loaded flow: from the start object (or just
// before a chosen first program) along the arcs, running each program
// whose outputs are out of date with respect to its inputs and letting
// decision objects choose where to go on.
#pragma once
#include <string>

#include "flow.h"

// One walk; problemsG tells afterwards whether a program failed.
void auto_flow();

// 1 when the object the arc leads to must run, 0 when it is up to date.
// The arc's directory, when it has one, becomes the working directory.
int check_dependencies(const FlowEdge &arc);

// A file name with "${NAME}" replaced by the variable's value and any
// other '$' by the design name.
std::string resolve_name(const std::string &text);

// The arc to follow among the object's successor arcs (direction 1) or
// predecessor arcs: the first not taken yet in this walk, then the user's choice.
FlowEdge *make_decision(int object, int direction);

// "Trouble executing <name>" for the object the arc leads to; sets problemsG.
void report_problem(const FlowEdge &arc);

void autoflow_set_object(int number);

// Runs the current object once, without a dependency test or a change of
// directory: its arc's inputs must exist, its force text runs first.
void exec_single_prog();
