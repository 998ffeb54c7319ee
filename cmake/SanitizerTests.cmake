# Every test of a sanitizer build runs with the same options, whoever starts ctest: leaks looked
# for (GLib's slice allocator turned into plain malloc, so that LeakSanitizer sees GObjects and
# other slices), the first error ending the process, and one suppressions file for what system
# libraries keep to the end on purpose. tests/leaks proves that a leak still gets through.
# The system libraries have no frame pointers, so each allocation's stack is unwound from their
# unwind tables, which costs: sixteen frames reach the functions the suppressions name and the
# program's own frames above a GLib allocation, at well under the time of the default thirty
# (and keep the engine's frames below a dialog of GTK's out of reach of the engine's rule).
# ctest reads the file below before it runs any test, and the tests inherit what it sets.
set(TELVANE_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/lsan.supp)
# A test whose leaks lie deeper (a toolkit's own D-Bus answer) takes TELVANE_ASAN_OPTIONS_DEEP.
set(TELVANE_ASAN_OPTIONS_BASE "detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=1:detect_stack_use_after_return=0")
set(TELVANE_ASAN_OPTIONS "${TELVANE_ASAN_OPTIONS_BASE}:malloc_context_size=16")
set(TELVANE_ASAN_OPTIONS_DEEP "${TELVANE_ASAN_OPTIONS_BASE}:malloc_context_size=30")
# The suppressions match function names: without a symbolizer every leak would be reported.
find_program(TELVANE_LLVM_SYMBOLIZER NAMES llvm-symbolizer llvm-symbolizer-14
             HINTS /usr/lib/llvm-14/bin REQUIRED)
file(WRITE ${CMAKE_BINARY_DIR}/SanitizerEnvironment.cmake
  "set(ENV{ASAN_SYMBOLIZER_PATH} \"${TELVANE_LLVM_SYMBOLIZER}\")\n"
  "set(ENV{ASAN_OPTIONS} \"${TELVANE_ASAN_OPTIONS}\")\n"
  "set(ENV{LSAN_OPTIONS} \"suppressions=${TELVANE_LSAN_SUPPRESSIONS}:print_suppressions=0\")\n"
  "set(ENV{UBSAN_OPTIONS} \"print_stacktrace=1:halt_on_error=1\")\n"
  "set(ENV{G_SLICE} \"always-malloc\")\n")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
             ${CMAKE_BINARY_DIR}/SanitizerEnvironment.cmake)
