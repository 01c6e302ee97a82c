// Per-identifier message limits and the limits file <program>.wlog.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "yfile.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yprogram.h"
#include "ysystem.h"

namespace {

// Counts how often each message identifier comes up and tells the caller when to stay quiet. One
// table, made on first use, maps an identifier to its limit and count; asking about an unknown
// identifier adds it with the default limit. Naming a program loads the limits from its file into
// that table, and saving writes limits and counts back to the same path. Saving does nothing
// unless a program was named first, and stored limits apply only to calls made after they are
// loaded.
struct WarnRecord {
  int limit;  // 0 silences the identifier, -1 never stops
  int count;
};

struct WarnTable {
  int pool = 0;
  YHASH *hash = nullptr;
  std::string program;  // empty: created implicitly, never saved
};
WarnTable *warnG = nullptr;

WarnTable *table() {
  if (!warnG) {
    warnG = new WarnTable;
    warnG->pool = Ymalloc_blk_init(100, sizeof(WarnRecord));
    warnG->hash = Yhash_init(4);
  }
  return warnG;
}

WarnRecord *record_of(const char *identifier) {
  WarnTable *t = table();
  auto *rec = static_cast<WarnRecord *>(Yhash_find(t->hash, identifier));
  if (!rec) {
    rec = static_cast<WarnRecord *>(Ymalloc_blk(t->pool, sizeof(WarnRecord)));
    rec->limit = YWARNCTRL_DEFAULT_LIMIT;
    rec->count = 0;
    Yhash_insert(t->hash, identifier, rec);
  }
  return rec;
}

std::string limits_path(const std::string &program) {
  // Without a log directory the path is just the file name, relative to the working directory.
  char buffer[YLOG_DIR_BUFSIZE];
  const char *dir = Ylog_adjust_full_path(buffer);
  return (dir ? std::string(dir) + "/" : std::string()) + program + ".wlog";
}

void read_limits(const std::string &path) {
  FILE *fp = Yfile_open(path.c_str(), "r", 0);
  if (!fp) return;  // no limits file: the defaults apply
  char line[1024];
  while (fgets(line, sizeof line, fp)) {
    // A line longer than the buffer continues in the next read: drop the rest.
    if (!strchr(line, '\n') && !feof(fp)) {
      int c;
      while ((c = fgetc(fp)) != EOF && c != '\n') {
      }
    }
    const char *delims = " \t\n";
    char *save = nullptr;
    char *id = strtok_r(line, delims, &save);
    if (!id || id[0] == '#') continue;
    WarnRecord *rec = record_of(id);
    // A line with only an identifier resets it to the default, and a later line for the same
    // identifier wins. The third column, the count of the saved run, is not read back.
    rec->limit = YWARNCTRL_DEFAULT_LIMIT;
    if (char *limit = strtok_r(nullptr, delims, &save)) rec->limit = static_cast<int>(strtol(limit, nullptr, 10));
  }
  fclose(fp);
}

}  // namespace

int Ywarnctrl(const char *identifier) {
  if (!identifier) return 1;
  WarnRecord *rec = record_of(identifier);
  ++rec->count;
  // With a limit of 3, calls 1 to 3 return 1, the third also announcing the silence, and call 4
  // returns 0. With 0 the first call already returns 0, unannounced.
  if (rec->limit >= 0 && rec->count > rec->limit) return 0;
  if (rec->limit >= 0 && rec->count == rec->limit)
    Ymessage_print2(YMSG_IMMEDIATE, "Ywarnctrl", "Too many messages:%d.  Now quiet.\n", rec->limit);
  return 1;
}

void Ywarnctrl_init(const char *program) {
  WarnTable *t = table();
  t->program = program ? program : "";
  if (!t->program.empty()) read_limits(limits_path(t->program));
}

void Ywarnctrl_save(const char *name) {
  if (!warnG || warnG->program.empty()) return;
  std::string path = limits_path(warnG->program);
  FILE *fp = Yfile_open(path.c_str(), "w", YFILE_REPORT);
  if (!fp) return;
  std::vector<std::pair<const char *, const WarnRecord *>> records;
  void *key = nullptr;
  for (void *data = Yhash_enumeratek(warnG->hash, &key, 1); data;
       data = Yhash_enumeratek(warnG->hash, &key, 0))
    records.emplace_back(static_cast<const char *>(key), static_cast<const WarnRecord *>(data));
  // Sorted by identifier so that the file's order does not depend on the hash.
  std::sort(records.begin(), records.end(),
            [](const auto &a, const auto &b) { return strcmp(a.first, b.first) < 0; });

  fprintf(fp, "# Message Suppression Mechanism\n");
  fprintf(fp, "# Generated @ %s", YcurTime(nullptr));
  if (name) fprintf(fp, " by %s", name);
  fprintf(fp, "\n# Message_Identifier  Output_Limit      Message_Occurrence\n");
  for (const auto &[id, rec] : records) fprintf(fp, "%s %d %d\n", id, rec->limit, rec->count);
  fprintf(fp, "\n# Note: to suppress all messages of a given identifier\n");
  fprintf(fp, "# use 0 as a limit.  To allow unlimited number of messages\n");
  fprintf(fp, "# set limit to -1.  The default output is %d messages.\n", YWARNCTRL_DEFAULT_LIMIT);
  fclose(fp);
}
