/*
 * Checks the wire form of an instance message by encoding file lists and parsing them back, and by
 * parsing hand-written bytes. The parser has three outcomes: complete, incomplete when more bytes
 * could still finish the message, and refused when none could. Encoding has limits of its own, so
 * an oversized list is shortened and still parses.
 */
#include "app/instance_message.h"

#include <gtest/gtest.h>

namespace {

using Parse = InstanceMessage::Parse;

InstanceMessage openOf(QStringList files)
{
    return InstanceMessage{InstanceMessage::Kind::open, std::move(files)};
}

TEST(InstanceMessage, PathsComeThroughWhateverTheyHoldAndInPieces)
{
    // Each path strains the format: a newline would split a line, a percent sign starts an escape,
    // and a final dot resembles the lone "." line that ends the list.
    const QStringList files = {"/home/a/Pictures/beach.jpg", "/home/a/with space/and\nnewline.png",
                               QString::fromUtf8("/home/a/Fotos/Grüße ☃.webp"), "/tmp/50%/.hidden",
                               "/a/dot/line/."};
    const QByteArray wire = openOf(files).encode();
    InstanceMessage got;
    ASSERT_EQ(InstanceMessage::parse(wire, got), Parse::complete);
    EXPECT_EQ(got.kind, InstanceMessage::Kind::open);
    EXPECT_EQ(got.files, files);
    // Every cut short of the whole message waits for more.
    for (qsizetype n = 0; n < wire.size(); ++n)
        EXPECT_EQ(InstanceMessage::parse(wire.first(n), got), Parse::incomplete) << n;

    ASSERT_EQ(InstanceMessage::parse(InstanceMessage{}.encode(), got), Parse::complete);
    EXPECT_EQ(got.kind, InstanceMessage::Kind::reopen);
}

TEST(InstanceMessage, AnythingMalformedIsRefusedWhole)
{
    // One byte over the limit, since the slash comes on top of maxPathBytes letters.
    const QByteArray tooLong = "/" + QByteArray(InstanceMessage::maxPathBytes, 'a');
    struct Case
    {
        const char* why;
        QByteArray wire;
    } cases[] = {
        {"unknown command", "delete\n"},
        {"unknown command, cut short", "rm -"},
        {"a relative path", "open\nPictures/a.jpg\n.\n"},
        {"an empty path", "open\n\n.\n"},
        {"a NUL byte", "open\n/a%00b.jpg\n.\n"},
        {"not UTF-8", "open\n/a%FF%FE.jpg\n.\n"},
        {"raw bytes on the wire", "open\n/a b.jpg\n.\n"},
        {"a path longer than the system's", "open\n" + tooLong + "\n.\n"},
        {"something after the end", "open\n/a.jpg\n.\nreopen\n"},
        {"something after reopen", "reopen\n/a.jpg\n"},
        {"more than the most bytes", "open\n/" + QByteArray(InstanceMessage::maxBytes, 'a')},
    };
    for (const Case& c : cases) {
        InstanceMessage got;
        EXPECT_EQ(InstanceMessage::parse(c.wire, got), Parse::refused) << c.why;
    }
}

TEST(InstanceMessage, AHugeChoiceIsCutToWhatAMessageMayCarry)
{
    QStringList files;
    for (int i = 0; i < InstanceMessage::maxFiles + 50; ++i)
        files.append(QStringLiteral("/home/a/Pictures/photo-%1.jpg").arg(i));
    InstanceMessage got;
    ASSERT_EQ(InstanceMessage::parse(openOf(files).encode(), got), Parse::complete);
    EXPECT_EQ(got.files, files.first(InstanceMessage::maxFiles));

    // Long paths reach the byte limit first; the files that fit come in their order.
    const QString deep = u'/' + QString(InstanceMessage::maxPathBytes - 10, u'x') + u'/';
    QStringList long_;
    for (int i = 0; i < 400; ++i)
        long_.append(deep + QString::number(i));
    const QByteArray wire = openOf(long_).encode();
    EXPECT_LE(wire.size(), InstanceMessage::maxBytes);
    // got still holds the previous list, so the comparison below also shows that parsing replaces
    // it.
    ASSERT_EQ(InstanceMessage::parse(wire, got), Parse::complete);
    // Fewer than 400 proves the cut happened; more than 200 guards against dropping far too much.
    ASSERT_GT(got.files.size(), 200);
    ASSERT_LT(got.files.size(), 400);
    EXPECT_EQ(got.files, long_.first(got.files.size()));
}

} // namespace
