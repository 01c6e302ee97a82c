// The operations the flow-file grammar builds the graph with (this
// folder's own business).  After the first error every operation but the
// ones that report does nothing, and the file is rejected at its end.
#pragma once

// Kinds of file lists and argument blocks.
enum { FLOW_INPUTS = 0, FLOW_OUTPUTS = 1 };
enum { FLOW_ARGS_PLAIN = 0, FLOW_ARGS_DEBUG = 1, FLOW_ARGS_NOGRAPHICS = 2 };

// Starts the build of one file (name and line for messages) and clears the
// error flag.
void flow_build_begin(const char *name);
void flow_build_line(int line);
// Drops the half-built graph after a failed read.
void flow_build_abandon();

void setErrorFlag();
int flow_build_failed();
void set_flow_type(const char *word);
// most: the largest count the rest of the file can make sense of.
void init(int n, long most);
void add_object(const char *name, int number, int kind);
void add_pdependency(int p);
void add_path(const char *text);
void add_box(int x1, int y1, int x2, int y2);
void start_edge(int p);
void start_decision_edge(int k);
void add_directory_change(const char *text);
void add_compress_opt(const char *text);
void force_command(const char *text);
void set_file_type(int kind, int link);
void add_fdependency(const char *name);
void set_argtype(int kind);
void add_args(const char *word);
void add_line(int x1, int y1, int x2, int y2);
void add_match(const char *pattern, const char *type);
void set_failure_mode(const char *text);
void set_uptodate_mode(const char *text);
// 0 when every arc written was found in the graph; 1 after an error.
int process_arcs();
