/*
 * Converts nails between view points keyed by rope index and a stored map of fractions of the view
 * size. Reading has two stages: one value that is not a list of numbers discards the whole map,
 * then entries with a bad index, length or fraction are dropped singly. Missing end nails are
 * filled in last, so the result always has both.
 */
#include "string/nails.h"

#include "string/rope.h"

#include <QStringList>

#include <cmath>

namespace {

// A value counts as a list of numbers when every element reads as a number. An INI line cannot
// tell a one-element list from a single value, so a lone number is a list of one.
std::optional<QList<double>> numbers(const QVariant& v)
{
    QVariantList items;
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList)
        items = v.toList();
    else if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::Double ||
             v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        items = {v};
    else
        return std::nullopt;

    QList<double> out;
    for (const QVariant& item : items) {
        bool ok = false;
        const double d = item.typeId() == QMetaType::QString ? item.toString().trimmed().toDouble(&ok)
                                                             : item.toDouble(&ok);
        if (!ok) return std::nullopt;
        out << d;
    }
    return out;
}

} // namespace

std::optional<int> parseRopeIndex(QStringView key)
{
    QStringView digits = key;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) digits = digits.mid(1);
    // Nine digits at most always fit an int, so the conversion below cannot overflow.
    if (digits.isEmpty() || digits.size() > 9) return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return std::nullopt;
    int value = digits.toInt();
    if (key.startsWith(u'-')) value = -value;
    // The sign is applied before this test, so "-0" reads as 0 while "-1" is refused.
    if (value < 0 || value >= Rope::n) return std::nullopt;
    return value;
}

std::map<int, QPointF> pinsFromStored(const std::optional<QVariantMap>& stored, QSizeF size)
{
    std::map<int, QPointF> pins;
    const double w = size.width(), h = size.height();

    std::map<QString, QList<double>> lists;
    bool whole = stored.has_value();
    if (stored) {
        for (auto it = stored->begin(); it != stored->end() && whole; ++it) {
            auto list = numbers(it.value());
            if (list)
                lists[it.key()] = *list;
            else
                whole = false;
        }
    }
    if (whole) {
        // Keys come in string order, so when "+5" and "5" both name index 5, "5" comes later and
        // wins.
        for (const auto& [key, list] : lists) {
            const auto index = parseRopeIndex(key);
            // A non-finite fraction would poison the whole chain; such an entry is skipped.
            if (!index || list.size() != 2 || !std::isfinite(list[0]) || !std::isfinite(list[1])) continue;
            // On a view 1000 by 800, [0.5, 0.1] becomes the point (500, 80) before clamping.
            pins[*index] = Rope::clampPin(QPointF(list[0] * w, list[1] * h), size);
        }
    }
    // Only a missing end is placed, so a stored one keeps its position. At a width of 1000 the
    // ends go to x 40 and 960; the height is in points, not a fraction.
    if (!pins.count(0)) pins[0] = QPointF(0.04 * w, 46);
    if (!pins.count(Rope::n - 1)) pins[Rope::n - 1] = QPointF(0.96 * w, 46);
    return pins;
}

QVariantMap pinsToStored(const std::map<int, QPointF>& pins, QSizeF size)
{
    // Pass the size of the view the pins were placed on, with neither side zero: a non-finite
    // fraction would be skipped by pinsFromStored.
    QVariantMap out;
    for (const auto& [index, p] : pins)
        out.insert(QString::number(index), QVariantList{p.x() / size.width(), p.y() / size.height()});
    return out;
}
