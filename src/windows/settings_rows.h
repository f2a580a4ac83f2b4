#pragma once

#include "cards/fonts.h"
#include "store/palettes.h"
#include "store/settings_table.h"
#include "windows/panes.h"
#include "windows/settings_actions.h"
#include "windows/swatches.h"
#include "windows/symbols.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

/// The rows of each Settings pane, as data: the window builds its widgets from these tables.

enum class Control {
    toggle,   // a switch bound to a flag
    picker,   // a drop-down list bound to an option
    slider,   // a continuous slider over the key's slider range
    swatches, // a row of colour circles bound to an option
    preview,  // the handwriting sample, following the `font` key (no label, no control)
    login,    // the "Open at login" switch, bound to the desktop's login item, not the store
    version,  // the program's version as text
    buttons,  // push buttons side by side
    link,     // a button that reads as a link
};

/// A picker entry: the text shown and the value stored. An entry without a value is a divider.
struct Choice
{
    std::string_view shown;
    std::string_view value;
};

struct Button
{
    std::string_view text;
    Action action;
};

/// A row is greyed out (keeping its value) while `key` reads as `value` ("false" for a flag).
struct Gate
{
    Key key;
    std::string_view value;
};

struct Row
{
    std::string_view label;
    Control control;
    std::optional<Key> key = {};
    std::span<const Choice> choices = {};
    std::span<const Swatch> swatches = {};
    std::span<const Button> buttons = {};
    /// A slider's width in pixels, and what sits at its two ends: words, or else symbols.
    int sliderWidth = 0;
    std::string_view lowEnd = {}, highEnd = {};
    std::optional<Symbol> lowSymbol = {}, highSymbol = {};
    std::optional<Gate> greyedWhen = {};
};

struct Section
{
    std::string_view header;
    std::string_view footer;
    std::span<const Row> rows;
};

namespace SettingsRows {

inline constexpr std::array<Choice, 3> peekChoices = {{
    {"Ctrl+Alt", "ctrlopt"},
    {"Alt+Super", "optcmd"},
    {"Ctrl+Shift", "ctrlshift"},
}};
inline constexpr std::array<Choice, 3> lightsChoices = {{
    {"Off", "off"},
    {"On at sunset", "sunset"},
    {"Always on", "always"},
}};
inline constexpr std::array<Choice, 2> lightColorChoices = {{{"Warm white", "warm"}, {"Colourful", "multi"}}};
inline constexpr std::array<Choice, 3> frameChoices = {{
    {"Instant", "polaroid"},
    {"Classic", "classic"},
    {"Borderless", "bare"},
}};
inline constexpr std::array<Choice, 3> sizeChoices = {
    {{"Small", "small"}, {"Medium", "medium"}, {"Large", "large"}}};
inline constexpr std::array<Choice, 3> developChoices = {{
    {"Appear at once", "off"},
    {"Develop quickly", "quick"},
    {"Develop like film", "natural"},
}};
inline constexpr std::array<Choice, 7> festivalChoices = {{
    {"Automatic", "auto"},
    {"Off", "off"},
    {"", ""},
    {"Diwali diyas", "diwali"},
    {"Christmas stars and snow", "christmas"},
    {"Holi colours", "holi"},
    {"Winter snow", "winter"},
}};
/// The handwriting fonts, shown by their display names and stored by their font names.
inline constexpr auto fontChoices = [] {
    std::array<Choice, handwritingFonts.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = {handwritingFonts[i].displayName, handwritingFonts[i].fontName};
    return out;
}();

inline constexpr auto stringSwatches = [] {
    std::array<Swatch, stringColors.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = {stringColors[i].key, stringColors[i].rgb};
    return out;
}();
/// A clip is shown by the colour of its face.
inline constexpr auto clipSwatches = [] {
    std::array<Swatch, clipColors.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = {clipColors[i].key, clipColors[i].face};
    return out;
}();

inline constexpr std::array<Button, 2> startOver = {{
    {"Remove All Nails", Action::removeNails},
    {"Reset String", Action::resetString},
}};
inline constexpr std::array<Button, 1> writeToUs = {{{"Write to us", Action::writeToUs}}};
inline constexpr std::array<Button, 1> privacy = {{{"Privacy policy", Action::privacyPolicy}}};
inline constexpr std::array<Button, 1> licences = {{{"Show Licences", Action::showLicences}}};

// General

inline constexpr std::array<Row, 2> startAndPeek = {{
    {.label = "Open at login", .control = Control::login},
    {.label = "Hold to bring to front", .control = Control::picker, .key = Key::peek, .choices = peekChoices},
}};
inline constexpr std::array<Row, 2> sounds = {{
    {.label = "Sounds", .control = Control::toggle, .key = Key::sounds},
    {.label = "Volume",
     .control = Control::slider,
     .key = Key::volume,
     .sliderWidth = 160,
     .lowSymbol = Symbol::speaker,
     .highSymbol = Symbol::speakerLoud,
     .greyedWhen = Gate{Key::sounds, "false"}},
}};
inline constexpr std::array<Section, 2> general = {{
    {{},
     "The string sits on your desktop, behind your windows. Hold these keys to see it in front.",
     startAndPeek},
    {{}, "A soft clip snap when a photo goes up, and a paper rustle when one swings.", sounds},
}};

// String

inline constexpr std::array<Row, 3> stringLook = {{
    {.label = "Colour", .control = Control::swatches, .key = Key::stringColor, .swatches = stringSwatches},
    {.label = "Thickness",
     .control = Control::slider,
     .key = Key::thickness,
     .sliderWidth = 230,
     .lowEnd = "Thin",
     .highEnd = "Thick"},
    {.label = "Slack",
     .control = Control::slider,
     .key = Key::sag,
     .sliderWidth = 230,
     .lowEnd = "Taut",
     .highEnd = "Loose"},
}};
inline constexpr std::array<Row, 2> lights = {{
    {.label = "Fairy lights", .control = Control::picker, .key = Key::lights, .choices = lightsChoices},
    {.label = "Light colour",
     .control = Control::picker,
     .key = Key::lightColor,
     .choices = lightColorChoices,
     .greyedWhen = Gate{Key::lights, "off"}},
}};
inline constexpr std::array<Row, 1> nails = {{
    {.label = "Start over", .control = Control::buttons, .buttons = startOver},
}};
inline constexpr std::array<Section, 3> string = {{
    {{}, {}, stringLook},
    {{},
     "\u201cOn at sunset\u201d uses your rough location once, to know when the sun goes down where you are.",
     lights},
    {{},
     "To add a nail, hold the string where you want it and double-tap Alt. Drag a nail, or either end of the "
     "string, to move it. Right-click a nail to take it out.",
     nails},
}};

// Photos

inline constexpr std::array<Row, 3> cards = {{
    {.label = "Frame", .control = Control::picker, .key = Key::frame, .choices = frameChoices},
    {.label = "Default size", .control = Control::picker, .key = Key::size, .choices = sizeChoices},
    {.label = "Clips", .control = Control::swatches, .key = Key::clip, .swatches = clipSwatches},
}};
inline constexpr std::array<Row, 2> handwriting = {{
    {.label = "Handwriting", .control = Control::picker, .key = Key::font, .choices = fontChoices},
    {.label = {}, .control = Control::preview, .key = Key::font},
}};
inline constexpr std::array<Row, 1> develop = {{
    {.label = "New photos", .control = Control::picker, .key = Key::develop, .choices = developChoices},
}};
inline constexpr std::array<Section, 3> photos = {{
    {{},
     "To resize one photo, scroll over it, pinch on the touchpad, or right-click it and choose Size.",
     cards},
    {{}, {}, handwriting},
    {{}, "A new photo starts white and slowly comes up, like a real instant print.", develop},
}};

// Moments. "On this day" needs a photo library this program does not read, so it has no row.

inline constexpr std::array<Row, 2> breeze = {{
    {.label = "Breeze when the computer is idle", .control = Control::toggle, .key = Key::breeze},
    {.label = "Strength",
     .control = Control::slider,
     .key = Key::breezeStrength,
     .sliderWidth = 230,
     .lowEnd = "Still",
     .highEnd = "Breezy",
     .greyedWhen = Gate{Key::breeze, "false"}},
}};
inline constexpr std::array<Row, 1> birthdays = {{
    {.label = "Birthday sparkle", .control = Control::toggle, .key = Key::birthdays},
}};
inline constexpr std::array<Row, 1> festivals = {{
    {.label = "Festivals", .control = Control::picker, .key = Key::festival, .choices = festivalChoices},
}};
inline constexpr std::array<Section, 3> moments = {{
    {{}, {}, breeze},
    {{},
     "Right-click a photo and choose Edit Caption & Note to add a birthday. On the day, the photo glows and "
     "confetti falls.",
     birthdays},
    {{}, "Automatic decorates the string for Diwali, Holi and Christmas on their dates.", festivals},
}};

// About

inline constexpr std::array<Row, 1> version = {{{.label = "Version", .control = Control::version}}};
inline constexpr std::array<Row, 3> help = {{
    {.label = "Questions or a problem?", .control = Control::link, .buttons = writeToUs},
    {.label = "Privacy", .control = Control::link, .buttons = privacy},
    {.label = "Fonts", .control = Control::buttons, .buttons = licences},
}};
inline constexpr std::array<Section, 2> about = {{
    {{}, "Your photos stay on this computer. Strandel has no account and uploads nothing.", version},
    {"Help", "Fraunces, Kalam, Patrick Hand, Caveat and Farsan are used under the SIL Open Font Licence.",
     help},
}};

} // namespace SettingsRows

/// The sections of each pane, by pane number.
inline constexpr std::array<std::span<const Section>, panes.size()> paneSections = {
    SettingsRows::general, SettingsRows::string, SettingsRows::photos, SettingsRows::moments,
    SettingsRows::about};
