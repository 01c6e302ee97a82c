// Report tables: the texts are kept until the table is printed, when the
// column widths are known.
#include "yprinttable.h"

#include <string>
#include <vector>

#include "yarray.h"
#include "ymalloc.h"

namespace {
using Text = std::basic_string<char, std::char_traits<char>, Yallocator<char>>;
template <class T>
using Vec = std::vector<T, Yallocator<T>>;

struct Field {
  Text title;
  int justification;
  int key;
};
}  // namespace

struct YPRINTTABLE {
  Vec<Field> fields;
  Vec<Vec<Text>> records;
  int space = 1;
};

YPRINTTABLE *Yprint_table_init() { return new (YMALLOC(1, YPRINTTABLE)) YPRINTTABLE(); }

void Yprint_table_column_space(YPRINTTABLE *table, int n) { table->space = n < 0 ? 0 : n; }

void Yprint_table_add_field(YPRINTTABLE *table, const char *title, int justification, int key, int) {
  int j = justification == 'r' ? YPRINT_RIGHT : justification == 'c' ? YPRINT_CENTER : justification;
  if (j != YPRINT_RIGHT && j != YPRINT_CENTER) j = YPRINT_LEFT;
  table->fields.push_back({Text(title ? title : ""), j, key});
  for (auto &r : table->records) r.resize(table->fields.size());
}

void Yprint_new_record(YPRINTTABLE *table) { table->records.emplace_back(table->fields.size()); }

int Yprint_table_data(YPRINTTABLE *table, int key, const char *text) {
  if (table->records.empty()) Yprint_new_record(table);
  for (size_t i = 0; i < table->fields.size(); i++) {
    if (table->fields[i].key == key) {
      table->records.back()[i] = text ? text : "";
      return 1;
    }
  }
  return 0;
}

static void put_cell(Text &line, const Text &text, size_t width, int justification) {
  size_t pad = width > text.size() ? width - text.size() : 0;
  size_t before = justification == YPRINT_RIGHT ? pad : justification == YPRINT_CENTER ? pad / 2 : 0;
  line.append(before, ' ');
  line += text;
  line.append(pad - before, ' ');
}

void Yprint_table(YPRINTTABLE *table, FILE *stream) {
  size_t n = table->fields.size();
  Vec<size_t> width(n);
  for (size_t i = 0; i < n; i++) {
    width[i] = table->fields[i].title.size();
    for (auto &r : table->records) width[i] = std::max(width[i], r[i].size());
  }
  auto emit = [&](auto cell) {
    Text line;
    for (size_t i = 0; i < n; i++) {
      if (i > 0) line.append(static_cast<size_t>(table->space), ' ');
      cell(line, i);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += '\n';
    std::fputs(line.c_str(), stream);
  };
  emit([&](Text &line, size_t i) { put_cell(line, table->fields[i].title, width[i], table->fields[i].justification); });
  emit([&](Text &line, size_t i) { line.append(width[i], '-'); });
  for (auto &r : table->records)
    emit([&](Text &line, size_t i) { put_cell(line, r[i], width[i], table->fields[i].justification); });
}

void Yprint_table_free(YPRINTTABLE *table) {
  if (!table) return;
  table->~YPRINTTABLE();
  Ymalloc_free(table);
}
