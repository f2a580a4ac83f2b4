#include "string_fixture.h"

#include "scene/layers.h"
#include "store/palettes.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <vector>

namespace {

class StringLayers : public StringFixture
{
protected:
    QImage render()
    {
        QImage img(view->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        view->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    }
    // The colour at the middle of the string, where nothing but the string is drawn.
    QColor middle(const QImage& img)
    {
        const QPoint p = view->state().rope.pts[15].toPoint();
        return img.pixelColor(p);
    }
};

void expectColor(QColor got, Rgb want)
{
    EXPECT_NEAR(got.redF(), want.r, 0.03);
    EXPECT_NEAR(got.greenF(), want.g, 0.03);
    EXPECT_NEAR(got.blueF(), want.b, 0.03);
    EXPECT_GT(got.alphaF(), 0.9);
}

TEST_F(StringLayers, StringColourAndItsFallback)
{
    store.set("thickness", 5.0);
    settle();
    expectColor(middle(render()), Rgb{0.58, 0.44, 0.31});
    store.set("stringColor", QStringLiteral("gold"));
    expectColor(middle(render()), Rgb{0.84, 0.67, 0.30});
    store.set("stringColor", QStringLiteral("purple"));
    expectColor(middle(render()), Rgb{0.58, 0.44, 0.31});
}

TEST_F(StringLayers, HoliColoursChangeEveryFourSegments)
{
    store.set("thickness", 5.0);
    view->state().clock.festival = Festival::holi;
    const QImage img = render();
    auto at = [&](int seg) {
        return img.pixelColor(
            ((view->state().rope.pts[size_t(seg)] + view->state().rope.pts[size_t(seg + 1)]) / 2).toPoint());
    };
    expectColor(at(1), holiColors[0]);
    expectColor(at(5), holiColors[1]);
    expectColor(at(21), holiColors[0]);
}

TEST_F(StringLayers, TouchBandOnlyAtDesktopLevel)
{
    settle();
    const QPoint beside = (view->state().rope.pts[15] + QPointF(0, 15)).toPoint();
    EXPECT_GT(render().pixelColor(beside).alpha(), 0) << "the band catches the pointer near the string";
    EXPECT_TRUE(view->drawnRegion().contains(beside));

    view->state().inFront = true;
    view->update();
    EXPECT_EQ(render().pixelColor(beside).alpha(), 0) << "in front, only the string itself";
    EXPECT_FALSE(view->drawnRegion().contains(beside));
    EXPECT_TRUE(view->drawnRegion().contains(view->state().rope.pts[15].toPoint()));
}

TEST_F(StringLayers, NothingBeforeTheRopeExists)
{
    StringView fresh(desktop);
    fresh.resize(400, 300);
    QImage img(fresh.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    fresh.render(&img);
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            ASSERT_EQ(img.pixelColor(x, y).alpha(), 0);
    EXPECT_TRUE(fresh.drawnRegion().isEmpty());
}

TEST_F(StringLayers, MessagePillReplacesTheHints)
{
    const QPointF a = view->state().rope.pts[30];
    const QPoint hint(int(a.x()), int(a.y() + 26 + 14));
    // The hint's first line is centred under the middle: some of its glyph pixels are lit.
    auto litAround = [&](const QImage& img, QPoint c) {
        int lit = 0;
        for (int dx = -60; dx <= 60; ++dx)
            lit += img.pixelColor(c + QPoint(dx, 0)).alpha() > 100 ? 1 : 0;
        return lit;
    };
    EXPECT_GT(litAround(render(), hint), 5);

    view->state().showToast("Too close to another nail");
    const QImage img = render();
    const QColor pill = img.pixelColor(QPoint(int(a.x()), int(a.y() + 32)));
    EXPECT_NEAR(pill.alphaF(), 0.82, 0.02);
    EXPECT_TRUE(view->drawnRegion().contains(QPoint(int(a.x()), int(a.y() + 32))));
}

// The hint's heading is 26 view points tall, like the pill's text is 13: measured from the
// pixels drawn, its letters from the top of "D" to the foot of "g" span about one em. At 26
// typographic points (34.7 pixels) they would span a third more.
TEST_F(StringLayers, HintHeadingIsTwentySixViewPoints)
{
    settle();
    const QImage img = render();
    const QPointF a = view->state().rope.pts[30];
    // The heading's line, and not the one under it.
    const QRect band = hintLines(a).heading.adjusted(-4, -6, 4, 0).toAlignedRect();
    int top = -1, bottom = -1, left = 10000, right = -1;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (img.pixelColor(x, y).alphaF() > 0.5f && img.pixelColor(x, y).lightnessF() > 0.8f) {
                if (top < 0) top = y;
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(top, 0) << "the heading is drawn";
    EXPECT_GE(top, int(a.y()) + 26) << "below its place under the middle of the string";
    const int tall = bottom - top + 1;
    EXPECT_GE(tall, 18);
    EXPECT_LE(tall, 30) << "letters " << tall << " pixels tall: not 26 view points";
    EXPECT_NEAR((left + right) / 2.0, a.x(), 3) << "centred";
}

// Notes the pen of every outline the scene strokes (text and filled shapes are not strokes).
class StrokeEngine : public QPaintEngine
{
public:
    StrokeEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    std::vector<QPen> strokes;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& changed) override
    {
        if (changed.state() & QPaintEngine::DirtyPen) pen_ = changed.pen();
    }
    using QPaintEngine::drawEllipse;
    using QPaintEngine::drawLines;
    using QPaintEngine::drawPolygon;
    using QPaintEngine::drawRects;
    void drawPath(const QPainterPath&) override { note(); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { note(); }
    void drawLines(const QLineF*, int) override { note(); }
    void drawRects(const QRectF*, int) override { note(); }
    void drawEllipse(const QRectF&) override { note(); }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}

private:
    void note()
    {
        if (pen_.style() != Qt::NoPen) strokes.push_back(pen_);
    }
    QPen pen_;
};

class StrokeDevice : public QPaintDevice
{
public:
    StrokeEngine engine;
    QPaintEngine* paintEngine() const override { return const_cast<StrokeEngine*>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 1440;
        case PdmHeight:
            return 660;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0;
        default:
            return 1;
        }
    }
};

using SceneStrokes = PhotoStringFixture;

// Every line of the string's drawing ends and turns round, as the string itself does: the
// clip's outline and seam, the stars' threads, the lamps' threads and rims, the string.
TEST_F(SceneStrokes, EveryStrokeHasRoundCapsAndJoins)
{
    store.set("lights", QStringLiteral("always"));
    PhotoRecord r;
    r.at = 30;
    hangRecord(r);
    settle();
    for (Festival f : {Festival::christmas, Festival::diwali, Festival::holi}) {
        view->state().clock.festival = f;
        StrokeDevice device;
        {
            QPainter p(&device);
            view->renderer().paint(p, view->state(), 0);
        }
        // The string (shadow, string, sheen), the clip's outline and seam, and the ornaments'
        // threads: at least eleven strokes in all. (The touch band is filled, not stroked.)
        EXPECT_GE(device.engine.strokes.size(), 11u) << int(f);
        for (const QPen& pen : device.engine.strokes) {
            EXPECT_EQ(pen.capStyle(), Qt::RoundCap) << "festival " << int(f) << ", width " << pen.widthF();
            EXPECT_EQ(pen.joinStyle(), Qt::RoundJoin) << "festival " << int(f) << ", width " << pen.widthF();
        }
    }
}

} // namespace
