#pragma once

#include <cstdint>

/// Counts the calls to malloc, calloc, realloc and operator new of the whole benchmark binary
/// (Qt's containers and images allocate with malloc, so counting operator new alone would miss
/// most of them). Off until `AllocCount::Scope` turns it on.
namespace AllocCount {

/// The calls counted so far, on every thread.
std::uint64_t calls();
/// Counts from construction to destruction; `calls()` is the number in between.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    std::uint64_t calls() const;

private:
    std::uint64_t start_;
};

} // namespace AllocCount
