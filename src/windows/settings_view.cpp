/*
 * Turns two tables into widgets, all inside the constructor: the same pane number picks the
 * header's entry in `panes` and the list of sections in `paneSections`. The store and the login
 * item are handed on to `makeRow` for each row and are not kept by the view. Nothing here
 * refreshes a pane once it is built, so showing newer state means building another view.
 */
#include "windows/settings_view.h"

#include "windows/badge.h"
#include "windows/form_section.h"
#include "windows/panes.h"
#include "windows/row_controls.h"
#include "windows/settings_rows.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// A string_view need not end in a null character, so its length is passed along.
QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// `sizeStep` is a change to the label's own font size: 0 keeps it, as for the blurb and section
// titles, and -1 is used for footers.
QLabel* secondaryLabel(const QString& content, double sizeStep, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    label->setWordWrap(true);
    label->setFont(resized(label->font(), sizeStep));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, secondaryText(pal));
    label->setPalette(pal);
    return label;
}

QWidget* header(const Pane& pane, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("paneHeader"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(8);
    auto* badge = new Badge(pane.icon, pane.color.color(), SettingsView::headerBadgeSize, box);
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    auto* title = new QLabel(text(pane.title), box);
    title->setObjectName(QStringLiteral("paneTitle"));
    QFont titleFont = resized(title->font(), 6);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    QLabel* blurb = secondaryLabel(text(pane.blurb), 0, box);
    blurb->setObjectName(QStringLiteral("paneBlurb"));
    blurb->setAlignment(Qt::AlignHCenter);
    layout->addWidget(blurb);
    return box;
}

} // namespace

// The number is clamped before it indexes the tables: -1 becomes 0 and a number past the end
// becomes the last pane. `pane()` therefore reports the pane really shown, which may differ from
// the one asked for.
SettingsView::SettingsView(int pane, Defaults& store, LoginItem& login, QWidget* parent)
    : QWidget(parent), pane_(std::clamp(pane, 0, int(panes.size()) - 1))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 20);
    layout->setSpacing(0);
    layout->addWidget(header(panes[std::size_t(pane_)], this));
    for (const Section& section : paneSections[std::size_t(pane_)]) {
        layout->addSpacing(14);
        if (!section.header.empty()) {
            QLabel* title = secondaryLabel(text(section.header), 0, this);
            QFont font = title->font();
            font.setWeight(QFont::DemiBold);
            title->setFont(font);
            title->setContentsMargins(FormSection::inset / 2, 0, 0, 6);
            layout->addWidget(title);
        }
        auto* group = new FormSection(this);
        for (const Row& row : section.rows)
            group->addRow(makeRow(row, store, login, group));
        layout->addWidget(group);
        if (!section.footer.empty()) {
            QLabel* footer = secondaryLabel(text(section.footer), -1, this);
            footer->setContentsMargins(FormSection::inset / 2, 6, FormSection::inset / 2, 0);
            layout->addWidget(footer);
        }
    }
    // The stretch takes up the spare height, so a short pane stays at the top.
    layout->addStretch(1);
}
