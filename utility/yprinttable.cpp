// Report tables: the texts are kept until the table is printed, when the
// column widths are known.
#include "yprinttable.h"

#include <algorithm>
#include <string>
#include <string_view>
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

// The records but the last one are kept in character stores, their texts
// one after the other, each ended by a null; the last record, the one
// Yprint_table_data fills, is kept apart until the next one starts.  A
// record thus costs no allocation of its own, and a store, once made, is
// never moved: a large table is not copied as it grows.
struct YPRINTTABLE {
  Vec<Field> fields;
  Vec<Text> stores;
  Vec<const char *> starts;  // where each stored record begins
  Vec<size_t> widths;        // the widest stored text of each column
  Vec<Text> last;            // the texts of the last record
  size_t count = 0;          // records, the last one included
  int space = 1;
};

namespace {

constexpr size_t STORE_SIZE = 1 << 20;

// The store with room for need more characters.
Text &room(Vec<Text> &stores, size_t need) {
  if (stores.empty() || stores.back().capacity() - stores.back().size() < need) {
    stores.emplace_back();
    stores.back().reserve(std::max(STORE_SIZE, need));
  }
  return stores.back();
}

// Stores a record of the texts; answers where it begins.
template <class Texts>
const char *store_record(Vec<Text> &stores, const Texts &texts) {
  size_t need = 0;
  for (std::string_view t : texts) need += t.size() + 1;
  Text &s = room(stores, need);
  const size_t start = s.size();
  for (std::string_view t : texts) {
    s.append(t.data(), t.size());
    s.push_back('\0');
  }
  return s.data() + start;
}

// The texts of a stored record.
Vec<std::string_view> stored(const char *at, size_t fields) {
  Vec<std::string_view> texts(fields);
  for (std::string_view &t : texts) {
    t = at;
    at += t.size() + 1;
  }
  return texts;
}

// Moves the last record into the stores.
void store_last(YPRINTTABLE *t) {
  if (t->count == 0) return;
  for (size_t i = 0; i < t->last.size(); i++) t->widths[i] = std::max(t->widths[i], t->last[i].size());
  t->starts.push_back(store_record(t->stores, t->last));
}

}  // namespace

YPRINTTABLE *Yprint_table_init() { return new (YMALLOC(1, YPRINTTABLE)) YPRINTTABLE(); }

void Yprint_table_column_space(YPRINTTABLE *table, int n) { table->space = n < 0 ? 0 : n; }

void Yprint_table_add_field(YPRINTTABLE *table, const char *title, int justification, int key, int) {
  int j = justification == 'r' ? YPRINT_RIGHT : justification == 'c' ? YPRINT_CENTER : justification;
  if (j != YPRINT_RIGHT && j != YPRINT_CENTER) j = YPRINT_LEFT;
  const size_t old = table->fields.size();
  table->fields.push_back({Text(title ? title : ""), j, key});
  table->widths.push_back(0);
  if (table->count > 0) table->last.resize(old + 1);
  if (table->starts.empty()) return;
  // Every stored record gains the empty text of the new column.
  Vec<Text> stores;
  for (const char *&start : table->starts) {
    Vec<std::string_view> texts = stored(start, old);
    texts.emplace_back();
    start = store_record(stores, texts);
  }
  table->stores.swap(stores);
}

void Yprint_new_record(YPRINTTABLE *table) {
  store_last(table);
  table->last.resize(table->fields.size());
  for (Text &t : table->last) t.clear();
  table->count++;
}

int Yprint_table_data(YPRINTTABLE *table, int key, const char *text) {
  if (table->count == 0) Yprint_new_record(table);
  for (size_t i = 0; i < table->fields.size(); i++) {
    if (table->fields[i].key == key) {
      table->last[i] = text ? text : "";
      return 1;
    }
  }
  return 0;
}

static void put_cell(Text &line, std::string_view text, size_t width, int justification) {
  size_t pad = width > text.size() ? width - text.size() : 0;
  size_t before = justification == YPRINT_RIGHT ? pad : justification == YPRINT_CENTER ? pad / 2 : 0;
  line.append(before, ' ');
  line.append(text.data(), text.size());
  line.append(pad - before, ' ');
}

void Yprint_table(YPRINTTABLE *table, FILE *stream) {
  size_t n = table->fields.size();
  Vec<size_t> width(n);
  for (size_t i = 0; i < n; i++) {
    width[i] = std::max(table->fields[i].title.size(), table->widths[i]);
    if (table->count > 0) width[i] = std::max(width[i], table->last[i].size());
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
  auto view = [](const Text &t) { return std::string_view(t.data(), t.size()); };
  emit([&](Text &line, size_t i) { put_cell(line, view(table->fields[i].title), width[i], table->fields[i].justification); });
  emit([&](Text &line, size_t i) { line.append(width[i], '-'); });
  for (const char *at : table->starts) {
    emit([&](Text &line, size_t i) {
      const std::string_view text(at);
      at += text.size() + 1;
      put_cell(line, text, width[i], table->fields[i].justification);
    });
  }
  if (table->count > 0)
    emit([&](Text &line, size_t i) { put_cell(line, view(table->last[i]), width[i], table->fields[i].justification); });
}

void Yprint_table_free(YPRINTTABLE *table) {
  if (!table) return;
  table->~YPRINTTABLE();
  Ymalloc_free(table);
}
