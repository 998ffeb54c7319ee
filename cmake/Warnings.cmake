# The warning flags of every target, and the compilers' own false alarms, kept in one place.
add_compile_options(-Wall -Wextra -Wpedantic)

# CI builds with this on, so that a new warning fails the run instead of scrolling past.
option(TELVANE_WERROR "Treat compiler warnings as errors" OFF)
if(TELVANE_WERROR)
  add_compile_options(-Werror)
endif()

# GCC 12's libstdc++ makes its optimiser warn inside std::string and std::vector when a string is
# put in front of another or bytes are appended to an empty vector (GCC bugs 105329, 105651,
# 107852, fixed in 13): memcpy "may overlap" or "reads from a region of size 0" in code that
# does neither. Newer compilers and clang keep both warnings.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>
                      $<$<COMPILE_LANGUAGE:CXX>:-Wno-stringop-overread>)
endif()
