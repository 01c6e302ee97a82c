// The Tcl command log: a replayable record of the commands a program ran.
//
// Command texts are written as they come; every other text that reaches the
// log is written as Tcl comment lines ("# " before each line).  While the log
// is open it receives every message of the message channel as one of its
// output hooks, so a typed line echoed right after Ytcllog_command is logged
// as the command.
#pragma once
#include <cstdio>

// Opens (truncates) the log and returns its stream, null when it cannot be
// opened (reported).  An open log is closed first.
FILE *Ytcllog_init(const char *path, int unused1, int unused2);
// The next text that reaches the log is a command; command mode lasts until a
// text that ends a line has been written.
void Ytcllog_command();
// The log's message function (also its message hook): writes the text to the log.
void Ytcllog_message_func(const char *text, int flags, void *client_data);
void Ytcllog_exit();  // closes the log; nothing happens when none is open
