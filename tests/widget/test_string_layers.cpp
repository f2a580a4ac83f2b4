#include "string_fixture.h"

#include "store/palettes.h"

#include <QImage>
#include <QPainter>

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

} // namespace
