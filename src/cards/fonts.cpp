#include "cards/fonts.h"

#include "cards/logging.h"

#include "store/config.h"
#include "store/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSet>

#include <algorithm>

namespace {

/// A font the program may ask for by its stored name: the family it goes by here, the weight
/// that picks the right face of that family, and how much larger it is set so that its letters
/// look as big as Kalam's at the same size.
struct Face
{
    std::string_view fontName;
    std::string_view family;
    QFont::Weight weight;
    double sizeFactor;
};

constexpr std::array<Face, 6> faces = {{
    {"Kalam-Regular", "Kalam", QFont::Normal, 1.0},
    {"PatrickHand-Regular", "Patrick Hand", QFont::Normal, 1.05},
    {"Caveat-Regular", "Caveat", QFont::Normal, 1.2},
    {"Noteworthy-Light", "Noteworthy", QFont::Light, 1.0},
    {"BradleyHandITCTT-Bold", "Bradley Hand", QFont::Bold, 1.04},
    {"Farsan-Regular", "Farsan", QFont::Normal, 1.0},
}};

// Characters the chosen font lacks are looked for in these, in this order.
constexpr std::array<std::string_view, 2> fallbackFonts = {"Kalam-Regular", "Farsan-Regular"};
constexpr std::string_view defaultFont = "Kalam-Regular";
constexpr std::string_view nameFamily = "Fraunces";

QString text(std::string_view s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

const Face* faceNamed(const QString& fontName)
{
    const auto it =
        std::find_if(faces.begin(), faces.end(), [&](const Face& f) { return text(f.fontName) == fontName; });
    return it == faces.end() ? nullptr : &*it;
}

struct Registry
{
    QSet<QString> tried;    // every file offered to the font database, registered or not
    QStringList registered; // those it accepted
    QSet<QString> families; // the families the font database knows, read once per registration
    bool familiesRead = false;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Whether a family is really there: its name listed by the font database, not merely something
// fontconfig would substitute for it.
bool available(std::string_view family)
{
    Registry& r = registry();
    if (!r.familiesRead) {
        const QStringList all = QFontDatabase::families();
        r.families = QSet<QString>(all.begin(), all.end());
        r.familiesRead = true;
    }
    return r.families.contains(text(family));
}

// QFont refuses sizes that aren't positive (with a warning on every call); a degenerate layout
// asking for one gets a font too small to see instead.
constexpr double smallestSize = 0.01;

QFont sized(QFont f, double size)
{
    f.setPointSizeF(std::max(size, smallestSize));
    return f;
}

QFont faceAt(const Face& face, double size)
{
    QFont f(text(face.family));
    f.setWeight(face.weight);
    return sized(f, size);
}

} // namespace

void registerFonts()
{
    // The font database belongs to the GUI application: the call made before it exists has
    // nothing to register with, and the one after launching does the work.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const QString folder = resourceFolder();
    if (folder.isEmpty()) return;
    const QFileInfoList entries =
        QDir(folder + QStringLiteral("/Fonts")).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    Registry& r = registry();
    for (const QFileInfo& entry : entries) {
        // Exactly "ttf": a font dropped in as .TTF or .otf is not one of ours.
        if (entry.suffix() != QLatin1String("ttf")) continue;
        const QString path = entry.absoluteFilePath();
        if (r.tried.contains(path)) continue;
        r.tried.insert(path);
        if (QFontDatabase::addApplicationFont(path) >= 0) {
            r.registered.append(path);
            r.familiesRead = false;
        } else {
            qCWarning(lcCards) << "font file not registered:" << path;
        }
    }
}

QStringList registeredFontFiles()
{
    return registry().registered;
}

QFont handwriting(double size, std::optional<QString> font)
{
    const QString name = font ? *font : cfg().font;
    const Face* chosen = faceNamed(name);
    QFont f;
    if (chosen && available(chosen->family))
        f = faceAt(*chosen, size * chosen->sizeFactor);
    else if (const Face* kalam = faceNamed(text(defaultFont)); available(kalam->family))
        f = faceAt(*kalam, size);
    else
        f = sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size);

    QStringList families{f.family()};
    for (std::string_view fallback : fallbackFonts) {
        const Face* face = faceNamed(text(fallback));
        const QString family = text(face->family);
        if (text(fallback) != name && available(face->family) && !families.contains(family))
            families.append(family);
    }
    if (families.size() > 1) f.setFamilies(families);
    return f;
}

QFont wordmark(double size)
{
    if (available(nameFamily)) {
        QFont f(text(nameFamily));
        // The file is a single face cut at weight 580; asking for that weight picks it and keeps
        // the renderer from emboldening it further.
        f.setWeight(QFont::Weight(580));
        return sized(f, size);
    }
    QFont f = sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size);
    f.setWeight(QFont::DemiBold);
    return f;
}
