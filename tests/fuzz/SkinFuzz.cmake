# The stored-skin reader; tests/fuzz/run-skin-fuzz builds and runs it.
telvane_fuzz_target(skin ${CMAKE_CURRENT_LIST_DIR}/SkinFuzz.cpp telvane_skinformat)
