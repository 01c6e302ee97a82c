// The translator's small netlist tools: the comparison of two circuit
// files, the transistor netlist written from per-cell files, and the
// reader of SKILL-style lists into Tcl lists.
#pragma once
#include <tcl.h>

#include <cstdio>

// The command iccompare_netlists: loads both circuit files in turn and
// answers the instance pins connected otherwise, added or deleted.
int compare_netlist(ClientData, Tcl_Interp *interp, int argc, const char **argv);
// Non-zero once a comparison was asked for: it rewrote the design.
int compare_attempted();

// Every instance's transistors from "<directory>/<model>.net", their nodes
// named after the nets of the matching pins.  0 after the file was
// written whole; 1 when it could not be opened or written, or when an
// instance was left out for want of its cell file.
int write_cmos(const char *file, const char *directory);

// The command icread_skil (and icread_skill): the lists of a file as
// elements of the interpreter's result.
int read_skil_objfunc(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

// The lists of an open stream appended to the interpreter's result.
void skil_read_lists(Tcl_Interp *interp, FILE *in);

// The command icdatapath, and every icdatapath<N> that "create" makes (its
// client data the datapath being defined).
int datapath_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv);

// The command icshort over a collection record of its own; "update
// -restore" makes icshort<N> commands over records of theirs.
struct ShortState;
ShortState *short_state_new();
int short_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv);
