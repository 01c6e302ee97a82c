// The cluster file: a first line that is ignored, then per cluster a header
// "FHCLUSTER <name> <count>" and count member lines whose first word names
// a member.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ycluster.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ystring.h"

namespace {

constexpr int kLineSize = 8192;
const char *const kBlanks = " \t\n";

int by_cluster_name(const void *a, const void *b) {
  return strcmp(static_cast<const YCLUSTER *>(a)->name, static_cast<const YCLUSTER *>(b)->name);
}

int by_member_name(const void *a, const void *b) {
  return strcmp(static_cast<const YCLUSTER_MEMBER *>(a)->member, static_cast<const YCLUSTER_MEMBER *>(b)->member);
}

char *copy(const char *text) {
  size_t n = strlen(text) + 1;
  char *c = static_cast<char *>(Ymalloc_malloc(static_cast<long>(n)));
  memcpy(c, text, n);
  return c;
}

std::vector<char *> words_of(char *line) {
  std::vector<char *> words;
  char *save = nullptr;
  for (char *w = strtok_r(line, kBlanks, &save); w; w = strtok_r(nullptr, kBlanks, &save)) words.push_back(w);
  return words;
}

// A file this reader cannot follow was written by another release.
[[noreturn]] void give_up() {
  Ymessage_print2(YMSG_ERROR, nullptr, "Please delete hierarchy directory and upgrade");
  Ymessage_print2(YMSG_ERROR, nullptr, " your version of Fernhollow.\n");
  Yprogram_exit(1);
}

// A decimal count that is the whole word.
bool count_of(const char *word, int *count) {
  char *end = nullptr;
  long n = strtol(word, &end, 10);
  if (!*word || *end || n < 0 || n > 0x7fffffff) return false;
  *count = static_cast<int>(n);
  return true;
}

}  // namespace

YRBTREE *Ycluster_read(FILE *fp, int by_cluster) {
  const char *routine = "Ycluster_read";
  std::vector<char> line(kLineSize);
  if (!fp || !fgets(line.data(), kLineSize, fp)) {
    Ymessage_print2(YMSG_ERROR, routine, "input file is empty.\n");
    return nullptr;
  }
  YRBTREE *tree = Yrbtree_init(by_cluster ? by_cluster_name : by_member_name);
  int number = 1;
  while (fgets(line.data(), kLineSize, fp)) {
    number++;
    std::vector<char *> header = words_of(line.data());
    int count = 0;
    if (header.size() != 3 || strcmp(header[0], "FHCLUSTER") || !count_of(header[2], &count)) {
      Ymessage_print2(YMSG_ERROR, routine, "Incorrect syntax on line:%d.\n", number);
      give_up();
    }
    char *name = copy(header[1]);
    // The count is the file's word: members are collected as their lines
    // are read, so that a damaged count cannot size an allocation.
    std::vector<char *> members;
    for (int i = 0; i < count; i++) {
      if (!fgets(line.data(), kLineSize, fp)) {
        Ymessage_print2(YMSG_ERROR, routine, "Cluster file is corrupt.\n");
        give_up();
      }
      number++;
      std::vector<char *> words = words_of(line.data());
      if (by_cluster) {
        members.push_back(words.empty() ? nullptr : copy(words[0]));
      } else if (!words.empty()) {
        YCLUSTER_MEMBER *member = YCALLOC(1, YCLUSTER_MEMBER);
        member->member = copy(words[0]);
        member->cluster = copy(name);
        Yrbtree_insert(tree, member);
      }
    }
    if (by_cluster) {
      YCLUSTER *cluster = YCALLOC(1, YCLUSTER);
      cluster->name = name;
      cluster->count = count;
      cluster->members = YCALLOC(count > 0 ? count : 1, char *);
      std::copy(members.begin(), members.end(), cluster->members);
      Yrbtree_insert(tree, cluster);
    } else {
      Ymalloc_free(name);
    }
  }
  return tree;
}

namespace {

void free_cluster(void *data) {
  YCLUSTER *c = static_cast<YCLUSTER *>(data);
  for (int i = 0; i < c->count; i++)
    if (c->members[i]) Ymalloc_free(c->members[i]);
  Ymalloc_free(c->members);
  Ymalloc_free(c->name);
  Ymalloc_free(c);
}

void free_member(void *data) {
  YCLUSTER_MEMBER *m = static_cast<YCLUSTER_MEMBER *>(data);
  Ymalloc_free(m->member);
  Ymalloc_free(m->cluster);
  Ymalloc_free(m);
}

}  // namespace

void Ycluster_free(YRBTREE *tree) {
  if (!tree) return;
  // The tree's order tells which records it holds.
  bool clusters = Yrbtree_get_compare_func(tree, nullptr) == by_cluster_name;
  Yrbtree_free(tree, clusters ? free_cluster : free_member);
}
