# The stored-layout reader; tests/fuzz/run-fuzz layout builds and runs it.
add_executable(layout_fuzz ${CMAKE_CURRENT_LIST_DIR}/LayoutFuzz.cpp)
target_compile_options(layout_fuzz PRIVATE
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(layout_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(layout_fuzz PRIVATE telvane_ui_pure)
