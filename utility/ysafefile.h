// Files written under a temporary name in their own folder and renamed over
// the real name only when every byte was written, so that a failed write
// never leaves half a file and an earlier file stays whole.  A set of files
// is finished file by file and committed only when all of them were written.
#pragma once
#include <cstdio>
#include <string>

struct YSAFEFILE {
  FILE *fp = nullptr;
  std::string path;  // the real name
  std::string temp;  // the name written to
  int lock = -1;     // a second descriptor of the temporary: holds its lock until it is
                     // renamed or removed, and syncs it after the stream's close
  ~YSAFEFILE();       // an unfinished file is removed
};
// Opens the temporary file; with append the earlier file's text is copied
// into it first.  A path ending in ".gz" is written compressed (gzip
// format, through zlib); appending then copies the earlier file's bytes as
// they are.  Temporaries of the same name that no writer holds any more
// (left by a killed process) are removed first.  Null after an error message
// of the routine.
FILE *Ysafe_open(YSAFEFILE &file, const char *path, const char *routine, bool append = false);
// Flushes, checks and closes the temporary file, leaving it for the commit;
// 0 on success, else 1 after an error message, with the temporary removed.
int Ysafe_finish(YSAFEFILE &file, const char *routine);
// Renames a finished temporary file over the real name; 0, or 1 after an
// error message.
int Ysafe_commit(YSAFEFILE &file, const char *routine);
// Ysafe_finish, then Ysafe_commit.
int Ysafe_close(YSAFEFILE &file, const char *routine);

// The next line of a file, of any length, without its line end; false at
// the end of the file.
bool Yfile_read_line(FILE *in, std::string &line);
