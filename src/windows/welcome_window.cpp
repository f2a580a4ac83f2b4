#include "windows/welcome_window.h"

#include "cards/fonts.h"
#include "store/resources.h"
#include "string/view/string_view.h"
#include "windows/form_section.h"
#include "windows/symbols.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <array>

namespace {

/// One tip: its picture, the words in bold that lead, and the rest.
struct Tip
{
    Symbol symbol;
    const char* lead;
    const char* rest;
};

constexpr std::array<Tip, 5> tipTable = {{
    {Symbol::dragPhoto, "Drag a photo", "from your file manager or browser onto the string."},
    {Symbol::pressHold, "Press and hold", "a photo to see it large."},
    {Symbol::turnOver, "Double-click", "to turn it over and read the note."},
    {Symbol::pin, "Pull the string down", "and double-tap Alt to add a nail."},
    {Symbol::resize, "Scroll over a photo", "to make it bigger or smaller."},
}};

// The height of the picture behind the string; it reaches this far below the window's top, past
// the string's own box, and fades out on the way.
constexpr int backdropHeight = 230;
constexpr int symbolWidth = 20;

QLabel* symbolLabel(Symbol symbol, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const qreal dpr = parent->devicePixelRatioF();
    label->setPixmap(symbolPixmap(symbol, symbolWidth - 2, color, std::max<qreal>(dpr, 2)));
    label->setFixedWidth(symbolWidth);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

QLabel* secondaryLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryText(parent->palette()));
    label->setPalette(palette);
    return label;
}

/// The panel the three choices sit on: a rounded box a shade darker (or lighter) than the window.
class ChoicePanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.05f);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), FormSection::cornerRadius, FormSection::cornerRadius);
        p.fillPath(box, fill);
    }
};

} // namespace

// --- Backdrop

Backdrop::Backdrop(std::optional<QImage> picture, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

std::optional<QImage> Backdrop::readPicture(const QString& folder)
{
    QImageReader reader(QDir(folder).filePath(QStringLiteral("Backdrop.jpg")));
    reader.setAutoTransform(true);
    QImage read = reader.read();
    if (read.isNull()) return std::nullopt;
    return read;
}

const std::optional<QImage>& Backdrop::backdropImage()
{
    static const std::optional<QImage> image = readPicture(resourceFolder());
    return image;
}

void Backdrop::paintEvent(QPaintEvent* event)
{
    // The little string in front repaints sixty times a second and this picture beneath it with
    // it, so the faded picture is made once per size and only copied after that.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (layer_.size() != pixels || layer_.devicePixelRatio() != dpr) {
        // A layer of its own, so the fade can take the picture's alpha away towards the bottom,
        // leaving the window's own colour where the tips begin.
        layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer_.setDevicePixelRatio(dpr);
        layer_.fill(Qt::transparent);
        QPainter p(&layer_);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(rect());
        if (const std::optional<QImage>& image = picture_) {
            // Fill the box keeping the picture's proportions; what overflows is cut off.
            const QSizeF scaled = QSizeF(image->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(box.center() - QPointF(scaled.width(), scaled.height()) / 2, scaled);
            p.drawImage(target, *image);
        } else {
            QLinearGradient gradient(box.topLeft(), box.bottomLeft());
            gradient.setColorAt(0, gradientTop());
            gradient.setColorAt(1, gradientBottom());
            p.fillRect(box, gradient);
        }
        // Opaque at the top, still opaque halfway, clear at the bottom.
        QLinearGradient mask(box.topLeft(), box.bottomLeft());
        mask.setColorAt(0, Qt::black);
        mask.setColorAt(0.5, Qt::black);
        mask.setColorAt(1, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(box, mask);
    }
    QPainter p(this);
    const QRect dirty = event->rect();
    p.drawImage(dirty, layer_, QRectF(QPointF(dirty.topLeft()) * dpr, QSizeF(dirty.size()) * dpr));
}

// --- DemoString

DemoString::DemoString(Desktop& desktop, QWidget* parent) : QWidget(parent)
{
    setFixedSize(demoWidth, demoHeight);
    view_ = StringView::makeDemo(desktop, QSize(demoWidth, demoHeight)).release();
    view_->setParent(this);
    view_->setObjectName(QStringLiteral("demo"));
    view_->move(0, 0);
    // Photos come onto the real string, not the demonstration.
    view_->setAcceptDrops(false);
}

DemoString::~DemoString() = default;

// --- WelcomeView

WelcomeView::WelcomeView(Desktop& desktop, bool lights, bool otd, bool login, bool samples, Start start,
                         QWidget* parent)
    : QWidget(parent), otd_(otd), start_(std::move(start))
{
    // Window managers here always show a title bar, so the window gets a title that says what it
    // is rather than none.
    setWindowTitle(QStringLiteral("Welcome to Strandel"));
    const int width = columnWidth + 2 * sideMargin;

    // The little string and its picture reach up into the top margin; the picture spans the
    // window from edge to edge, so the string hangs over a strip of "desktop" like the real one.
    // It lies behind everything else and takes no clicks.
    auto* backdrop = new Backdrop(Backdrop::backdropImage(), this);
    backdrop->setGeometry(0, 0, width, backdropHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(sideMargin, 0, sideMargin, bottomMargin);
    layout->setSpacing(0);
    layout->addWidget(header(desktop), 0, Qt::AlignHCenter);

    auto* name = new QLabel(QStringLiteral("Strandel"), this);
    QFont nameFont = wordmark(40);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignHCenter);
    layout->addSpacing(2);
    layout->addWidget(name);

    QFont title3 = font();
    title3.setPointSizeF(font().pointSizeF() * 1.5);
    auto* tagline =
        secondaryLabel(QStringLiteral("Your people, on a string across your desktop."), title3, this);
    tagline->setAlignment(Qt::AlignHCenter);
    tagline->setWordWrap(true);
    layout->addSpacing(4);
    layout->addWidget(tagline);

    layout->addSpacing(22);
    layout->addWidget(tips());
    layout->addSpacing(20);
    layout->addWidget(choices());
    lights_->setChecked(lights);
    samples_->setChecked(samples);
    login_->setChecked(login);

    startButton_ = new QPushButton(QStringLiteral("Start hanging photos"), this);
    startButton_->setObjectName(QStringLiteral("start"));
    startButton_->setDefault(true);
    startButton_->setMinimumSize(180, 34);
    QFont buttonFont = font();
    buttonFont.setPointSizeF(font().pointSizeF() * 1.1);
    buttonFont.setWeight(QFont::DemiBold);
    startButton_->setFont(buttonFont);
    // The one thing to do here, filled with the desktop's accent colour.
    const QColor accent = palette().color(QPalette::Highlight);
    startButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 7px;"
                       " padding: 6px 22px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:pressed { background: %4; }")
            .arg(accent.name(), palette().color(QPalette::HighlightedText).name(), accent.lighter(110).name(),
                 accent.darker(115).name()));
    connect(startButton_, &QPushButton::clicked, this, &WelcomeView::pressStart);
    layout->addSpacing(22);
    layout->addWidget(startButton_, 0, Qt::AlignHCenter);

    layout->addSpacing(12);
    layout->addWidget(footnote(), 0, Qt::AlignHCenter);

    // Return presses the button wherever the keyboard is in the window, as a default button does.
    auto* returnKey = new QAction(this);
    returnKey->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    returnKey->setShortcutContext(Qt::WindowShortcut);
    connect(returnKey, &QAction::triggered, startButton_, &QPushButton::click);
    addAction(returnKey);

    backdrop->lower();
    setFixedWidth(width);
    setFixedHeight(layout->totalHeightForWidth(width));
}

QWidget* WelcomeView::header(Desktop& desktop)
{
    demo_ = new DemoString(desktop, this);
    return demo_;
}

QWidget* WelcomeView::tips()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QColor accent = palette().color(QPalette::Highlight);
    for (const Tip& tip : tipTable) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(symbolLabel(tip.symbol, accent, box), 0, Qt::AlignTop);
        auto* text = new QLabel(QStringLiteral("<b>%1</b> %2")
                                    .arg(QString::fromUtf8(tip.lead).toHtmlEscaped(),
                                         QString::fromUtf8(tip.rest).toHtmlEscaped()),
                                box);
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    return box;
}

QWidget* WelcomeView::choices()
{
    auto* panel = new ChoicePanel(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    QFont callout = font();
    callout.setPointSizeF(font().pointSizeF() * 0.92);
    // The detail line starts under the title, past the tick box.
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                       style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    const auto choice = [&](const char* key, const QString& title, const QString& detail) {
        auto* item = new QVBoxLayout;
        item->setSpacing(2);
        auto* box = new QCheckBox(title, panel);
        box->setObjectName(QString::fromLatin1(key));
        item->addWidget(box);
        auto* line = secondaryLabel(detail, callout, panel);
        line->setWordWrap(true);
        line->setContentsMargins(indent, 0, 0, 0);
        item->addWidget(line);
        column->addLayout(item);
        return box;
    };
    lights_ = choice("lights", QStringLiteral("Turn on fairy lights at sunset"),
                     QStringLiteral("Uses your rough location, once, to know when the sun goes down."));
    samples_ = choice("samples", QStringLiteral("Hang a few sample photos to start"),
                      QStringLiteral("Swap them for your own whenever you like."));
    login_ = choice("login", QStringLiteral("Open Strandel when I log in"),
                    QStringLiteral("So your string is there every time."));
    return panel;
}

QWidget* WelcomeView::footnote()
{
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.85);
    const QColor secondary = secondaryText(palette());
    auto* lock = new QLabel(box);
    const int side = QFontMetrics(small).height() - 2;
    lock->setPixmap(symbolPixmap(Symbol::lock, side, secondary, std::max<qreal>(devicePixelRatioF(), 2)));
    row->addWidget(lock);
    row->addWidget(secondaryLabel(QStringLiteral("Your photos stay on this computer. Nothing is uploaded."),
                                  small, box));
    return box;
}

void WelcomeView::pressStart()
{
    if (start_) start_(lights_->isChecked(), otd_, login_->isChecked(), samples_->isChecked());
}
