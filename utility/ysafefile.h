// Files written under a temporary name in their own folder and renamed over
// the real name only when every byte was written, so that a failed write
// never leaves half a file and an earlier file stays whole.
#pragma once
#include <cstdio>
#include <string>

struct YSAFEFILE {
  FILE *fp = nullptr;
  std::string path;  // the real name
  std::string temp;  // the name written to
  int sync_fd = -1;  // the temporary file, synced once the stream is closed
  ~YSAFEFILE();       // an unfinished file is removed
};
// Opens the temporary file; with append the earlier file's text is copied
// into it first.  A path ending in ".gz" is written compressed (gzip
// format, through zlib); appending then copies the earlier file's bytes as
// they are.  Null after an error message of the routine.
FILE *Ysafe_open(YSAFEFILE &file, const char *path, const char *routine, bool append = false);
// Flushes, checks, closes and renames; 0 on success, else 1 after an error
// message, with the temporary file removed.
int Ysafe_close(YSAFEFILE &file, const char *routine);

// The next line of a file, of any length, without its line end; false at
// the end of the file.
bool Yfile_read_line(FILE *in, std::string &line);
