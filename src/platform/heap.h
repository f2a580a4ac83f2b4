#pragma once

/// The C library's heap, kept small: the program's big blocks are images, made and dropped in
/// bursts (the cards at start-up, a settings change, a swing's turned cards), and the pages they
/// leave behind stay counted against it until they are handed back.
namespace Heap {

/// Settles how the heap grows, before anything is allocated: blocks of 128 kB and more (every
/// image but the smallest) are mapped on their own and unmapped when freed, instead of the
/// threshold rising after the first large block is freed and every later image staying in the
/// heap; and threads share two arenas rather than keeping one each.
void configure();
/// Hands the heap's free pages back to the system (at its top and inside it).
void trim();

} // namespace Heap
