/*
 * Checks the JSON text of photo records in both directions. Records go through encodeRecords to
 * bytes and back through decodeRecords, and the tests compare the exact bytes as well as the
 * records that return. Either side answers trouble with an empty optional for the whole list, so
 * one unwritable number or one damaged record leaves nothing. The two sample records and their
 * expected text are spelled out separately and have to change together. The last test turns to the
 * reference seconds, computed from epoch milliseconds and from a date and time.
 */
#include "store/records_codec.h"

#include <QRegularExpression>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

const QUuid idA = QUuid::fromString(QStringLiteral("9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D"));
const QUuid idB = QUuid::fromString(QStringLiteral("00112233-4455-6677-8899-AABBCCDDEEFF"));

// The record of a resized photo with a note and a birthday, and the sample record beside it.
std::vector<PhotoRecord> twoRecords()
{
    PhotoRecord own;
    own.id = idA;
    own.file = QStringLiteral("9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D.jpg");
    own.at = 17;
    own.caption = QStringLiteral("Goa \"beach\" \\ 1/2");
    own.note = QStringLiteral("line one\nline\ttwo \x01 caf\u00e9 \u2615");
    own.date = 584044200.5;
    own.birthday = QStringLiteral("07-04");
    own.added = 786000000.25;
    own.onThisDay = false;
    own.scale = 1.3;

    PhotoRecord sample;
    sample.id = idB;
    sample.file = QStringLiteral("/usr/share/strandel/Samples/sample-3.jpg");
    sample.at = 4;
    sample.caption = QStringLiteral("Pepper");
    // A null QString is written as "" and still equals the empty string read back, since QString
    // compares the two as equal.
    sample.note = QString();
    sample.added = distantPast;
    sample.onThisDay = true;
    sample.sample = true;
    return {own, sample};
}

// The pieces join into one line, and in a raw literal \n is the two characters of the JSON escape.
// Unset optionals leave no key: the first record has no sample, the second no date, birthday or
// scale.
const char* const canonicalTwoRecords =
    R"([{"id":"9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D","file":"9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D.jpg",)"
    R"("at":17,"caption":"Goa \"beach\" \\ 1/2","note":"line one\nline\ttwo \u0001 café ☕",)"
    R"("date":584044200.5,"birthday":"07-04","added":786000000.25,"onThisDay":false,"scale":1.3},)"
    R"({"id":"00112233-4455-6677-8899-AABBCCDDEEFF","file":"/usr/share/strandel/Samples/sample-3.jpg",)"
    R"("at":4,"caption":"Pepper","note":"","added":-63114076800,"onThisDay":true,"sample":true}])";

TEST(RecordsCodec, WritesKeysInOrderWithoutWhitespaceOrAbsentOptionals)
{
    const std::optional<QByteArray> text = encodeRecords(twoRecords());
    ASSERT_TRUE(text);
    EXPECT_EQ(QString::fromUtf8(*text), QString::fromUtf8(canonicalTwoRecords));
    EXPECT_EQ(decodeRecords(*text), twoRecords());
}

TEST(RecordsCodec, EmptyListIsAnEmptyArray)
{
    EXPECT_EQ(encodeRecords({}), QByteArray("[]"));
    // An empty list is a success that holds no records, unlike the empty optional a damaged file
    // gives.
    const auto empty = decodeRecords(" [\n] \n");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(RecordsCodec, ForgivingReaderWritesBackCanonical)
{
    // Another writer's file: any order, whitespace, escaped slashes, nulls for optionals, an
    // unknown key, a lower-case id, a stored `sample: false`, and a record with only the
    // required keys.
    const QByteArray handWritten = R"(
    [
      {
        "onThisDay" : false,
        "added" : 786000000.123456789,
        "note" : "",
        "caption" : "Road \/ trip",
        "at" : 3.0,
        "file" : "\/old\/place\/B.jpg",
        "id" : "9b8a7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d",
        "date" : null,
        "birthday" : null,
        "scale" : null,
        "sample" : false,
        "favourite" : {"stars": [1, 2, 3]}
      },
      {"id":"00112233-4455-6677-8899-AABBCCDDEEFF","file":"C.jpg","at":-4,"caption":"","note":"",
       "added":0,"onThisDay":true}
    ]
    )";
    const auto records = decodeRecords(handWritten);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);

    const PhotoRecord& first = records->at(0);
    EXPECT_EQ(first.id, idA);
    EXPECT_EQ(first.file, QStringLiteral("/old/place/B.jpg"));
    EXPECT_EQ(first.at, 3);
    EXPECT_EQ(first.caption, QStringLiteral("Road / trip"));
    EXPECT_EQ(first.added, 786000000.123456789);
    EXPECT_FALSE(first.date);
    EXPECT_FALSE(first.birthday);
    EXPECT_FALSE(first.scale);
    // A stored false is kept apart from a missing key, so it is written back below as
    // "sample":false, while isSample() reads it as no sample.
    ASSERT_TRUE(first.sample);
    EXPECT_FALSE(*first.sample);
    EXPECT_FALSE(first.isSample());

    const PhotoRecord& second = records->at(1);
    EXPECT_EQ(second.at, -4);
    EXPECT_TRUE(second.onThisDay);
    EXPECT_FALSE(second.date || second.birthday || second.scale || second.sample);

    const std::optional<QByteArray> written = encodeRecords(*records);
    ASSERT_TRUE(written);
    // The unknown key and the nulls are gone, and 3.0 has become 3. 786000000.123456789 shortens
    // to 786000000.1234568 because doubles of this size lie about 0.00000012 apart, so both texts
    // read as the same number.
    EXPECT_EQ(
        *written,
        QByteArray(R"([{"id":"9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D","file":"/old/place/B.jpg","at":3,)"
                   R"("caption":"Road / trip","note":"","added":786000000.1234568,"onThisDay":false,)"
                   R"("sample":false},)"
                   R"({"id":"00112233-4455-6677-8899-AABBCCDDEEFF","file":"C.jpg","at":-4,"caption":"",)"
                   R"("note":"","added":0,"onThisDay":true}])"));
}

TEST(RecordsCodec, NumbersRoundTripExactlyAsValidJson)
{
    // Strict JSON number grammar: the reader we use is more lenient than others might be.
    const QRegularExpression jsonNumberForm(
        QStringLiteral(R"(^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?$)"));
    // The values reach from the smallest positive double, 5e-324, to the largest. 9007199254740993
    // is 2^53 + 1, which no double holds: the literal is already rounded to 9007199254740992, and
    // that is what must come back.
    for (const double value :
         {786000000.123456789, 0.1, 1e-7, 1e300, 1.0 / 3, -63114076800.0, distantPast, 0.52, -1.5e-10, 5e-324,
          std::numeric_limits<double>::max(), 9007199254740993.0, 1e22, 123456.0, 0.0}) {
        PhotoRecord r;
        r.id = idA;
        r.date = value;
        r.added = value;
        r.scale = value;
        const QByteArray text = jsonNumber(value);
        EXPECT_TRUE(jsonNumberForm.match(QString::fromLatin1(text)).hasMatch()) << text.constData();
        // A refused encoding becomes empty text, which does not decode, so the ASSERT below
        // reports it before an empty optional is read.
        const auto back = decodeRecords(encodeRecords({r}).value_or(QByteArray()));
        ASSERT_TRUE(back) << text.constData();
        ASSERT_EQ(back->size(), 1u);
        EXPECT_EQ(back->front().date, value) << text.constData();
        EXPECT_EQ(back->front().added, value) << text.constData();
        EXPECT_EQ(back->front().scale, value) << text.constData();
    }
    // Whole numbers are written as integers, fractions in the fewest digits.
    EXPECT_EQ(jsonNumber(786000000.0), "786000000");
    EXPECT_EQ(jsonNumber(distantPast), "-63114076800");
    EXPECT_EQ(jsonNumber(0.1), "0.1");
    EXPECT_EQ(jsonNumber(786000000.123456789), "786000000.1234568");
}

TEST(RecordsCodec, NumbersJsonCannotHoldAreNotWritten)
{
    // JSON has no form for NaN or infinity. The negation below turns infinity into minus infinity,
    // so that is covered too.
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        PhotoRecord dated;
        dated.date = bad;
        EXPECT_FALSE(encodeRecords({dated}));
        PhotoRecord added;
        added.added = -bad;
        EXPECT_FALSE(encodeRecords({added}));
        PhotoRecord sized;
        sized.scale = bad;
        EXPECT_FALSE(encodeRecords({sized}));
        EXPECT_TRUE(jsonNumber(bad).isEmpty());
    }
}

// A valid record as key/value texts, so each case changes exactly one thing.
using Fields = std::vector<std::pair<std::string, std::string>>;
// The values are raw JSON, quotes included, so a case can put in a value of the wrong type. The
// optional keys are left out here and withField appends them.
const Fields validFields = {{"id", R"("9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D")"},
                            {"file", R"("A.jpg")"},
                            {"at", "5"},
                            {"caption", R"("c")"},
                            {"note", R"("n")"},
                            {"added", "0"},
                            {"onThisDay", "false"}};

// Replaces the value of a key listed in validFields, drops that key when `value` is empty, and
// appends a key not listed, such as date. An empty key without a value matches nothing and gives
// the valid record unchanged.
QByteArray withField(const std::string& key, const std::optional<std::string>& value)
{
    std::string text = "[{";
    bool replaced = false;
    for (const auto& [k, v] : validFields) {
        std::string field = k == key ? value.value_or("") : v;
        replaced = replaced || k == key;
        if (field.empty()) continue;
        // The opening "[{" is two characters, so a longer text already holds a field and needs a
        // comma. This stays right when the first field, id, is dropped.
        if (text.size() > 2) text += ',';
        text += '"' + k + "\":" + field;
    }
    if (!replaced && value) {
        if (text.size() > 2) text += ',';
        text += '"' + key + "\":" + *value;
    }
    return QByteArray::fromStdString(text + "}]");
}

TEST(RecordsCodec, WholeNumbersForTheRopeIndex)
{
    struct Case
    {
        const char* text;
        int at;
    };
    // Whole values are accepted in several spellings, so 1E1 is 10. Those beyond int are clamped:
    // -2147483649, one below INT_MIN, reads as INT_MIN. Beyond 64 bits the value is refused
    // instead, as 1e300 shows in the damaged cases.
    for (const Case& c : {Case{"3", 3}, Case{"3.0", 3}, Case{"1E1", 10}, Case{"-0", 0}, Case{"-7", -7},
                          Case{"9223372036854775807", INT_MAX}, Case{"-2147483649", INT_MIN}}) {
        const auto records = decodeRecords(withField("at", std::string(c.text)));
        ASSERT_TRUE(records) << c.text;
        EXPECT_EQ(records->front().at, c.at) << c.text;
    }
}

TEST(RecordsCodec, DamagedFilesFailAsAWhole)
{
    // Sanity: the fixture itself decodes.
    ASSERT_TRUE(decodeRecords(withField("", std::nullopt)));

    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // Null is refused for a required key though the optional ones accept it, and an optional of
    // the wrong type also fails the file. The id must have its hyphens in place: the same digits
    // in braces, without hyphens or with one hyphen a place off are refused.
    const std::vector<Case> cases = {
        {"not JSON", "photos"},
        {"truncated", "[{\"id\":"},
        {"garbage after the array", withField("", std::nullopt) + "x"},
        {"top level object", R"({"id":"9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D"})"},
        {"element not an object", "[1]"},
        {"no id", withField("id", std::nullopt)},
        {"no file", withField("file", std::nullopt)},
        {"no at", withField("at", std::nullopt)},
        {"no caption", withField("caption", std::nullopt)},
        {"no note", withField("note", std::nullopt)},
        {"no added", withField("added", std::nullopt)},
        {"no onThisDay", withField("onThisDay", std::nullopt)},
        {"required null", withField("note", "null")},
        {"at as text", withField("at", R"("3")")},
        {"at with a fraction", withField("at", "3.5")},
        {"at beyond 64 bits", withField("at", "1e300")},
        {"at as flag", withField("at", "true")},
        {"file as number", withField("file", "7")},
        {"added as text", withField("added", R"("786000000")")},
        {"date as text", withField("date", R"("2019-07-04")")},
        {"birthday as number", withField("birthday", "704")},
        {"onThisDay as number", withField("onThisDay", "0")},
        {"scale as text", withField("scale", R"("1.2")")},
        {"sample as text", withField("sample", R"("true")")},
        {"id not text", withField("id", "12")},
        {"id not a UUID", withField("id", R"("photo-1")")},
        {"id with braces", withField("id", R"("{9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D}")")},
        {"id without hyphens", withField("id", R"("9B8A7C6D5E4F4A3B9C2D1E0F9A8B7C6D")")},
        {"id with a non-hex digit", withField("id", R"("9B8A7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6G")")},
        {"id hyphen misplaced", withField("id", R"("9B8A7C6-D5E4F-4A3B-9C2D-1E0F9A8B7C6D")")},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(decodeRecords(c.bytes)) << c.what;

    // One bad record spoils its good neighbours too.
    const QByteArray good = withField("", std::nullopt);
    const QByteArray bad = withField("note", std::nullopt);
    // Cutting the closing bracket of one array and the opening bracket of the other gives
    // "[{...},{...}]", a well-formed array of two. The failure therefore comes from the missing
    // note and not from broken syntax.
    const QByteArray mixed = good.chopped(1) + "," + bad.mid(1);
    EXPECT_FALSE(decodeRecords(mixed));
}

} // namespace

TEST(RecordsCodec, TextWithUnpairedSurrogatesRoundTrips)
{
    // A hand-edited caption may hold half of a surrogate pair ("\ud800"), which has no UTF-8 form.
    struct Case
    {
        QString text;
        const char* written;
    };
    // Halves in the wrong order, dc00 before d83d, form no pair and are escaped one by one. In the
    // last case the whole pair stays as UTF-8 and just the stray half after it is escaped.
    const Case cases[] = {
        {QString(QChar(0xd800)), R"("\ud800")"},
        {QString(QChar(0xdc00)) + QChar(0xd83d), R"("\udc00\ud83d")"},
        {QStringLiteral("a") + QChar(0xd83d) + QStringLiteral("b"), R"("a\ud83db")"},
        {QString::fromUtf8("\xf0\x9f\x98\x80") + QChar(0xde00), "\"\xf0\x9f\x98\x80\\ude00\""},
    };
    for (const Case& c : cases) {
        PhotoRecord record = twoRecords().front();
        record.caption = c.text;
        const std::optional<QByteArray> text = encodeRecords({record});
        ASSERT_TRUE(text);
        // The key before and the comma after tie the match to the whole caption value, which works
        // because another key follows caption in the written order.
        EXPECT_TRUE(text->contains(QByteArray(",\"caption\":") + c.written + ",")) << text->constData();
        const auto back = decodeRecords(*text);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), 1u);
        EXPECT_EQ(back->front().caption, c.text) << c.written;
    }
}

TEST(ReferenceSeconds, FromTheEpochAgreesWithTheDateTime)
{
    // The frame clock counts from milliseconds since 1970; stored dates from 2001 in UTC. Both
    // must name the same instant, before and after the reference date and in a local zone.
    const QDateTime instants[] = {
        referenceDate(),
        QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(2026, 12, 16), QTime(1, 2, 3, 456), Qt::UTC),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::LocalTime),
    };
    for (const QDateTime& t : instants)
        EXPECT_EQ(referenceSecondsFromEpoch(t.toMSecsSinceEpoch()), toReferenceSeconds(t))
            << t.toString(Qt::ISODateWithMs).toStdString();
    // The loop would still pass if both conversions were off by the same amount; this fixes the
    // zero point.
    EXPECT_EQ(referenceSecondsFromEpoch(referenceDate().toMSecsSinceEpoch()), 0.0);
}
