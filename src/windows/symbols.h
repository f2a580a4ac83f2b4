#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

#include <array>
#include <string_view>

class QPainter;

/// The small pictures the program's windows show: on a Settings pane's badge, at the ends of the
/// volume slider, beside the welcome window's tips and its footnote. Each is asked of the desktop's icon
/// theme by its freedesktop name and drawn by the program itself when the theme has none, so nothing is blank
/// on a desktop without icons.
enum class Symbol {
    gear,
    string,
    photos,
    sparkles,
    heart,
    speaker,
    speakerLoud,
    dragPhoto,
    pressHold,
    turnOver,
    pin,
    resize,
    lock,
};

struct SymbolName
{
    Symbol symbol;
    std::string_view themeName;
};

inline constexpr std::array<SymbolName, 13> symbolNames = {{
    {Symbol::gear, "preferences-system-symbolic"},
    {Symbol::string, "draw-bezier-curves-symbolic"},
    {Symbol::photos, "image-x-generic-symbolic"},
    {Symbol::sparkles, "starred-symbolic"},
    {Symbol::heart, "emblem-favorite-symbolic"},
    {Symbol::speaker, "audio-volume-low-symbolic"},
    {Symbol::speakerLoud, "audio-volume-high-symbolic"},
    {Symbol::dragPhoto, "insert-image-symbolic"},
    {Symbol::pressHold, "zoom-in-symbolic"},
    {Symbol::turnOver, "object-flip-horizontal-symbolic"},
    {Symbol::pin, "view-pin-symbolic"},
    {Symbol::resize, "view-fullscreen-symbolic"},
    {Symbol::lock, "changes-prevent-symbolic"},
}};

/// Paints `symbol` in one colour, filling `box` (a square) the way an icon fills its cell.
void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& color);

/// `symbol` as a pixmap of `size` device-independent pixels square at `dpr`.
QPixmap symbolPixmap(Symbol symbol, int size, const QColor& color, qreal dpr);
