// Running the programs of a flow: the argument vector built for an object
// reached through an arc, the run of a program object (judged by its exit
// status) and of a decision object (its output chooses the next object).
// Every run is recorded in the design log.  No text of the flow file or of
// the design name ever reaches a shell: each word is one argument.
#pragma once
#include <string>
#include <vector>

#include "flow.h"

// The words of the run of the object the successor arc leads to; handed is
// set when the window was handed to the program ("@WINDOWID").
std::vector<std::string> build_command_line(const FlowObject &object, const FlowEdge &arc, int *handed);

// A command-line word with its environment references "$(NAME)" and
// "${NAME}" replaced by the variables' values (an unset one is reported and
// gives nothing); any other '$' stays as it is.
std::string flow_expand_environment(const std::string &word);

// The exit status of the program of the object the arc leads to, or the
// number of the signal that ended it.
int executePgm(const FlowEdge &arc);

// The successor arc the decision object the arc leads to chose by its
// program's output, or null; unmatched is 0 when a pattern matched.
FlowEdge *executeDecision(const FlowEdge &arc, int *unmatched);

// Runs a program of the installation and waits for it: its exit status, or
// minus the number of the signal that ended it (reported).  With fatal set
// such an end ends the flow manager.
int flow_system(const char *label, int fatal, const std::vector<std::string> &words);

// "@ flow: <dir> flowfile: <file>" into the design log, when a flow is loaded.
void log_flow_line();
