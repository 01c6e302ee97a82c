// The state of one read of a library, shared by the grammar and its token
// source (inside the GDS area only).
#pragma once
#include "gds.h"

struct gds_reader {
  int binary = 0;
  YLEX *lexer = nullptr;        // text form
  gds_stream_source source;     // stream
  const char *path = nullptr;
  char *name = nullptr;         // copy of the name of the structure being read
  int complete = 0;             // ENDLIB was reduced
};

// Keeps a copy of the structure name for the parser's messages.
void gds_reader_name(gds_reader *reader, const char *name);
