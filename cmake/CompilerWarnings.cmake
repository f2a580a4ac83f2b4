# Warnings every target of ours is built with.
add_library(strandel_warnings INTERFACE)
target_compile_options(strandel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wconversion -Wno-sign-conversion -Wnull-dereference
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(STRANDEL_WERROR)
  target_compile_options(strandel_warnings INTERFACE -Werror)
endif()
