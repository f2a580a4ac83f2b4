#pragma once

#include <functional>

/// Rows that Qt's raster engine draws in one piece on the painting thread. It splits every fill
/// and image draw of about a hundred rows or more across its global thread pool and waits for
/// the pieces (see paintInline); a draw cut into bands of these rows is done where it is asked.
constexpr int bandRows = 64;

/// Runs `paint` to completion on a thread of Qt's global pool while the caller waits.
///
/// Qt 6.4's raster engine splits every fill and image draw taller than about a hundred rows
/// across the global thread pool and waits for the pieces, unless the painting thread is itself
/// one of the pool's threads. A scene frame makes hundreds of such calls, and the hand-overs
/// (futex wake-ups and waits) cost several times the drawing itself: a full frame with twelve
/// cards took 26 ms on the main thread and 5 ms this way (bench_scene). Only QImage painting
/// may happen in `paint`; the caller's thread is blocked meanwhile, so the scene's state is not
/// shared with anything running at the same time.
void paintInline(const std::function<void()>& paint);

/// Runs `a` and `b` at the same time, each on a thread of Qt's global pool (drawing inline, as
/// in `paintInline`), and returns when both are done. The pool is allowed a second thread for
/// the while. Not to be called from a thread of the pool.
void paintInlineTwo(const std::function<void()>& a, const std::function<void()>& b);
