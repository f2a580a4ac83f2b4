/*
 * Turns settings text into a key map and back by cutting it into classified lines that keep their
 * raw bytes. parse decodes the entry lines; patch works on the same kind of lines, replaces the
 * text of changed entries, drops or inserts others and joins what is left. QSettings reaches both
 * through readConf and writeConf, and writeConf hands patch the contents of the file about to be
 * replaced. Whether an entry changed is decided by comparing escapedValue forms, so parseValue has
 * to stay the inverse of appendEscaped and storedText.
 */
#include "store/conf_format.h"

#include <QFile>
#include <QFileDevice>
#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

namespace conf {
namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

// ---- Keys -------------------------------------------------------------------------------------

QByteArray escapedKey(const QString& key)
{
    // A '/' separates the parts of a key, so it is written as a backslash, and a real backslash
    // becomes %5C. Other characters outside the plain set are escaped per UTF-16 unit: "a b/é"
    // becomes "a%20b\%E9", and a character beyond U+FFFF becomes two %U escapes. As ';', '#', '['
    // and '=' are escaped too, a written key cannot be taken for a comment, a header or the end of
    // the key.
    QByteArray out;
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                   c == u'_' || c == u'-' || c == u'.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        } else {
            out += "%U" + QByteArray::number(c, 16).rightJustified(4, '0').toUpper();
        }
    }
    return out;
}

// Spaces around the raw key are dropped; those that belong to the key survive because escapedKey
// writes them as %20. A percent sign without usable digits after it stands for itself.
QString unescapedKey(const QString& raw)
{
    const QString s = raw.trimmed();
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'\\') {
            out += u'/';
        } else if (c == u'%' && i + 5 < s.size() && s.at(i + 1) == u'U') {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                // Steps over the U and its four digits; the loop's own increment passes the
                // percent sign.
                i += 5;
            } else {
                out += c;
            }
        } else if (c == u'%' && i + 2 < s.size() && isHexDigit(s.at(i + 1)) && isHexDigit(s.at(i + 2))) {
            out += QChar(char16_t(s.mid(i + 1, 2).toUInt(nullptr, 16)));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// ---- Values -----------------------------------------------------------------------------------

void appendEscaped(const QString& s, QByteArray& out)
{
    QString o; // escapes are ASCII; the rest is encoded as UTF-8 at the end, surrogate pairs whole
    // Set when the bare text would be misread: parseValue splits at an unquoted comma, stops at an
    // unquoted semicolon and trims unquoted spaces at the ends.
    bool quote = false;
    bool hexFollows = false; // the previous character was a \x escape, which a hex digit would extend
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c == u';' || c == u',' || c == u'=') quote = true;
        // The reader takes up to four hex digits after \x, so a digit that follows an escape is
        // escaped as well. U+0001 followed by "b2" is written \x1\x62\x32; plain \x1b2 would read
        // back as one character. The flag stays set here, since this escape could be extended in
        // the same way.
        if (hexFollows && isHexDigit(qc)) {
            o += QStringLiteral("\\x") + QString::number(c, 16);
            continue;
        }
        hexFollows = false;
        switch (c) {
        case u'\a':
            o += u"\\a";
            break;
        case u'\b':
            o += u"\\b";
            break;
        case u'\f':
            o += u"\\f";
            break;
        case u'\n':
            o += u"\\n";
            break;
        case u'\r':
            o += u"\\r";
            break;
        case u'\t':
            o += u"\\t";
            break;
        case u'\v':
            o += u"\\v";
            break;
        case u'"':
        case u'\\':
            o += u'\\';
            o += qc;
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                o += QStringLiteral("\\x") + QString::number(c, 16);
                hexFollows = true;
            } else {
                o += qc;
            }
        }
    }
    if (quote || o.startsWith(u' ') || o.endsWith(u' ')) {
        o.prepend(u'"');
        o += u'"';
    }
    out += o.toUtf8();
}

// Doubling keeps a text that happens to read "@Invalid()" apart from the marker: it is stored as
// "@@Invalid()", and textValue takes one '@' off again.
QString storedText(const QVariant& v)
{
    QString s = v.toString();
    // A leading '@' marks the typed forms (@Invalid(), …), so a text that starts with one has it doubled.
    if (s.startsWith(u'@')) s.prepend(u'@');
    return s;
}

// The marker is tested first and must match the whole text. Other texts with a single leading '@'
// are returned unchanged.
QVariant textValue(const QString& s)
{
    if (s == u"@Invalid()") return {};
    if (s.startsWith(u"@@")) return s.mid(1);
    return s;
}

/// A value as it follows `key=`: a list when an unquoted comma separates items, else text.
QVariant parseValue(const QString& v)
{
    QStringList items;
    QString cur;
    // Spaces typed around an item are trimmed, but not those inside quotes or written as escapes.
    // For a "b " with a space after the closing quote, cur ends up five characters long and kept
    // is 4, so only the last space goes.
    qsizetype kept = 0; // cur's length up to its last quoted or escaped character
    bool quoted = false;
    bool list = false;
    qsizetype i = 0;
    while (i < v.size() && isSpace(v.at(i)))
        ++i;
    auto finishItem = [&] {
        qsizetype end = cur.size();
        while (end > kept && isSpace(cur.at(end - 1)))
            --end;
        items.append(cur.left(end));
        cur.clear();
        kept = 0;
    };
    for (; i < v.size(); ++i) {
        const QChar c = v.at(i);
        if (c == u'"') {
            quoted = !quoted;
            // Runs for the opening and the closing quote, so everything up to either one is
            // protected from trimming. The quote itself is not stored, and quotes may start in the
            // middle of an item.
            kept = cur.size();
        } else if (c == u'\\' && i + 1 < v.size()) {
            const QChar n = v.at(++i);
            switch (n.unicode()) {
            case u'a':
                cur += u'\a';
                break;
            case u'b':
                cur += u'\b';
                break;
            case u'f':
                cur += u'\f';
                break;
            case u'n':
                cur += u'\n';
                break;
            case u'r':
                cur += u'\r';
                break;
            case u't':
                cur += u'\t';
                break;
            case u'v':
                cur += u'\v';
                break;
            case u'x': {
                // Here i is at the x, so j may cover up to four digits: \x41 gives "A". With no
                // digit after the x nothing is added. Setting i to j - 1 leaves it on the last
                // character used, for the loop to step past.
                qsizetype j = i + 1;
                while (j < v.size() && j < i + 5 && isHexDigit(v.at(j)))
                    ++j;
                if (j > i + 1) cur += QChar(char16_t(v.mid(i + 1, j - i - 1).toUInt(nullptr, 16)));
                i = j - 1;
                break;
            }
            default:
                if (n >= u'0' && n <= u'7') {
                    // An octal escape takes up to three digits, and n is already the first of
                    // them, so the scan starts at i itself: \101 is 65, "A".
                    qsizetype j = i;
                    while (j < v.size() && j < i + 3 && v.at(j) >= u'0' && v.at(j) <= u'7')
                        ++j;
                    cur += QChar(char16_t(v.mid(i, j - i).toUInt(nullptr, 8)));
                    i = j - 1;
                } else {
                    cur += n; // \" \' \\ \? and anything else stand for themselves
                }
            }
            kept = cur.size();
        } else if (!quoted && c == u';') {
            break; // the rest of the line is a comment
        } else if (!quoted && c == u',') {
            // One unquoted comma is enough to make a list, even with nothing behind it: "a," gives
            // "a" and an empty item.
            list = true;
            finishItem();
            while (i + 1 < v.size() && isSpace(v.at(i + 1)))
                ++i;
        } else {
            cur += c;
        }
    }
    // The last item has no comma to end it. Finishing it here also means that items is never
    // empty, so an empty value yields an empty text.
    finishItem();
    if (!list) return textValue(items.constFirst());
    // Within a list only the doubled '@' is undone; "@Invalid()" as one item stays text.
    QStringList out;
    for (const QString& item : std::as_const(items))
        out.append(item.startsWith(u"@@") ? item.mid(1) : item);
    return out;
}

// ---- Lines ------------------------------------------------------------------------------------

struct Line
{
    // Only Entry lines carry a key and value. Other is what remains when no test in splitLines
    // claims a line, and such a line is passed through by patch untouched.
    enum Kind { Blank, Comment, Header, Entry, Other };
    // The bytes that patch writes back, without the newline. A change to key or value has no
    // effect on the output unless this is rebuilt too.
    QByteArray text;
    Kind kind = Other;
    QString section; // the section the line is in (a header: the section it opens)
    QString key;     // an entry's full key: `key` or `section/key`
    QString value;   // an entry's raw value text
};

// Expects a trimmed text that starts with '['; without a closing bracket the rest of the line is
// the name. "[General]" in any case means the top level and gives an empty name, while
// "[%General]" is a section really called "General".
QString sectionName(const QString& header)
{
    QString name = header.mid(1);
    const qsizetype close = name.indexOf(u']');
    if (close >= 0) name.truncate(close);
    name = name.trimmed();
    if (name.compare(u"general", Qt::CaseInsensitive) == 0) return {};
    if (name.compare(u"%general", Qt::CaseInsensitive) == 0) return name.mid(1);
    return unescapedKey(name);
}

/// The position of the first '=' outside quotes, or -1.
qsizetype equalsAt(const QString& s)
{
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == u'"')
            quoted = !quoted;
        else if (s.at(i) == u'=' && !quoted)
            return i;
    }
    return -1;
}

// Classifies each line and carries the current section down from header to header. The text may
// lack a final newline, and one that has it yields no extra blank line; empty text yields no
// lines.
std::vector<Line> splitLines(const QByteArray& text)
{
    std::vector<Line> lines;
    QByteArray body = text;
    // A byte order mark would otherwise stick to the first line and hide a header or become part
    // of a key.
    if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    QString section;
    qsizetype pos = 0;
    while (pos < body.size()) {
        qsizetype end = body.indexOf('\n', pos);
        if (end < 0) end = body.size();
        Line line;
        line.text = body.mid(pos, end - pos);
        pos = end + 1;
        QString s = QString::fromUtf8(line.text);
        // Only the decoded copy loses the carriage return; line.text keeps it, so untouched lines
        // keep their line ending.
        if (s.endsWith(u'\r')) s.chop(1);
        const QString t = s.trimmed();
        if (t.isEmpty()) {
            line.kind = Line::Blank;
        } else if (t.startsWith(u';') || t.startsWith(u'#')) {
            line.kind = Line::Comment;
        } else if (t.startsWith(u'[')) {
            line.kind = Line::Header;
            section = sectionName(t);
        } else if (const qsizetype eq = equalsAt(s); eq > 0) {
            const QString key = unescapedKey(s.left(eq));
            // A line whose key is only spaces stays Other, as does one that starts with '=', which
            // the test for eq > 0 rules out.
            if (!key.isEmpty()) {
                line.kind = Line::Entry;
                line.key = section.isEmpty() ? key : section + u'/' + key;
                line.value = s.mid(eq + 1);
            }
        }
        // Set after the header was read, so a header counts as part of the section it opens; patch
        // relies on this to find the place for new keys.
        line.section = section;
        lines.push_back(std::move(line));
    }
    return lines;
}

// fullKey must begin with the section and a slash, which are cut off: "pins/12" in section "pins"
// is written with the key "12".
QByteArray entryLine(const QString& fullKey, const QString& section, const QVariant& value)
{
    const QString key = section.isEmpty() ? fullKey : fullKey.mid(section.size() + 1);
    return escapedKey(key) + '=' + escapedValue(value);
}

// A section literally named "general" needs the percent sign, or sectionName would read its keys
// as top-level ones.
QByteArray headerLine(const QString& section)
{
    if (section.compare(u"general", Qt::CaseInsensitive) == 0) return "[%" + section.toUtf8() + ']';
    return '[' + escapedKey(section) + ']';
}

// Only the first slash counts: "pins/a/b" belongs to "pins", and entryLine then writes its key as
// "a\b".
QString sectionOf(const QString& fullKey)
{
    const qsizetype slash = fullKey.indexOf(u'/');
    return slash < 0 ? QString() : fullKey.left(slash);
}

// No text is refused: lines that are not entries are skipped, so an odd line does not make the
// whole file fail to load.
bool readConf(QIODevice& device, QSettings::SettingsMap& map)
{
    map = parse(device.readAll());
    return true;
}

bool writeConf(QIODevice& device, const QSettings::SettingsMap& map)
{
    // The device is QSettings' temporary file; the file it will replace is read for what a
    // person wrote in it. An existing file that cannot be read is not replaced.
    QByteArray original;
    // For a device that is not a file this is null: original then stays empty, the whole map is
    // written afresh, and there is nothing to flush.
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (file) {
        QFile current(file->fileName());
        if (current.exists()) {
            if (!current.open(QIODevice::ReadOnly)) return false;
            original = current.readAll();
            if (current.error() != QFileDevice::NoError) return false;
        }
    }
    const QByteArray text = patch(original, map);
    if (device.write(text) != text.size()) return false;
    // The write is buffered: only a flush tells whether the disk took it.
    return !file || (file->flush() && file->error() == QFileDevice::NoError);
}

} // namespace

QSettings::Format format()
{
    // The static keeps the registration to a single call, so every caller gets the same format
    // value.
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("conf"), readConf, writeConf);
    return registered;
}

// An empty list and an invalid value share one form and both read back as invalid. Items are
// escaped one by one before joining, so "a,b" and "c" become "a,b", c with the quotes kept. A list
// of one item is written like plain text and reads back as a text, not a list.
QByteArray escapedValue(const QVariant& value)
{
    QByteArray out;
    const int type = value.typeId();
    if (!value.isValid()) return "@Invalid()";
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        if (items.isEmpty()) return "@Invalid()";
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0) out += ", ";
            appendEscaped(storedText(items.at(i)), out);
        }
        return out;
    }
    if (type == QMetaType::QVariantList) {
        appendEscaped(storedText(value.toList().constFirst()), out);
        return out;
    }
    appendEscaped(storedText(value), out);
    return out;
}

// A later duplicate of a key overwrites the earlier one, which matches the line that patch treats
// as decisive.
QSettings::SettingsMap parse(const QByteArray& text)
{
    QSettings::SettingsMap map;
    for (const Line& line : splitLines(text))
        if (line.kind == Line::Entry) map.insert(line.key, parseValue(line.value));
    return map;
}

QByteArray patch(const QByteArray& original, const QSettings::SettingsMap& values)
{
    std::vector<Line> lines = splitLines(original);

    // The line that decides each key is its last one; earlier duplicates are left as they are
    // unless the key goes.
    QHash<QString, size_t> last;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Entry) last.insert(lines[i].key, i);

    std::vector<Line> out;
    out.reserve(lines.size() + size_t(values.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        if (line.kind == Line::Entry) {
            const auto it = values.constFind(line.key);
            // Applies to each duplicate of a removed key; if an earlier one stayed, it would take
            // effect on the next read.
            if (it == values.cend()) continue;
            // Comparing the escaped forms ignores spelling and type: a hand-written "red" in
            // quotes equals the text red, so its line keeps the quotes.
            if (last.value(line.key) == i && escapedValue(parseValue(line.value)) != escapedValue(*it))
                line.text = entryLine(line.key, line.section, *it);
        }
        out.push_back(std::move(line));
    }

    // A section left with nothing but blank lines loses its header.
    for (size_t i = 0; i < out.size(); ++i) {
        // This runs before new keys are placed, so a section that lost its header here gets a new
        // one below. A comment under the header is enough to keep it.
        if (out[i].kind != Line::Header) continue;
        size_t j = i + 1;
        while (j < out.size() && out[j].kind == Line::Blank)
            ++j;
        if (j == out.size() || out[j].kind == Line::Header) {
            out.erase(out.begin() + std::ptrdiff_t(i), out.begin() + std::ptrdiff_t(j));
            // Looks at the same index again, where the next header now is. At index 0 the unsigned
            // value wraps, and the loop's increment brings it back to 0.
            --i;
        }
    }

    // New keys join the last block of their section, after its last entry.
    QStringList order; // sections of new keys, top level first
    QHash<QString, std::vector<QString>> added;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // last still lists every key of the original text, so those were already handled above.
        if (last.contains(it.key())) continue;
        const QString section = sectionOf(it.key());
        // The test has to come before the next line, which creates the section's entry; otherwise
        // the section would never get into order.
        if (!added.contains(section)) section.isEmpty() ? order.prepend(section) : order.append(section);
        added[section].push_back(it.key());
    }
    for (const QString& section : std::as_const(order)) {
        std::vector<Line> block;
        for (const QString& key : added.value(section)) {
            Line line;
            line.kind = Line::Entry;
            line.section = section;
            line.key = key;
            line.text = entryLine(key, section, values.value(key));
            block.push_back(std::move(line));
        }
        // The last match wins, so the new keys follow the final entry of the section's last block,
        // or its header if that has no entries. Comments and blank lines do not move the position.
        std::optional<size_t> at; // insert before this index
        bool hasHeader = false;
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i].section != section) continue;
            if (out[i].kind == Line::Header) {
                at = i + 1;
                hasHeader = true;
            } else if (out[i].kind == Line::Entry) {
                at = i + 1;
            }
        }
        if (section.isEmpty() && !at) {
            // No top-level entries yet: a [General] section goes before the first other one.
            size_t first = 0;
            // Lines above the first header, such as an opening comment, stay on top. With no
            // header in the text this reaches the end.
            while (first < out.size() && out[first].kind != Line::Header)
                ++first;
            Line header;
            header.kind = Line::Header;
            header.text = "[General]";
            block.insert(block.begin(), header);
            if (first < out.size()) {
                Line blank;
                blank.kind = Line::Blank;
                block.push_back(blank);
            }
            at = first;
        } else if (!at || (!hasHeader && !section.isEmpty())) {
            Line header;
            header.kind = Line::Header;
            header.section = section;
            header.text = headerLine(section);
            block.insert(block.begin(), header);
            // Separates the new section from what precedes it, unless a blank line is there
            // already or the text is empty.
            if (!out.empty() && out.back().kind != Line::Blank) {
                Line blank;
                blank.kind = Line::Blank;
                block.insert(block.begin(), blank);
            }
            at = out.size();
        }
        out.insert(out.begin() + std::ptrdiff_t(*at), block.begin(), block.end());
    }

    // Without this, blank lines left at the end by removed sections would remain. Every line then
    // gets a newline, including a last line that had none.
    while (!out.empty() && out.back().kind == Line::Blank)
        out.pop_back();
    QByteArray text;
    for (const Line& line : out) {
        text += line.text;
        text += '\n';
    }
    return text;
}

} // namespace conf
