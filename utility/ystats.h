// The program's resource statistics: processor times, elapsed time and memory.
#pragma once
#include <cstdio>

struct YDSTRING;

// Appends the statistics as one line (no newline) to the string and answers
// its text; none when the system cannot tell the resource use.
char *_Ystats_print(YDSTRING *string);

// Writes the same line with a newline to the stream (nothing for none).
void Ystats_print(FILE *stream);
