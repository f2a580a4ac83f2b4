/*
 * Writes photo records as canonical JSON by hand and reads them back through Qt's JSON parser.
 * Encoding appends each member to one growing byte array, so the order of the append calls is the
 * key order in the file. Decoding parses the whole document, then hands each array element to a
 * reader that gathers type errors in one flag. Both directions are all or nothing: one number that
 * can't be written, or one bad record, gives no result instead of a partial list.
 */
#include "store/records_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Doubles up to here are whole numbers exactly, so the integer text is the same value.
constexpr double exactIntegers = 9007199254740992.0; // 2^53
// One past the largest qint64, which itself has no exact double. Compared with `<` below and `>=`
// above, it admits -2^63 and refuses 2^63.
constexpr double int64Bound = 9223372036854775808.0; // 2^63

// Escapes in UTF-16 and converts once at the end, so both halves of a surrogate pair reach
// `toUtf8` together.
void appendString(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate that is not half of a pair has no UTF-8 form (it would be written as a
        // replacement character); its escape is valid JSON and reads back as the same QChar.
        const bool pairStart = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        // The pair is copied whole and the index moved past its low half, which would otherwise
        // come up next as a lone surrogate and be escaped.
        if (pairStart) {
            escaped += c;
            escaped += text.at(++i);
            continue;
        }
        if (c.isSurrogate()) {
            escaped += u"\\u";
            // The shifts pick the hex digits from the highest down: 0xD83D gives d, 8, 3, d.
            for (const int shift : {12, 8, 4, 0})
                escaped += QChar::fromLatin1(hex[(c.unicode() >> shift) & 0xf]);
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            escaped += u"\\\"";
            break;
        case u'\\':
            escaped += u"\\\\";
            break;
        case u'\b':
            escaped += u"\\b";
            break;
        case u'\f':
            escaped += u"\\f";
            break;
        case u'\n':
            escaped += u"\\n";
            break;
        case u'\r':
            escaped += u"\\r";
            break;
        case u'\t':
            escaped += u"\\t";
            break;
        default:
            if (c.unicode() < 0x20) {
                escaped += u"\\u00";
                escaped += QChar::fromLatin1(hex[c.unicode() >> 4]);
                escaped += QChar::fromLatin1(hex[c.unicode() & 0xf]);
            } else {
                escaped += c;
            }
        }
    }
    escaped += u'"';
    out += escaped.toUtf8();
}

void appendKey(QByteArray& out, const char* key)
{
    // Only the last byte decides on the comma, so the opening brace must directly precede the
    // first key. A text value ending in a brace can't mislead this, as its closing quote comes
    // last.
    if (!out.endsWith('{')) out += ',';
    out += '"';
    out += key;
    out += "\":";
}

// Converts the number before touching `out`, so a refused value leaves no key without a value
// behind.
bool appendNumber(QByteArray& out, const char* key, double value)
{
    const QByteArray text = jsonNumber(value);
    if (text.isEmpty()) return false;
    appendKey(out, key);
    out += text;
    return true;
}

void appendBool(QByteArray& out, const char* key, bool value)
{
    appendKey(out, key);
    out += value ? "true" : "false";
}

// Checks the form ahead of `QUuid::fromString`, which also accepts braces and answers unreadable
// text with a null id instead of an error.
bool isCanonicalUuid(const QString& text)
{
    if (text.size() != 36) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hexDigit =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hexDigit) return false;
    }
    return true;
}

// One record's decoding; any failure spoils the whole file, so the first one ends it.
class RecordReader
{
public:
    explicit RecordReader(const QJsonObject& object) : object_(object) {}

    bool ok() const { return ok_; }

    // A missing key gives an undefined value, which fails the type test like a wrong type does.
    // The empty string returned then is only a filler; `ok()` tells the two apart.
    QString string(const char* key)
    {
        const QJsonValue v = object_.value(QLatin1String(key));
        if (!v.isString()) ok_ = false;
        return v.toString();
    }
    // Absent and null end here without an error; any other value goes through `string`, so a wrong
    // type still spoils the record.
    std::optional<QString> optionalString(const char* key)
    {
        const QJsonValue v = object_.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        return string(key);
    }

    double number(const char* key)
    {
        const QJsonValue v = object_.value(QLatin1String(key));
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d)) ok_ = false;
        return d;
    }
    std::optional<double> optionalNumber(const char* key)
    {
        const QJsonValue v = object_.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        return number(key);
    }

    bool boolean(const char* key)
    {
        const QJsonValue v = object_.value(QLatin1String(key));
        if (!v.isBool()) ok_ = false;
        return v.toBool();
    }
    std::optional<bool> optionalBoolean(const char* key)
    {
        const QJsonValue v = object_.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        return boolean(key);
    }

    int wholeNumber(const char* key)
    {
        const QJsonValue v = object_.value(QLatin1String(key));
        if (!v.isDouble()) {
            ok_ = false;
            return 0;
        }
        // The parser keeps integral numbers that fit 64 bits as integers (3.0 and 1E2 included),
        // so the double branch only meets fractions and numbers beyond that range.
        const QVariant variant = v.toVariant();
        qint64 n = 0;
        if (variant.typeId() == QMetaType::LongLong) {
            n = variant.toLongLong();
        } else {
            const double d = v.toDouble();
            // The range is tested before the cast, which is undefined for a double outside qint64.
            // 1e19 is whole but above 2^63 (about 9.22e18), so it is refused.
            if (!std::isfinite(d) || d != std::trunc(d) || d < -int64Bound || d >= int64Bound) {
                ok_ = false;
                return 0;
            }
            n = static_cast<qint64>(d);
        }
        // Clamping comes before narrowing: 5000000000 becomes 2147483647, where a bare cast would
        // wrap to 705032704.
        return static_cast<int>(std::clamp<qint64>(n, INT_MIN, INT_MAX));
    }

private:
    // Held by reference, so the object must outlive the reader; `decodeRecord` keeps it in a
    // local.
    const QJsonObject& object_;
    bool ok_ = true;
};

std::optional<PhotoRecord> decodeRecord(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    RecordReader read(object);
    PhotoRecord r;
    const QString id = read.string("id");
    // An id of the wrong type arrives as an empty string and fails the length test here.
    if (!isCanonicalUuid(id)) return std::nullopt;
    r.id = QUuid::fromString(id);
    r.file = read.string("file");
    r.at = read.wholeNumber("at");
    r.caption = read.string("caption");
    r.note = read.string("note");
    r.date = read.optionalNumber("date");
    r.birthday = read.optionalString("birthday");
    r.added = read.number("added");
    r.onThisDay = read.boolean("onThisDay");
    r.scale = read.optionalNumber("scale");
    r.sample = read.optionalBoolean("sample");
    // Until this test the record may hold filler values from failed reads, so it must not be
    // returned earlier.
    if (!read.ok()) return std::nullopt;
    return r;
}

} // namespace

QByteArray jsonNumber(double value)
{
    // The empty result is the failure signal `appendNumber` looks for.
    if (!std::isfinite(value)) return {};
    // The bound also keeps the cast within qint64. `distantPast` takes this path and is written as
    // -63114076800.
    if (value == std::trunc(value) && std::fabs(value) < exactIntegers)
        return QByteArray::number(static_cast<qint64>(value));
    // Shortest round-trip digits; the 'g' form is always a valid JSON number ("1e-07", "1e+300").
    return QString::number(value, 'g', QLocale::FloatingPointShortest).toLatin1();
}

// An empty list gives `[]`, which decodes to an empty list again.
std::optional<QByteArray> encodeRecords(const std::vector<PhotoRecord>& records)
{
    QByteArray out = "[";
    for (const PhotoRecord& r : records) {
        // The opening bracket is one byte, so a larger size means a record has already been
        // written.
        if (out.size() > 1) out += ',';
        out += '{';
        appendKey(out, "id");
        appendString(out, r.id.toString(QUuid::WithoutBraces).toUpper());
        appendKey(out, "file");
        appendString(out, r.file);
        appendKey(out, "at");
        out += QByteArray::number(r.at);
        appendKey(out, "caption");
        appendString(out, r.caption);
        appendKey(out, "note");
        appendString(out, r.note);
        if (r.date && !appendNumber(out, "date", *r.date)) return std::nullopt;
        if (r.birthday) {
            appendKey(out, "birthday");
            appendString(out, *r.birthday);
        }
        if (!appendNumber(out, "added", r.added)) return std::nullopt;
        appendBool(out, "onThisDay", r.onThisDay);
        if (r.scale && !appendNumber(out, "scale", *r.scale)) return std::nullopt;
        if (r.sample) appendBool(out, "sample", *r.sample);
        out += '}';
    }
    out += ']';
    return out;
}

std::optional<std::vector<PhotoRecord>> decodeRecords(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Empty input is a parse error and gives no result, unlike `[]`, so callers can tell a damaged
    // file from one without photos.
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    const QJsonArray array = document.array();
    std::vector<PhotoRecord> records;
    records.reserve(static_cast<size_t>(array.size()));
    for (const QJsonValue& value : array) {
        std::optional<PhotoRecord> record = decodeRecord(value);
        if (!record) return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}
