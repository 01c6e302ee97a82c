// Shared pieces of the fuzz targets: the process set-up every target does
// once (block pools on, messages swallowed, program exits turned into an
// exception the target catches) and the input handed to a reader as a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Thrown by the exit function in place of ending the process: a reader that
// ends the program on a bad input has answered that input.
struct Exit {
  int code;
};

// Once per process; later calls do nothing.
void start();

// A file holding the input, rewritten for every input, with the suffix
// appended to its name (the readers look at some suffixes).
const std::string &input_file(const uint8_t *data, size_t size, const char *suffix = "");

// A new file in /tmp holding the text (a target's fixed fixture or an empty
// file it rewrites); the caller unlinks it.
std::string temp_file(const char *text, size_t size);

// The input as a terminated text.
std::string input_text(const uint8_t *data, size_t size);

// Around a read: what it allocates is recorded, so that when it ends in an
// Exit, what it leaves behind (the program would have ended) is not reported
// as leaked and the descriptors it opened are closed.
void begin_read();
void end_read(bool exited);

// Runs the read; an Exit ends it.  True when it did: what the read left
// half done is then the target's to put right (the program would have ended).
template <class Read>
bool guarded(Read read) {
  begin_read();
  bool exited = false;
  try {
    read();
  } catch (const Exit &) {
    exited = true;
  }
  end_read(exited);
  return exited;
}

}  // namespace fuzz
