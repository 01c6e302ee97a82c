// Lexer throughput on a netlist-like text: words per second and bytes per
// second, from a text buffer and from a mapped file, with a table of about a
// hundred reserved words.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "yfile.h"
#include "ylex.h"
#include "ymalloc.h"

namespace {

// Measures the lexer by running generated text through it until it returns 0 and counting the
// tokens. Both benchmarks build the same reserved-word table and text, then set up, drain and end
// a lexer in each iteration; one hands over a memory buffer, the other a mapped temporary file.
// The token codes start at 258, above the range of single characters.
enum { T_STRING = 258, T_INTEGER, T_FLOAT, T_KEYWORD };

struct Table {
  std::vector<std::string> names;
  std::vector<YRESERVED> entries;
  Table() {
    names = {"INTEGER", "FLOAT", "(", ")", "INSTANCE", "PIN", "MODEL", "VERSION", "PORT", "RECT", "LAYER"};
    // The eleven fixed words plus KEYWORD_0 to KEYWORD_105 make 117.
    for (int i = 0; names.size() < 117; ++i) names.push_back("KEYWORD_" + std::to_string(i));
    std::sort(names.begin(), names.end());
    // The c_str() pointers hold only while names is neither grown nor reordered, so it is filled
    // and sorted first.
    for (const std::string &n : names) {
      int token = n == "INTEGER" ? T_INTEGER : n == "FLOAT" ? T_FLOAT : T_KEYWORD;
      entries.push_back({n.c_str(), token, 6});
    }
  }
};

std::string netlist(int lines) {
  std::string text;
  char buf[160];
  for (int i = 0; i < lines; ++i) {
    snprintf(buf, sizeof buf, "INSTANCE u%d NAND2_X1 PIN A net%d PIN B net%d RECT %d.5 %d 12.25 -3\n", i, i,
             i + 1, i, i * 2);
    text += buf;
  }
  return text;
}

// Runs the lexer to its end and returns the token count. A T_STRING token leaves a heap pointer in
// the storage of value, which is freed here before the next token can overwrite it.
long drain(YLEX *lex, double *value) {
  long tokens = 0;
  for (int t = Ylex_yylex(lex); t; t = Ylex_yylex(lex)) {
    if (t == T_STRING) Ymalloc_free(*reinterpret_cast<char **>(value));
    ++tokens;
  }
  return tokens;
}

void BM_LexBuffer(benchmark::State &state) {
  Table table;
  std::string text = netlist(static_cast<int>(state.range(0)));
  long tokens = 0;
  for (auto _ : state) {
    double value;
    std::string copy = text;
    // The table is passed as its first and last entries, so the end pointer is inclusive, not one
    // past the end.
    YLEX *lex = Ylex_init(copy.data(), YLEX_BUFFER, "bench", &table.entries.front(), &table.entries.back(),
                          T_STRING, &value, YLEX_PARENS | YLEX_DQUOTES | YLEX_HASH_LINES, nullptr);
    tokens += drain(lex, &value);
    Ylex_end(lex, 3);
  }
  state.counters["words/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LexBuffer)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LexMappedFile(benchmark::State &state) {
  Table table;
  std::string text = netlist(static_cast<int>(state.range(0)));
  char path[] = "/tmp/bench_ylex.XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    state.SkipWithError("cannot write the input file");
    return;
  }
  close(fd);
  long tokens = 0;
  for (auto _ : state) {
    double value;
    YLEX *lex = Ylex_init(Ymmap_open(path, "r", YFILE_REPORT), YLEX_MMAP, path, &table.entries.front(),
                          &table.entries.back(), T_STRING, &value, YLEX_PARENS | YLEX_HASH_LINES, nullptr);
    tokens += drain(lex, &value);
    Ylex_end(lex, 3);
  }
  // The file is opened by its path in each iteration, so it can go only after the loop.
  unlink(path);
  state.counters["words/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LexMappedFile)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
