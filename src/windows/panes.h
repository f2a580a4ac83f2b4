#pragma once

#include "store/palettes.h"
#include "windows/symbols.h"

#include <array>
#include <string_view>

/// One pane of the Settings window, as its sidebar row and its header show it.
struct Pane
{
    std::string_view title;
    Symbol icon;
    Rgb color;
    std::string_view blurb;
};

/// The panes, in sidebar order; a pane's index is the number the `settingsTab` key stores.
inline constexpr std::array<Pane, 5> panes = {{
    {"General", Symbol::gear, {0.56, 0.56, 0.58}, "How Strandel starts, sounds and stays out of your way."},
    {"String", Symbol::string, {1.0, 0.58, 0.0}, "The string itself, its nails and its fairy lights."},
    {"Photos", Symbol::photos, {0.0, 0.48, 1.0}, "Frames, clips and the handwriting on them."},
    {"Moments", Symbol::sparkles, {1.0, 0.18, 0.42}, "Small surprises through the day and the year."},
    {"About", Symbol::heart, {1.0, 0.23, 0.19}, "Made with care for the Linux desktop."},
}};

inline constexpr int generalPane = 0, stringPane = 1, photosPane = 2, momentsPane = 3, aboutPane = 4;
