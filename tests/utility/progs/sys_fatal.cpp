// Runs one failing file or process call chosen by its first argument, so
// that the tests can see the report and the exit status of the fatal flag.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "yfile.h"
#include "yprogram.h"
#include "ysystem.h"

int main(int argc, char **argv) {
  Yprogram_init("sys_fatal", "1", "", 0);
  const std::string arg = argc > 2 ? argv[2] : "";
  const std::map<std::string, std::function<void()>> cases = {
      {"open", [&] { Yfile_open(arg.c_str(), "r", YFILE_FATAL); }},
      {"open-write", [&] { Yfile_open(arg.c_str(), "w", YFILE_FATAL); }},
      {"zopen", [&] { Yfile_open(arg.c_str(), "Zr", YFILE_FATAL); }},
      {"bogus", [&] { Yfile_open(arg.c_str(), "Z", 0); }},
      {"zoption", [&] { Yfile_open(arg.c_str(), "Zq", YFILE_FATAL); }},
      {"mmap", [&] { Ymmap_open(arg.c_str(), "r", YFILE_FATAL); }},
      {"lock", [&] { Yfile_create_lock(arg.c_str(), 0); }},
      {"readlock", [&] { Yfile_create_lock(arg.c_str(), 1); }},
      {"execp", [&] { Yexecp(arg.c_str(), YEXEC_FATAL); }},
      {"system", [&] { Ysystem("p", 1, arg.c_str(), nullptr); }},
  };
  auto it = argc > 1 ? cases.find(argv[1]) : cases.end();
  if (it == cases.end()) {
    fprintf(stderr, "usage: sys_fatal case [argument]\n");
    return 2;
  }
  it->second();
  printf("returned\n");
  return 0;
}
