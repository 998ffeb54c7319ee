# The stored-layout reader; tests/fuzz/run-fuzz layout builds and runs it. The reader and the
# code that applies what it reads are compiled here, instrumented, rather than taken from
# telvane_ui_pure, which is built like the program and would give libFuzzer no coverage of them.
add_executable(layout_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/LayoutFuzz.cpp
  ${PROJECT_SOURCE_DIR}/platform/ui/LayoutReader.cpp
  ${PROJECT_SOURCE_DIR}/platform/ui/Component.cpp
  ${PROJECT_SOURCE_DIR}/platform/ui/Probe.cpp)
target_include_directories(layout_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(layout_fuzz PRIVATE
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(layout_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
