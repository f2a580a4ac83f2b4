#pragma once

/// The C library's heap, kept small: the program's big blocks are images, made and dropped in
/// bursts (the cards at start-up, a settings change, a swing's turned cards), and the pages they
/// leave behind stay counted against it until they are handed back.
namespace Heap {

/// Settles how the heap grows, before anything is allocated: threads share two arenas rather
/// than keeping one each (the decoding and painting threads would otherwise each hold an arena
/// of freed pages).
void configure();
/// Hands the heap's free pages back to the system (at its top and inside it).
void trim();

} // namespace Heap
