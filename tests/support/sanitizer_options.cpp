// Run-time options of the sanitizers, built into the test programs of a -DSTRANDEL_SANITIZE=ON
// build, so that ctest, a debugger and a plain run behave alike. ASAN_OPTIONS, UBSAN_OPTIONS and
// LSAN_OPTIONS in the environment still add to them or override them.

#ifndef STRANDEL_LSAN_SUPPRESSIONS
#error "STRANDEL_LSAN_SUPPRESSIONS names the leak suppressions file"
#endif

#define STRANDEL_NO_SANITIZE __attribute__((no_sanitize("address", "undefined"), used, visibility("default")))

extern "C" {

STRANDEL_NO_SANITIZE const char* __asan_default_options()
{
    // Dynamic TLS is not tracked: the leak checker tells glibc's layout of a module's dynamic
    // TLS block by its address, guesses wrong now and then (google/sanitizers#1322), and its
    // tracer then crashes on a made-up range after every test has passed. The stacks, globals
    // and the static TLS are still searched for pointers.
    return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:"
           "check_initialization_order=1:abort_on_error=0:intercept_tls_get_addr=0";
}

STRANDEL_NO_SANITIZE const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

STRANDEL_NO_SANITIZE const char* __lsan_default_options()
{
    return "suppressions=" STRANDEL_LSAN_SUPPRESSIONS ":print_suppressions=1";
}

} // extern "C"
