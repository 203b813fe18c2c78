// What the fuzz targets share. Each target is a stand-in host: it loads the
// real deliverable and calls its registered callback as the host does, with
// the fuzzer's input as the file or texts the callback reads.
#ifndef TESTS_FUZZ_FUZZ_SUPPORT_H
#define TESTS_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

// Each target defines both: the first runs once before any input (so the
// deliverables are loaded, and their coverage known, from the start).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fuzz_support {

// Once per process: loads the deliverable (ends the process when it cannot),
// silences standard output (the deliverables' diagnostics) and makes a fresh
// working directory, removed at exit. The callbacks get paths relative to it,
// since the QX plug-ins cut a path at its first '.'.
void start(const char *deliverable);
// Loads one more deliverable (one that makes the scene a target works on).
void load(const char *deliverable);

void write_file(const char *name, const uint8_t *data, size_t size);
// Copies an example file (examples/data) into the working directory.
void copy_example(const char *name);

// Where the separator first stands in the input, or size when it does not.
size_t find(const uint8_t *data, size_t size, const char *separator);

}  // namespace fuzz_support

#endif
