#pragma once

#include "store/photo_record.h"

#include <QDateTime>
#include <QObject>
#include <QString>

/// The words and dates of one photo while the Caption & Note window edits them.
///
/// Filled from a copy of the photo's record when the window opens, it never writes to a record
/// by itself: only `apply(to:)`, on Save, does. Turning a date off keeps its value here, so
/// turning it on again before saving shows the same day. Every setter that changes a field
/// says so through `changed`, which the window's preview follows.
///
/// Pure logic (QtCore only): it runs without a display.
class EditModel : public QObject
{
    Q_OBJECT

public:
    /// The longest caption and note kept, in user-perceived characters (grapheme clusters: a
    /// family emoji or a letter with its accents counts once).
    static constexpr int captionLimit = 40;
    static constexpr int noteLimit = 400;

    /// The model for `record`. `now` stands in for a date the record lacks or a birthday that
    /// cannot be read.
    explicit EditModel(const PhotoRecord& record, const QDateTime& now = QDateTime::currentDateTime(),
                       QObject* parent = nullptr);

    /// Writes the model back into `record`: caption and note trimmed and cut to their limits,
    /// the date when `hasDate` (else none), the birthday as "MM-dd" when `hasBirthday` (else
    /// none). No other field of the record changes.
    void apply(PhotoRecord& record) const;

    QString caption() const { return caption_; }
    QString note() const { return note_; }
    bool hasDate() const { return hasDate_; }
    /// When the picture was taken (local time).
    QDateTime date() const { return date_; }
    bool hasBirthday() const { return hasBirthday_; }
    /// The birthday as a day; its year is shown by the picker but never stored.
    QDateTime birthday() const { return birthday_; }

    void setCaption(const QString& caption);
    void setNote(const QString& note);
    void setHasDate(bool on);
    void setDate(const QDateTime& date);
    void setHasBirthday(bool on);
    void setBirthday(const QDateTime& birthday);

    /// `text` without white space and line breaks at either end, cut to its first `limit`
    /// user-perceived characters.
    static QString trimmedTo(const QString& text, int limit);
    /// A stored "MM-dd" birthday as that day of the year 2000 (a leap year, so 02-29 reads), at
    /// local midnight; none when it is not such a day.
    static std::optional<QDateTime> birthdayIn2000(const QString& monthDay);

signals:
    /// A field changed.
    void changed();

private:
    QString caption_;
    QString note_;
    bool hasDate_ = false;
    QDateTime date_;
    bool hasBirthday_ = false;
    QDateTime birthday_;
};
