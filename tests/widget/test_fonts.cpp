#include "cards/fonts.h"
#include "store/resources.h"
#include "support/scoped_env.h"
#include "support/temp_store.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QSet>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

namespace {

// The program's own resource folder: the source tree's, as a build run from its build folder
// finds it.
QString ownResources()
{
    const ScopedEnv none("STRANDEL_RESOURCES", std::nullopt);
    return resourceFolder();
}

// A card image: 72 dots per inch, where a point is one unit of the painter's coordinates.
QImage cardImage()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
}

// Which family draws each part of `text` when set in `font` on `device`, with the pixel size
// each was drawn at.
std::map<QString, double> drawnFamilies(const QString& text, const QFont& font, QPaintDevice* device)
{
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    std::map<QString, double> families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families[run.rawFont().familyName()] = run.rawFont().pixelSize();
    return families;
}

bool systemHas(const char* family)
{
    return QFontDatabase::families().contains(QLatin1String(family));
}

class Fonts : public testing::Test
{
protected:
    void SetUp() override
    {
        const ScopedEnv none("STRANDEL_RESOURCES", std::nullopt);
        registerFonts();
        ASSERT_TRUE(systemHas("Kalam"))
            << "resources/Fonts was not registered from " << ownResources().toStdString();
    }
};

TEST_F(Fonts, EachFontNameGivesItsFamilyAtItsSizeFactorWithTheOtherFallbacks)
{
    // Noteworthy and Bradley Hand are not shipped: they stand in for Kalam unless this system
    // happens to have them.
    const bool noteworthy = systemHas("Noteworthy");
    const bool bradley = systemHas("Bradley Hand");
    const QStringList kalamCascade{"Kalam", "Farsan"};
    struct Case
    {
        const char* name;
        double size;
        QString family;
        double points;
        QStringList families;
    };
    const Case cases[] = {
        {"Kalam-Regular", 20, "Kalam", 20, {"Kalam", "Farsan"}},
        {"PatrickHand-Regular", 20, "Patrick Hand", 21, {"Patrick Hand", "Kalam", "Farsan"}},
        {"PatrickHand-Regular", 13, "Patrick Hand", 13.65, {"Patrick Hand", "Kalam", "Farsan"}},
        {"Caveat-Regular", 20, "Caveat", 24, {"Caveat", "Kalam", "Farsan"}},
        {"Caveat-Regular", 9.5, "Caveat", 11.4, {"Caveat", "Kalam", "Farsan"}},
        noteworthy ? Case{"Noteworthy-Light", 20, "Noteworthy", 20, {"Noteworthy", "Kalam", "Farsan"}}
                   : Case{"Noteworthy-Light", 20, "Kalam", 20, kalamCascade},
        bradley ? Case{"BradleyHandITCTT-Bold", 20, "Bradley Hand", 20.8, {"Bradley Hand", "Kalam", "Farsan"}}
                : Case{"BradleyHandITCTT-Bold", 20, "Kalam", 20, kalamCascade},
        {"Comic Sans MS", 20, "Kalam", 20, kalamCascade},
        {"", 16, "Kalam", 16, kalamCascade},
    };
    QImage card = cardImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.size));
        const QFont f = handwriting(c.size, QString::fromLatin1(c.name));
        EXPECT_EQ(QFontInfo(f).family(), c.family);
        EXPECT_NEAR(f.pointSizeF(), c.points, 1e-9);
        EXPECT_EQ(f.families(), c.families);
        // On a card image the letters are drawn that many units tall, to the nearest whole unit
        // (the font engine sets glyphs at whole device pixels).
        const auto drawn = drawnFamilies(QStringLiteral("Hello"), f, &card);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn.begin()->first, c.family);
        EXPECT_EQ(drawn.begin()->second, std::round(c.points));
    }
}

TEST_F(Fonts, WithoutAFontNameTheSettingChooses)
{
    TempStore store;
    const bool noteworthy = systemHas("Noteworthy");
    struct Case
    {
        const char* setting;
        QString family;
        double points;
    };
    const Case cases[] = {
        {"Caveat-Regular", "Caveat", 24},
        {"PatrickHand-Regular", "Patrick Hand", 21},
        // A handwriting font this system doesn't have: Kalam at the size asked for, no factor.
        {"Noteworthy-Light", noteworthy ? "Noteworthy" : "Kalam", 20},
        // Not one of the handwriting fonts at all: the setting reads as Kalam.
        {"Papyrus", "Kalam", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        store.set("font", QString::fromLatin1(c.setting));
        const QFont f = handwriting(20);
        EXPECT_EQ(QFontInfo(f).family(), c.family);
        EXPECT_NEAR(f.pointSizeF(), c.points, 1e-9);
    }
}

TEST_F(Fonts, CharactersTheFontLacksAreDrawnFromKalamThenFarsanAtTheFontsSize)
{
    const char32_t ka = U'\u0915';    // DEVANAGARI LETTER KA
    const char32_t gujKa = U'\u0A95'; // GUJARATI LETTER KA
    const char32_t micro = U'\u00B5';
    const char32_t litre = U'\u2113'; // SCRIPT SMALL L
    const char32_t cCircumflex = U'\u0109';
    const auto has = [](const char* family, char32_t c) {
        return QRawFont::fromFont(QFont(QLatin1String(family))).supportsCharacter(c);
    };
    // What the shipped fonts cover, which is what makes each case below need its fallback. The
    // Latin-script cases matter most: for those the system's own fallback would pick a system
    // font (DejaVu and the like have all three), not the handwriting.
    ASSERT_FALSE(has("Caveat", ka));
    ASSERT_TRUE(has("Kalam", ka));
    ASSERT_FALSE(has("Kalam", gujKa));
    ASSERT_FALSE(has("Caveat", gujKa));
    ASSERT_TRUE(has("Farsan", gujKa));
    ASSERT_FALSE(has("Patrick Hand", micro));
    ASSERT_TRUE(has("Kalam", micro));
    ASSERT_FALSE(has("Caveat", litre));
    ASSERT_TRUE(has("Kalam", litre));
    ASSERT_FALSE(has("Kalam", cCircumflex));
    ASSERT_TRUE(has("Farsan", cCircumflex));

    struct Case
    {
        const char* font;
        QString text;
        std::map<QString, double> drawn;
    };
    const Case cases[] = {
        {"Caveat-Regular", QStringLiteral("Pepper \u0915\u092e\u0932"), {{"Caveat", 24}, {"Kalam", 24}}},
        {"Caveat-Regular", QStringLiteral("Chai \u0A9A\u0ABE"), {{"Caveat", 24}, {"Farsan", 24}}},
        {"Kalam-Regular", QStringLiteral("Chai \u0A9A\u0ABE"), {{"Kalam", 20}, {"Farsan", 20}}},
        {"PatrickHand-Regular", QStringLiteral("Trip \u0915"), {{"Patrick Hand", 21}, {"Kalam", 21}}},
        {"PatrickHand-Regular", QStringLiteral("Tiny: 5 \u00B5m"), {{"Patrick Hand", 21}, {"Kalam", 21}}},
        {"Caveat-Regular", QStringLiteral("Milk 2 \u2113"), {{"Caveat", 24}, {"Kalam", 24}}},
        {"Kalam-Regular", QStringLiteral("\u0108u vi? \u0109i tie"), {{"Kalam", 20}, {"Farsan", 20}}},
    };
    QImage card = cardImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + ": " + c.text.toStdString());
        const auto drawn = drawnFamilies(c.text, handwriting(20, QString::fromLatin1(c.font)), &card);
        ASSERT_EQ(drawn.size(), c.drawn.size());
        for (const auto& [family, size] : c.drawn) {
            ASSERT_TRUE(drawn.count(family)) << family.toStdString() << " drew nothing";
            EXPECT_NEAR(drawn.at(family), size, 0.02) << family.toStdString();
        }
    }
}

TEST_F(Fonts, WordmarkIsTheShippedFrauncesFace)
{
    const QFont f = wordmark(26);
    const QFontInfo info(f);
    EXPECT_EQ(info.family(), QStringLiteral("Fraunces"));
    EXPECT_FALSE(info.italic());
    EXPECT_NEAR(f.pointSizeF(), 26, 1e-9);
    QImage card = cardImage();
    const auto drawn = drawnFamilies(QStringLiteral("Strandel"), f, &card);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn.begin()->first, QStringLiteral("Fraunces"));
    EXPECT_NEAR(drawn.begin()->second, 26, 0.02);
    // The face is the static cut made for the program, not some other Fraunces on the system.
    EXPECT_TRUE(registeredFontFiles().contains(QDir(ownResources()).filePath("Fonts/Fraunces-Name.ttf")));
    EXPECT_EQ(QFontDatabase::styles(QStringLiteral("Fraunces")).size(), 1);
}

// A real font file under another family name: the same bytes with the family's name, in the
// name table's single-byte and UTF-16 records alike, swapped for another of the same length.
QByteArray renamedFont(const QString& file, const QString& from, const QString& to)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return {};
    QByteArray data = in.readAll();
    const auto utf16be = [](const QString& s) {
        QByteArray out;
        for (QChar ch : s) {
            out.append(char(ch.unicode() >> 8));
            out.append(char(ch.unicode() & 0xff));
        }
        return out;
    };
    data.replace(from.toLatin1(), to.toLatin1());
    data.replace(utf16be(from), utf16be(to));
    return data;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
}

TEST(FontRegistration, OnlyFilesEndingInLowerCaseTtfAreRegisteredAndEachOnlyOnce)
{
    const QString farsan = QDir(ownResources()).filePath("Fonts/Farsan-Regular.ttf");
    ASSERT_TRUE(QFile::exists(farsan));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Fonts"));
    const QString fonts = dir.filePath("Fonts");
    ASSERT_TRUE(writeFile(fonts + "/Extra.ttf", renamedFont(farsan, "Farsan", "Lowext")));
    ASSERT_TRUE(writeFile(fonts + "/Extra.TTF", renamedFont(farsan, "Farsan", "Uppext")));
    ASSERT_TRUE(writeFile(fonts + "/Extra.otf", renamedFont(farsan, "Farsan", "Otfext")));
    ASSERT_TRUE(writeFile(fonts + "/Extra.ttf.txt", renamedFont(farsan, "Farsan", "Txtext")));
    ASSERT_FALSE(systemHas("Lowext"));

    const ScopedEnv temp("STRANDEL_RESOURCES", QFile::encodeName(dir.path()));
    registerFonts();
    const QStringList once = registeredFontFiles();
    registerFonts();
    EXPECT_EQ(registeredFontFiles(), once);

    EXPECT_TRUE(systemHas("Lowext"));
    EXPECT_FALSE(systemHas("Uppext"));
    EXPECT_FALSE(systemHas("Otfext"));
    EXPECT_FALSE(systemHas("Txtext"));
    EXPECT_EQ(once.count(QDir(fonts).filePath("Extra.ttf")), 1);
    EXPECT_FALSE(once.contains(QDir(fonts).filePath("Extra.TTF")));
    // No path registered twice, whichever folder it came from.
    EXPECT_EQ(QSet<QString>(once.begin(), once.end()).size(), once.size());
}

TEST(FontRegistration, AResourceFolderWithoutFontsIsNotAnError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList before = registeredFontFiles();
    const ScopedEnv temp("STRANDEL_RESOURCES", QFile::encodeName(dir.path()));
    registerFonts();
    EXPECT_EQ(registeredFontFiles(), before);
}

} // namespace
