// Structural VHDL netlists in and out.  The reader parses VHDL as the 1987
// standard defines it and builds from its entities, component
// instantiations and concurrent assignments the same module records the
// Verilog reader leaves, so the one flattener turns either into the flat
// design.  The writer puts the flat design out as one entity with its
// architecture.  The foreign-format commands reach both through their
// worker table.
#pragma once

struct YHASH;

// One file.  supply: an assigned text (such as '1') mapped to the net name
// it stands for, or null; case_insensitive lower-cases every name.  0 when
// the file was parsed, 1 after a syntax error or when it could not be
// opened (reported, the translator goes on).
int vhdl_read(const char *path, YHASH *supply, int case_insensitive, int reserved);
// The line of the read under way, 0 between reads: the builders' line callback.
int vhdl_line();
// 0 after the file was written, 1 when it could not be opened.
int write_vhdl(const char *path);
