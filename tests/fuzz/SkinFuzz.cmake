# The stored-skin reader; tests/fuzz/run-skin-fuzz builds and runs it.
add_executable(skin_fuzz ${CMAKE_CURRENT_LIST_DIR}/SkinFuzz.cpp)
target_compile_options(skin_fuzz PRIVATE
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(skin_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(skin_fuzz PRIVATE telvane_skinformat)
