// Writing the rule store back as a RULES section that the RULES reader reads.
#pragma once
#include <cstdio>

// Flag of Ywriterules: pseudo vias are written too.
constexpr int YWRITERULES_PSEUDO = 1;

// Writes the whole store to an open file.  Never stops: missing widths and
// spacings of routing layers get 1.0 with a warning.
void Ywriterules(FILE *file, int flags);
// The direction text of a layer (into buffer, at least 80 bytes), answered.
const char *Ywriterules_layer_dir(const char *name, int id, char *buffer);
// The type word of a layer (into buffer), answered.
const char *Ywriterules_layer_type(int id, char *buffer);
