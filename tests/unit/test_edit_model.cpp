#include "windows/edit_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QDateTime now(QDate(2031, 6, 14), QTime(15, 30));

PhotoRecord record(QString caption = {}, QString note = {})
{
    PhotoRecord r;
    r.file = QStringLiteral("A.jpg");
    r.at = 17;
    r.caption = caption;
    r.note = note;
    r.added = 786000000.25;
    r.scale = 1.3;
    return r;
}

// What Save stores for a typed caption and note.
TEST(EditModel, SaveTrimsAndCutsCaptionAndNoteToUserPerceivedCharacters)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString accented = QStringLiteral("e\u0301"); // e and a combining acute: one character
    struct Case
    {
        const char* what;
        QString typed;
        int limit;
        QString stored;
    };
    const Case cases[] = {
        {"60 letters keep their first 40", QString(60, u'a'), 40, QString(40, u'a')},
        {"spaces and a line break around a word", QStringLiteral("  Goa  \n"), 40, QStringLiteral("Goa")},
        {"only spaces and line breaks", QStringLiteral("  \n\t \r\n "), 400, QString()},
        {"exactly at the limit", QString(40, u'x'), 40, QString(40, u'x')},
        {"a family emoji counts once", family.repeated(45), 40, family.repeated(40)},
        {"an accent stays with its letter", accented.repeated(41), 40, accented.repeated(40)},
        {"trimmed first, then cut", QStringLiteral("   ") + QString(45, u'b'), 40, QString(40, u'b')},
        {"a note of 450 keeps 400", QString(450, u'n'), 400, QString(400, u'n')},
        {"line breaks inside a note stay", QStringLiteral(" one\ntwo \n"), 400, QStringLiteral("one\ntwo")},
    };
    for (const Case& c : cases) {
        // The same text through the caption (when it is a caption's case) and through the note.
        PhotoRecord r = record();
        EditModel m(r, now);
        (c.limit == EditModel::captionLimit ? m.setCaption(c.typed) : m.setNote(c.typed));
        m.apply(r);
        EXPECT_EQ(c.limit == EditModel::captionLimit ? r.caption : r.note, c.stored) << c.what;
    }
    // The caption's limit is not the note's.
    PhotoRecord r = record();
    EditModel m(r, now);
    m.setCaption(QString(60, u'c'));
    m.setNote(QString(60, u'c'));
    m.apply(r);
    EXPECT_EQ(r.caption.size(), 40);
    EXPECT_EQ(r.note.size(), 60);
}

TEST(EditModel, FillsFromTheRecordAndChangesNoOtherField)
{
    PhotoRecord r = record(QStringLiteral("Pepper"), QStringLiteral("On the sofa"));
    r.date = 584044200.123456; // finer than the model holds
    r.birthday = QStringLiteral("07-04");
    const PhotoRecord before = r;
    EditModel m(r, now);
    EXPECT_EQ(m.caption(), "Pepper");
    EXPECT_EQ(m.note(), "On the sofa");
    EXPECT_TRUE(m.hasDate());
    EXPECT_EQ(m.date(), fromReferenceSeconds(584044200.123456));
    EXPECT_TRUE(m.hasBirthday());
    EXPECT_EQ(m.birthday(), QDateTime(QDate(2000, 7, 4), QTime(0, 0)));

    // Saved untouched, the record is exactly as it was, the date to its last digit.
    m.apply(r);
    EXPECT_EQ(r, before);

    // Saved with new words, only the words change.
    m.setCaption(QStringLiteral("Tiger"));
    m.apply(r);
    PhotoRecord want = before;
    want.caption = QStringLiteral("Tiger");
    EXPECT_EQ(r, want);

    // A record without a date opens with the toggle off and the picker on now.
    EditModel undated(record(), now);
    EXPECT_FALSE(undated.hasDate());
    EXPECT_EQ(undated.date(), now);
    EXPECT_FALSE(undated.hasBirthday());
    EXPECT_EQ(undated.birthday(), now);
}

TEST(EditModel, TheDateIsStoredOnlyWhileItsToggleIsOn)
{
    PhotoRecord r = record();
    r.date = 584044200;
    EditModel m(r, now);

    // Off removes the date; the picker's value stays for turning it on again.
    m.setHasDate(false);
    m.apply(r);
    EXPECT_FALSE(r.date.has_value());
    EXPECT_EQ(m.date(), fromReferenceSeconds(584044200));
    m.setHasDate(true);
    m.apply(r);
    ASSERT_TRUE(r.date.has_value());
    EXPECT_DOUBLE_EQ(*r.date, 584044200);

    // A new day is stored as that instant.
    const QDateTime picked(QDate(2019, 8, 1), QTime(10, 0));
    m.setDate(picked);
    m.apply(r);
    ASSERT_TRUE(r.date.has_value());
    EXPECT_DOUBLE_EQ(*r.date, toReferenceSeconds(picked));

    // Turning the date on for a record without one stores the picker's day.
    PhotoRecord undated = record();
    EditModel fresh(undated, now);
    fresh.setHasDate(true);
    fresh.apply(undated);
    ASSERT_TRUE(undated.date.has_value());
    EXPECT_DOUBLE_EQ(*undated.date, toReferenceSeconds(now));
}

// A stored birthday, the day the picker opens on, and what Save stores after `pick` (none: as
// opened).
TEST(EditModel, BirthdaysAreReadAsDaysOf2000AndStoredAsMonthAndDay)
{
    struct Case
    {
        std::optional<QString> stored;
        bool toggle;
        QDate opens;
        std::optional<QDate> pick;
        std::optional<QString> saved;
    };
    const Case cases[] = {
        {QStringLiteral("12-25"), true, QDate(2000, 12, 25), {}, QStringLiteral("12-25")},
        {QStringLiteral("12-25"), true, QDate(2000, 12, 25), QDate(2024, 3, 3), QStringLiteral("03-03")},
        {QStringLiteral("02-29"), true, QDate(2000, 2, 29), {}, QStringLiteral("02-29")},
        {QStringLiteral("01-01"), true, QDate(2000, 1, 1), {}, QStringLiteral("01-01")},
        // Not a day: the toggle stays on, the picker opens on today, Save stores today.
        {QStringLiteral("13-45"), true, now.date(), {}, QStringLiteral("06-14")},
        {QStringLiteral("02-30"), true, now.date(), {}, QStringLiteral("06-14")},
        {QStringLiteral("christmas"), true, now.date(), {}, QStringLiteral("06-14")},
        {QString(), true, now.date(), {}, QStringLiteral("06-14")},
        {std::nullopt, false, now.date(), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const QString label = c.stored.value_or(QStringLiteral("(none)"));
        PhotoRecord r = record();
        r.birthday = c.stored;
        EditModel m(r, now);
        EXPECT_EQ(m.hasBirthday(), c.toggle) << label.toStdString();
        EXPECT_EQ(m.birthday().date(), c.opens) << label.toStdString();
        if (c.pick) m.setBirthday(QDateTime(*c.pick, QTime(0, 0)));
        m.apply(r);
        EXPECT_EQ(r.birthday, c.saved) << label.toStdString();
    }
}

TEST(EditModel, TurningTheBirthdayOffRemovesItAndKeepsThePickedDay)
{
    PhotoRecord r = record();
    r.birthday = QStringLiteral("12-25");
    EditModel m(r, now);
    QSignalSpy changes(&m, &EditModel::changed);
    m.setBirthday(QDateTime(QDate(2000, 3, 3), QTime(0, 0)));
    m.setHasBirthday(false);
    m.apply(r);
    EXPECT_FALSE(r.birthday.has_value());
    m.setHasBirthday(true);
    EXPECT_EQ(m.birthday().date(), QDate(2000, 3, 3));
    m.apply(r);
    EXPECT_EQ(r.birthday, QStringLiteral("03-03"));
    // Each change was announced once; setting a field to what it holds announces nothing.
    EXPECT_EQ(changes.count(), 3);
    m.setHasBirthday(true);
    m.setCaption(m.caption());
    EXPECT_EQ(changes.count(), 3);
}

} // namespace
