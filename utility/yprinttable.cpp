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

// The records' texts one after the other, fields.size() to a record: a new
// record costs no allocation of its own.
struct YPRINTTABLE {
  Vec<Field> fields;
  Vec<Text> cells;
  size_t count = 0;  // records
  int space = 1;
};

YPRINTTABLE *Yprint_table_init() { return new (YMALLOC(1, YPRINTTABLE)) YPRINTTABLE(); }

void Yprint_table_column_space(YPRINTTABLE *table, int n) { table->space = n < 0 ? 0 : n; }

void Yprint_table_add_field(YPRINTTABLE *table, const char *title, int justification, int key, int) {
  int j = justification == 'r' ? YPRINT_RIGHT : justification == 'c' ? YPRINT_CENTER : justification;
  if (j != YPRINT_RIGHT && j != YPRINT_CENTER) j = YPRINT_LEFT;
  const size_t old = table->fields.size();
  table->fields.push_back({Text(title ? title : ""), j, key});
  if (table->count == 0) return;
  // Every record gains the empty text of the new column.
  Vec<Text> cells(table->count * (old + 1));
  for (size_t r = 0; r < table->count; r++)
    for (size_t i = 0; i < old; i++) cells[r * (old + 1) + i] = std::move(table->cells[r * old + i]);
  table->cells.swap(cells);
}

void Yprint_new_record(YPRINTTABLE *table) {
  table->cells.resize(table->cells.size() + table->fields.size());
  table->count++;
}

int Yprint_table_data(YPRINTTABLE *table, int key, const char *text) {
  if (table->count == 0) Yprint_new_record(table);
  const size_t n = table->fields.size();
  for (size_t i = 0; i < n; i++) {
    if (table->fields[i].key == key) {
      table->cells[(table->count - 1) * n + i] = text ? text : "";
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
    for (size_t r = 0; r < table->count; r++) width[i] = std::max(width[i], table->cells[r * n + i].size());
  }
  Text line;  // one buffer for every line
  auto emit = [&](auto cell) {
    line.clear();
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
  for (size_t r = 0; r < table->count; r++)
    emit([&](Text &line, size_t i) { put_cell(line, table->cells[r * n + i], width[i], table->fields[i].justification); });
}

void Yprint_table_free(YPRINTTABLE *table) {
  if (!table) return;
  table->~YPRINTTABLE();
  Ymalloc_free(table);
}
