#include "windows/edit_view.h"

#include "cards/fonts.h"
#include "windows/edit_model.h"
#include "windows/edit_preview.h"
#include "windows/form_section.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int padding = 22, rowSpacing = 16;
constexpr int noteHeight = 92, notePadding = 6;
constexpr double noteSize = 17, noteCorner = 6;

/// Small explanatory text in the secondary colour (the label over the note, the birthday line).
QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(resized(label->font(), -1));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, secondaryText(pal));
    label->setPalette(pal);
    return label;
}

/// The paper the note is written on: the colour of a card's back, with a faint outline.
class NotePaper : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), noteCorner, noteCorner);
        p.fillPath(shape, QColor::fromRgbF(0.96f, 0.945f, 0.905f));
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.12f);
        p.setPen(QPen(edge, 1));
        p.drawPath(shape);
    }
};

/// Day, month and year in the user's own order, the year always in full (the short format
/// gives two digits in some languages).
QString dayMonthYear()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QDateEdit* makeDatePicker(const QDateTime& value, const QString& name, QWidget* parent)
{
    auto* picker = new QDateEdit(value.date(), parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(dayMonthYear());
    picker->setCalendarPopup(true);
    // Room for the widest day beside the popup's button (the style's own hint runs tight).
    picker->setMinimumWidth(picker->sizeHint().width() + picker->fontMetrics().averageCharWidth() * 2);
    return picker;
}

} // namespace

EditView::EditView(EditModel* m, const QImage& image, const QString& font, std::function<void(bool)> done,
                   QWidget* parent)
    : QWidget(parent), m_(m), done_(std::move(done))
{
    m_->setParent(this);
    setWindowTitle(QStringLiteral("Caption & Note"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(rowSpacing);
    column->addWidget(buildTop(image, font));

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::WindowText,
                 mix(pal.color(QPalette::Window), pal.color(QPalette::WindowText), 0.18));
    divider->setPalette(pal);
    column->addWidget(divider);

    column->addWidget(buildDates());

    QLabel* explained = secondaryLabel(
        QStringLiteral("On the birthday, the photo glows and confetti falls. The year is not used."), this);
    explained->setWordWrap(true);
    column->addWidget(explained);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("save"));
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] { finish(false); });
    connect(save_, &QPushButton::clicked, this, [this] { finish(true); });

    // Not resizable: the window is as tall as its content at its one width.
    const int height = column->totalHeightForWidth(fixedWidth);
    setFixedSize(fixedWidth, height > 0 ? height : column->totalSizeHint().height());
    caption_->setFocus();
}

QWidget* EditView::buildTop(const QImage& image, const QString& font)
{
    auto* top = new QWidget(this);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    row->setAlignment(Qt::AlignTop);

    preview_ = new EditPreview(image, font, top);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setCaption(m_->caption());
    row->addWidget(preview_, 0, Qt::AlignTop);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(8);
    row->addLayout(fields, 1);

    caption_ = new QLineEdit(m_->caption(), top);
    caption_->setObjectName(QStringLiteral("caption"));
    caption_->setPlaceholderText(QStringLiteral("Caption, like a name or a place"));
    fields->addWidget(caption_);
    connect(caption_, &QLineEdit::textChanged, m_, &EditModel::setCaption);
    connect(m_, &EditModel::changed, preview_, [this] { preview_->setCaption(m_->caption()); });

    fields->addWidget(secondaryLabel(QStringLiteral("Note on the back"), top));

    auto* paper = new NotePaper(top);
    paper->setFixedHeight(noteHeight);
    auto* paperLayout = new QVBoxLayout(paper);
    paperLayout->setContentsMargins(notePadding, notePadding, notePadding, notePadding);
    note_ = new QPlainTextEdit(paper);
    note_->setObjectName(QStringLiteral("note"));
    note_->setFrameShape(QFrame::NoFrame);
    note_->document()->setDocumentMargin(0);
    note_->setFont(handwritingInWindowPoints(noteSize, font, *this));
    note_->setTabChangesFocus(true);
    // The editor's own background gives way to the paper; the words are in ink.
    QPalette notePalette = note_->palette();
    notePalette.setColor(QPalette::Base, Qt::transparent);
    notePalette.setColor(QPalette::Text, ink());
    note_->setPalette(notePalette);
    note_->viewport()->setAutoFillBackground(false);
    note_->setPlainText(m_->note());
    paperLayout->addWidget(note_);
    fields->addWidget(paper);
    connect(note_, &QPlainTextEdit::textChanged, m_, [this] { m_->setNote(note_->toPlainText()); });
    return top;
}

QWidget* EditView::buildDates()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(10);
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(2, 1);

    // Each toggle greys its picker; the picker keeps its day either way, so turning the toggle
    // on again shows the same day. The time of day of the date taken stays as it was.
    hasDate_ = new QCheckBox(QStringLiteral("Date taken"), box);
    hasDate_->setObjectName(QStringLiteral("hasDate"));
    hasDate_->setChecked(m_->hasDate());
    date_ = makeDatePicker(m_->date(), QStringLiteral("date"), box);
    date_->setEnabled(m_->hasDate());
    connect(hasDate_, &QCheckBox::toggled, m_, &EditModel::setHasDate);
    connect(hasDate_, &QCheckBox::toggled, date_, &QWidget::setEnabled);
    connect(date_, &QDateEdit::dateChanged, m_,
            [this](QDate day) { m_->setDate(QDateTime(day, m_->date().time())); });
    grid->addWidget(hasDate_, 0, 0);
    grid->addWidget(date_, 0, 1);

    hasBirthday_ = new QCheckBox(QStringLiteral("Birthday"), box);
    hasBirthday_->setObjectName(QStringLiteral("hasBirthday"));
    hasBirthday_->setChecked(m_->hasBirthday());
    birthday_ = makeDatePicker(m_->birthday(), QStringLiteral("birthday"), box);
    birthday_->setEnabled(m_->hasBirthday());
    connect(hasBirthday_, &QCheckBox::toggled, m_, &EditModel::setHasBirthday);
    connect(hasBirthday_, &QCheckBox::toggled, birthday_, &QWidget::setEnabled);
    connect(birthday_, &QDateEdit::dateChanged, m_,
            [this](QDate day) { m_->setBirthday(QDateTime(day, m_->birthday().time())); });
    grid->addWidget(hasBirthday_, 1, 0);
    grid->addWidget(birthday_, 1, 1);
    return box;
}

void EditView::keyPressEvent(QKeyEvent* event)
{
    // Keys reach here when the focused control has no use for them: the note keeps Return for
    // its lines, every other field passes it on.
    switch (event->key()) {
    case Qt::Key_Escape:
        finish(false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & ~Qt::KeypadModifier) break;
        // A focused Cancel answers Return itself, as in any dialog; everything else saves.
        finish(focusWidget() != cancel_);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void EditView::finish(bool saved)
{
    // Once: the host closes the window in answer, and a second key press must not act again.
    if (finished_) return;
    finished_ = true;
    if (done_) done_(saved);
}
