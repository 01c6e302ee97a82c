// Path resolution: absolute forms, home directories, "./" and "../"
// prefixes, the command search path and files in parent directories.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "yfile.h"
#include "ymalloc.h"
#include "ystring.h"

namespace {

// Turns names into paths by working on their text, without resolving symbolic links. Ypath_abs
// completes a name from the current or a home directory, using Ypath_relative for leading dots,
// and falls back to the command search path. Ownership differs: Ypath_abs answers static storage
// that its next call overwrites, while Ypath_relative and Ypath_adjust_file_name answer new
// strings.
std::string current_dir() {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? cwd : ".";
}

// True for whatever exists and is not a directory, devices included; stat follows symbolic links.
bool is_regular(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The home directory named by "~" or "~user", without a trailing slash.
std::string home_of(const char *user) {
  const char *home = Ypath_home(user);
  // Reached only for a null user without a usable password entry, since Ypath_home answers an
  // unknown name unchanged.
  if (!home) home = getenv("HOME");
  std::string h = home ? home : "";
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}

std::string joined(const std::string &dir, const char *rest) {
  if (!*rest) return dir;
  return dir + (!dir.empty() && dir.back() == '/' ? "" : "/") + rest;
}

}  // namespace

const char *Ypath_home(const char *user) {
  static std::string home;
  struct passwd *pw = (!user || user[0] == '/') ? getpwuid(geteuid()) : getpwnam(user);
  if (!pw || !pw->pw_dir) return user;
  // Copied because later password lookups may overwrite the entry.
  home = pw->pw_dir;
  return home.c_str();
}

// Only leading "./" and "../" are resolved: "/a/b/" with ".././c" gives "/a/c", but "x/../y" is
// appended as it stands. Null when the path climbs above the base.
char *Ypath_relative(const char *base, const char *path) {
  if (!base || !path) return nullptr;
  std::string b = base;
  while (b.size() > 1 && b.back() == '/') b.pop_back();
  const char *p = path;
  while (strncmp(p, "./", 2) == 0) p += 2;
  while (strncmp(p, "../", 3) == 0 || strcmp(p, "..") == 0) {
    if (b.empty() || b == "/") return nullptr;  // the base ran out of components
    size_t slash = b.rfind('/');
    if (slash == std::string::npos)
      b.clear();
    else
      b.resize(slash == 0 ? 1 : slash);
    if (b.empty()) return nullptr;
    // A closing ".." has no slash to skip, so only two characters are taken.
    p += p[2] == '/' ? 3 : 2;
    while (strncmp(p, "./", 2) == 0) p += 2;
  }
  if (strcmp(p, ".") == 0) p += 1;
  return Ystrclone(joined(b, p).c_str());
}

char *Ypath_abs(const char *path, int is_file) {
  static std::string answer;
  if (!path) return nullptr;
  std::string abs;
  if (path[0] == '.') {
    std::string cwd = current_dir();
    char *r = Ypath_relative(cwd.c_str(), path);
    abs = r ? r : joined(cwd, path);
    Ymalloc_free(r);
  } else if (path[0] == '/') {
    abs = path;
  } else if (path[0] == '~') {
    const char *rest = path + 1;
    std::string user;
    if (*rest != '/') {
      // The user name ends at a blank, tilde, slash, comma or newline; an empty one means the
      // current user.
      size_t n = strcspn(rest, " ~/,\n");
      user.assign(rest, n);
      rest += n;
    }
    if (*rest == '/') ++rest;
    abs = joined(home_of(user.empty() ? nullptr : user.c_str()), rest);
  } else {
    abs = joined(current_dir(), path);
  }
  if (is_file ? is_regular(abs) : YdirectoryExists(abs.c_str())) return (answer = abs).data();
  // Not there: a program named by its last word may be found on the search
  // path.  Only executables count, so that a missing data file never
  // resolves to an unrelated file that happens to lie in a PATH directory.
  const char *search = getenv("PATH");
  std::string word = path;
  size_t cut = word.find_last_of(" /,\t\n");
  if (cut != std::string::npos) word = word.substr(cut + 1);
  if (search && !word.empty()) {
    std::string dirs = search;
    size_t start = 0;
    // The <= lets the last entry be read; after it, start is one past the size and the loop ends.
    while (start <= dirs.size()) {
      size_t end = dirs.find_first_of(":\t\n", start);
      if (end == std::string::npos) end = dirs.size();
      std::string dir = dirs.substr(start, end - start);
      start = end + 1;
      if (dir.empty()) continue;
      std::string candidate = dir + "/" + word;
      if (is_regular(candidate) && access(candidate.c_str(), X_OK) == 0) return (answer = candidate).data();
    }
  }
  // The absolute form is answered even when nothing was found, so a result does not prove that the
  // file exists.
  return (answer = abs).data();
}

// Without a buffer, a relative path is freed and replaced by a new string, so the caller must go
// on with the answer only. With one, path is left alone and the buffer must hold PATH_MAX bytes.
char *Ypath_full(char *path, char *buffer) {
  if (!path || path[0] == '/') return path;
  std::string full = current_dir() + "/" + path;
  if (buffer) {
    snprintf(buffer, PATH_MAX, "%s", full.c_str());
    return buffer;
  }
  Ymalloc_free(path);
  return Ystrclone(full.c_str());
}

char *Ypath_adjust_file_name(const char *name, int levels) {
  if (!name || !*name) return nullptr;
  if (name[0] == '/' || name[0] == '~') return Ystrclone(name);
  std::string prefix;
  // Tries levels + 1 places: for levels 2, the name itself, then with "../" and with "../../"
  // before it.
  for (int level = 0; level <= levels; ++level, prefix += "../") {
    std::string candidate = prefix + name;
    if (Yfile_Z_exists(candidate.c_str())) return Ystrclone(candidate.c_str());
  }
  return nullptr;
}
