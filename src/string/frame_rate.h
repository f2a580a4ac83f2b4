#pragma once

/// The frame rates the string asks its clock for, in frames per second.
namespace FrameRate {

/// A hand on the string, the pointer near it, or a card still swinging.
inline constexpr double full = 60;
/// Something moves by itself: particles in the air, the breeze, a message, lights fading, a
/// festival or a birthday.
inline constexpr double ambient = 20;
/// The lights are on and twinkle.
inline constexpr double lit = 10;
/// Nothing moves: the clock only looks.
inline constexpr double quiet = 5;
/// The string can't be seen (hidden or covered): only the clock and the day are kept fresh.
inline constexpr double hidden = 2;

} // namespace FrameRate
