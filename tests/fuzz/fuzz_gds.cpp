// GDS2 streams: read into the GDS library, converted to their text form and
// written back as a stream; the library is emptied after every input.
#include <cstdio>

#include "fuzz_support.h"
#include "gds.h"
#include "gds_writer.h"
#include "yrbtree.h"

// What the translator's program holds: the stair-step size and the drawing
// layer's standard colours (the entries' default colours).
double stairstepG = -1.0;
const char *ICcolor_std(int) { return "red"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  const std::string &path = fuzz::input_file(data, size, ".gds");
  fuzz::guarded([&] {
    gds_read_ascii(path.c_str(), nullptr, 1);
    if (FILE *in = fopen(path.c_str(), "rb")) {
      char *text = nullptr;
      size_t length = 0;
      FILE *out = open_memstream(&text, &length);
      CalmaReadFile(in, out);
      fclose(out);
      free(text);
      fclose(in);
    }
    // Every structure written back, into memory: the writer's own output
    // file is made safe on disk, which costs a sync per input.
    if (gdS && gdS->structures) {
      char *stream = nullptr;
      size_t length = 0;
      FILE *out = open_memstream(&stream, &length);
      calma_names_reset();
      CalmaOutHeader("fuzz", gdS, out);
      for (void *s = Yrbtree_enumerate(gdS->structures, 1); s; s = Yrbtree_enumerate(gdS->structures, 0))
        calma_write_struct(static_cast<gds_structure *>(s), out, nullptr);
      CalmaWriteEnd(out);
      fclose(out);
      free(stream);
    }
  });
  gds_free_all();
  return 0;
}
