// The flow window: the flow drawn as boxes and arrows through the
// procedures of the window script, the selected object, the status and
// pause buttons, and the wait loop the user leaves with "icmenu continue".
// Without a window the flow manager has a plain Tcl interpreter.
#pragma once
#include <tcl.h>

#include <string>
#include <vector>

// 1 while the wait loop runs.
extern int wait_loopG;

// Opens the window (or, when it cannot open, the plain interpreter).
void init_graphics(int argc, char **argv, int window_id, const std::vector<std::string> *script_args);
Tcl_Interp *create_interpreter();
void flow_window_setup(Tcl_Interp *interp);
int flow_graphics_exit(int code);
void transcript_msg(const char *text, int flags, void *data);

// Draws the flow in the world box (null: the flow's boundary).
void draw_the_data(double *box);
void draw_single_program(const char *name, int decision);
void set_window();
void process_graphics();
void idle_msg();
void busy_msg();
void process_edit(const char *do_file);
void graphics_display_msg(const char *text);
void graphics_set_object(int number);
// The window is open.
int window_open();
