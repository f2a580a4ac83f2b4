/*
 * Pins down keyboard and window-placement rules by calling them with plain values. Peek settings
 * become modifier sets that a held chord must match exactly. Alt double taps are replayed through
 * one stateful detector on a simulated 60 Hz clock, so presses are noticed only on frame ticks.
 * The string window's frame is derived from the available screen area.
 */
#include "app/frame_rules.h"

#include <gtest/gtest.h>

namespace {

constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Super = Qt::MetaModifier;

TEST(PeekKeys, SettingsMapToExactModifierSets)
{
    EXPECT_EQ(peekModifiers("ctrlopt"), Ctrl | Alt);
    EXPECT_EQ(peekModifiers("optcmd"), Alt | Super);
    EXPECT_EQ(peekModifiers("ctrlshift"), Ctrl | Shift);
    // An unknown setting falls back to the Ctrl+Alt chord, and its label must fall back with it.
    EXPECT_EQ(peekModifiers("anything"), Ctrl | Alt);
    EXPECT_EQ(peekGlyphs("optcmd"), "Alt+Super");
    EXPECT_EQ(peekGlyphs("ctrlshift"), "Ctrl+Shift");
    EXPECT_EQ(peekGlyphs("ctrlopt"), "Ctrl+Alt");
    EXPECT_EQ(peekGlyphs("bogus"), "Ctrl+Alt");

    const auto peek = peekModifiers("ctrlopt");
    EXPECT_TRUE(exactlyHeld(Ctrl | Alt, peek));
    EXPECT_FALSE(exactlyHeld(Ctrl | Alt | Shift, peek)) << "an extra key spoils the chord";
    EXPECT_TRUE(exactlyHeld(Ctrl | Alt | Qt::KeypadModifier, peek)) << "keypad state doesn't count";
    EXPECT_FALSE(exactlyHeld(Ctrl, peek));
}

// Feeds frames at 60 per second: Alt held during the given [start, end) spans.
int doubleTaps(std::initializer_list<std::pair<double, double>> presses, Qt::KeyboardModifiers with = {})
{
    AltDoubleTap tap;
    int fired = 0;
    for (double t = 100; t < 103; t += 1.0 / 60) {
        bool down = false;
        for (auto [a, b] : presses)
            down = down || (t >= 100 + a && t < 100 + b);
        // `with` is passed on frames without Alt too, so in the Super case that key stays down
        // between the taps.
        fired += tap.update(down ? (Alt | with) : with, t) ? 1 : 0;
    }
    return fired;
}

TEST(AltDoubleTapRule, TimingTable)
{
    // Time runs from press to press. On 1/60 s ticks the press at 0.39 is first seen at about
    // 0.400 s, the one at 0.41 at about 0.417 s.
    EXPECT_EQ(doubleTaps({{0.0, 0.05}, {0.39, 0.44}}), 1) << "0.39 s apart";
    EXPECT_EQ(doubleTaps({{0.0, 0.05}, {0.41, 0.46}}), 0) << "0.41 s apart";
    // The third tap comes 0.2 s after the second yet fires nothing: a completed pair uses up both
    // presses.
    EXPECT_EQ(doubleTaps({{0.0, 0.05}, {0.2, 0.25}, {0.4, 0.45}}), 1) << "three quick taps toggle once";
    EXPECT_EQ(doubleTaps({{0.0, 0.05}, {0.2, 0.25}, {0.4, 0.45}, {0.6, 0.65}}), 2) << "four make two pairs";
    EXPECT_EQ(doubleTaps({{0.0, 0.05}, {0.2, 0.25}}, Super), 0) << "Alt with Super is not an Alt tap";
    EXPECT_EQ(doubleTaps({{0.0, 0.3}}), 0) << "holding Alt is one press";
}

TEST(AltDoubleTapRule, FirstPressRightAfterStartIsNotADoubleTap)
{
    // At 0.1 s, a last-press time starting at zero would look like a tap 0.1 s earlier.
    AltDoubleTap tap;
    EXPECT_FALSE(tap.update(Alt, 0.1));
}

TEST(StringWindowFrame, AlongTheTopAtMost660Tall)
{
    EXPECT_EQ(stringFrame(QRect(0, 0, 1440, 900)), QRect(0, 0, 1440, 660));
    EXPECT_EQ(stringFrame(QRect(0, 0, 1440, 500)), QRect(0, 0, 1440, 500));
    EXPECT_EQ(stringFrame(QRect(64, 24, 1856, 1056)), QRect(64, 24, 1856, 660)) << "panels stay clear";
    // With no screen area known, a 1440 x 660 frame at the origin is used.
    EXPECT_EQ(stringFrame(std::nullopt), QRect(0, 0, 1440, 660));
}

} // namespace
