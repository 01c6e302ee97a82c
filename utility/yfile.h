// Files with transparent compression, existence tests, backups, locks,
// directory walks, file times, path resolution and read-only file mappings.
#pragma once
#include <cstdio>

// Open flags of Yfile_open and Ymmap_open.  With neither bit a failure is
// silent and the call returns null.
enum {
  YFILE_FATAL = 1,   // report the failure and end the program (Yprogram_exit(1))
  YFILE_REPORT = 2,  // report the failure and return null
};

// Compression kinds of Yfile_compress_kind.
enum {
  YFILE_GZIP = 0,      // ".gz" (any kind other than 1)
  YFILE_COMPRESS = 1,  // ".Z", made by compress
};

// Opening.  A mode beginning with "Z" reads or writes <path>.gz or <path>.Z
// (see Yfile_open in yfile.cpp).  Streams are closed with fclose or
// Yfile_close; closing a compressed stream waits for its compressor and
// reports a failure, so fclose's EOF answer means the data are not sound.
FILE *Yfile_open(const char *path, const char *mode, int flags);
int Yfile_close(FILE *fp);  // 0 when the stream (and its compressor) ended well
int Yfile_compress_kind(int kind);  // -1 only reads the kind
FILE *Ztwopen(const char *file, const char *mode, int fatal);
// A gzip writer over an open descriptor, which the stream then owns; null
// after an error message naming the file.
FILE *Yfile_gzip_writer(int fd, const char *name);
void Yfile_echo(FILE *in, FILE *out);

// Tests.
int YfileExists(const char *path);
int Yfile_lexists(const char *path);
int Yfile_Z_exists(const char *path);
int YdirectoryExists(const char *path);
int Yfile_is_link(const char *path);
long Yfile_size(const char *path);
int Yfile_access(const char *path, int bits);  // bits: 1 read, 2 write, 4 execute
const char *Yfile_msg_path(const char *path);

// Changing files.
char *Yfile_backup(const char *path, char *buffer, int size);
int Yfile_delete(const char *path);
char *Yfile_slink(const char *path);
int Yfile_symlink(const char *target, const char *link);

// Advisory whole-file locks (fcntl, never waiting).
FILE *Yfile_create_lock(const char *path, int read_flag);
int Yfile_test_lock(const char *path);

// Directories, times and limits.
typedef void (*YFILE_DIRFUNC)(const char *directory, const char *entry, void *data);
int Yfile_enumerate_dir(const char *directory, YFILE_DIRFUNC func, void *data);
// which: 1 access, 2 change, else modification; -1 (reported) when it cannot be read.
long Yfiletime(const char *path, int which, int follow);
long Yfiletime_dir(const char *directory);
long Yfile_max_open_files(long *hard, int raise);

// Paths.  Ypath_abs answers in a static buffer; Ypath_relative,
// Ypath_adjust_file_name and Ypath_full without a buffer answer heap strings
// (Ymalloc_free).
char *Ypath_abs(const char *path, int is_file);
const char *Ypath_home(const char *user);
char *Ypath_relative(const char *base, const char *path);
char *Ypath_full(char *path, char *buffer);  // buffer, when given, holds PATH_MAX bytes
char *Ypath_adjust_file_name(const char *name, int levels);

// File mappings.
struct YMMAP {
  char *addr;   // mapped address
  long length;  // bytes mapped
  int fd;       // -1 for read-only mappings
};
struct YMMAP_GETS;  // line iterator over a mapping

YMMAP *Ymmap_open(const char *path, const char *mode, int flags);
void Ymmap_close(YMMAP *map);
char *Ymmap_next_line(char *position, char *buffer, long length, long *line_length);
YMMAP_GETS *Ymmap_gets_init(YMMAP *map);
char *Ymmap_gets(YMMAP_GETS *iterator);
void Ymmap_gets_free(YMMAP_GETS *iterator);
