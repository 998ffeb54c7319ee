# The stored-layout reader; tests/fuzz/run-fuzz layout builds and runs it. For libFuzzer the
# reader and the code that applies what it reads are compiled in, instrumented, rather than taken
# only from telvane_ui_pure, which is built like the program and would give libFuzzer no coverage
# of them.
telvane_fuzz_target(layout ${CMAKE_CURRENT_LIST_DIR}/LayoutFuzz.cpp telvane_ui_pure
  ${PROJECT_SOURCE_DIR}/platform/ui/LayoutReader.cpp
  ${PROJECT_SOURCE_DIR}/platform/ui/Component.cpp)
