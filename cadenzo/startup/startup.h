// What the flow manager does before its walk: finding and opening flow
// files, classifying the design, the translation flow, the flow record,
// the parameter file's heap switch, the stop programs and the design lock.
#pragma once
#include <cstdio>
#include <set>
#include <string>

// Runs the installation's list of flows.
void show_flows();

// The flow file of that name, searched in the flow directory (when known)
// and the installation; path receives the one that opened.  With fatal set
// a file found nowhere ends the program.
FILE *open_flow_file(const char *name, std::string *path, int fatal);

// The flow file of the design: the general one when given, else the one of
// the design's type.
FILE *find_flow_file(const char *general, std::string *path);

// 0 undetermined, else the design type of "<design>.stat" (refreshed by
// the launcher's syntax program when out of date).
int find_design_type();

// Walks the translation flow when there is one.
void input_translation();

void write_flow_record(const char *design);
void read_par_memory_messages(const char *design);
void keep_last_stop_program(std::set<std::string> &tree);

// The flow directory from the installation's default flow link; ends the
// program when the link cannot be read.
void read_default_flow_link();

// Holds a lock on the design for the life of the process; ends the
// program when another process holds it.
void lock_design(const char *design);
