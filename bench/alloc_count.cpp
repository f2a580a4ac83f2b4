// The benchmark binary's own malloc, calloc and realloc: each counts the call, when counting is
// on, and hands it to glibc's allocator, whose entry points glibc exports under these names for
// programs that wrap it. The dynamic linker binds every library's calls (Qt's among them) to the
// executable's definitions, so the count covers them too. free() is glibc's own.
#include "alloc_count.h"

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* ptr, std::size_t size);
}

namespace {

std::atomic<std::uint64_t> counted{0};
std::atomic<int> counting{0};

inline void note()
{
    if (counting.load(std::memory_order_relaxed) > 0) counted.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

extern "C" {

void* malloc(std::size_t size)
{
    note();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    note();
    return __libc_calloc(count, size);
}

void* realloc(void* ptr, std::size_t size)
{
    note();
    return __libc_realloc(ptr, size);
}

} // extern "C"

namespace AllocCount {

std::uint64_t calls()
{
    return counted.load(std::memory_order_relaxed);
}

Scope::Scope() : start_(AllocCount::calls())
{
    counting.fetch_add(1, std::memory_order_relaxed);
}

Scope::~Scope()
{
    counting.fetch_sub(1, std::memory_order_relaxed);
}

std::uint64_t Scope::calls() const
{
    return AllocCount::calls() - start_;
}

} // namespace AllocCount
