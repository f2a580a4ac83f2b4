#include "windows/edit_model.h"

#include "store/day_key.h"

#include <QTextBoundaryFinder>

EditModel::EditModel(const PhotoRecord& record, const QDateTime& now, QObject* parent)
    : QObject(parent), caption_(record.caption), note_(record.note)
{
    hasDate_ = record.date.has_value();
    date_ = record.date ? fromReferenceSeconds(*record.date) : now;
    // A birthday that cannot be read still counts as set: the picker opens on today, and Save
    // stores today's day rather than quietly dropping the user's birthday.
    hasBirthday_ = record.birthday.has_value();
    const std::optional<QDateTime> day = record.birthday ? birthdayIn2000(*record.birthday) : std::nullopt;
    birthday_ = day.value_or(now);
}

QString EditModel::trimmedTo(const QString& text, int limit)
{
    const QString t = text.trimmed();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, t);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0)
        if (++count == limit) return t.left(graphemes.position());
    return t;
}

std::optional<QDateTime> EditModel::birthdayIn2000(const QString& monthDay)
{
    // Fixed numeric pattern: the user's language plays no part in reading a stored day.
    const QDate day = QDate::fromString(QStringLiteral("2000-") + monthDay, u"yyyy-MM-dd");
    if (!day.isValid()) return std::nullopt;
    return QDateTime(day, QTime(0, 0));
}

void EditModel::apply(PhotoRecord& record) const
{
    record.caption = trimmedTo(caption_, captionLimit);
    record.note = trimmedTo(note_, noteLimit);
    if (!hasDate_)
        record.date.reset();
    else if (!record.date || fromReferenceSeconds(*record.date) != date_)
        // An untouched date keeps its stored value to the last digit (the model holds it to the
        // millisecond only).
        record.date = toReferenceSeconds(date_);
    if (hasBirthday_)
        record.birthday = dayKey(birthday_, u"MM-dd");
    else
        record.birthday.reset();
}

void EditModel::setCaption(const QString& caption)
{
    if (caption == caption_) return;
    caption_ = caption;
    emit changed();
}

void EditModel::setNote(const QString& note)
{
    if (note == note_) return;
    note_ = note;
    emit changed();
}

void EditModel::setHasDate(bool on)
{
    if (on == hasDate_) return;
    hasDate_ = on;
    emit changed();
}

void EditModel::setDate(const QDateTime& date)
{
    if (date == date_) return;
    date_ = date;
    emit changed();
}

void EditModel::setHasBirthday(bool on)
{
    if (on == hasBirthday_) return;
    hasBirthday_ = on;
    emit changed();
}

void EditModel::setBirthday(const QDateTime& birthday)
{
    if (birthday == birthday_) return;
    birthday_ = birthday;
    emit changed();
}
