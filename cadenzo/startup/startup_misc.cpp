// The parameter file's heap switch, the stop programs and the design lock.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "flow.h"
#include "startup.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"

void read_par_memory_messages(const char *design) {
  std::ifstream in(std::string(design) + ".par");
  std::string line;
  bool in_rules = false;
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    std::string_view text = std::string_view(line).substr(start);
    if (text.starts_with('#')) continue;
    if (text.starts_with("ENDRULES")) {
      in_rules = false;
      continue;
    }
    if (text.starts_with("RULES")) in_rules = true;
    if (in_rules || !text.starts_with('*')) continue;
    std::string rest(text.substr(1));
    if (size_t colon = rest.find(':'); colon != std::string::npos) rest[colon] = ' ';
    std::vector<std::string> words;
    for (size_t at = 0; (at = rest.find_first_not_of(" \t\r\n", at)) != std::string::npos;) {
      size_t end = rest.find_first_of(" \t\r\n", at);
      words.push_back(rest.substr(at, end - at));
      at = end;
    }
    if (words.size() >= 2 && words[0] == "memory_messages") Ymalloc_quiet(words[1] == "off");
  }
}

void keep_last_stop_program(std::set<std::string> &tree) {
  if (tree.size() < 2) return;
  for (int i = numobjectsG; i >= 1; i--)
    if (tree.count(proGraphG[i].name)) {
      tree = {proGraphG[i].name};
      return;
    }
}

void lock_design(const char *design) {
  // In the design directory, never through a link, readable by its owner
  // only; a '/' of the design name does not lead elsewhere.
  std::string name = design;
  for (char &c : name)
    if (c == '/') c = '_';
  char buffer[YLOG_DIR_BUFSIZE];
  const char *dir = Ylog_adjust_full_path(buffer);
  std::string path = std::string(dir ? dir : Ygetwd()) + "/nuri." + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    Ymessage_syserr(0, "cadenzo", "could not open the lock file %s", path.c_str());
    Yprogram_exit(1);
  }
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &fl) != 0) {
    Ymessage_print2(YMSG_ERROR, "cadenzo", "The design %s is locked by another process (%s).\n", design,
                    path.c_str());
    Yprogram_exit(1);
  }
  // The descriptor stays open: the lock lasts as long as the process.
}
