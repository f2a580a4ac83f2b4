# -DSTRANDEL_SANITIZE=ON builds everything with AddressSanitizer (LeakSanitizer included) and
# UndefinedBehaviorSanitizer. Undefined behaviour stops the program at the first report, as a
# memory error does; the test programs add their run-time options (tests/support).
if(STRANDEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  # GCC 12 reads the sanitizers' checks as array accesses and warns where the code has already
  # checked its bounds (the WAV reader's little-endian fields). The build without sanitizers
  # keeps this warning.
  add_compile_options(-Wno-array-bounds)
endif()
