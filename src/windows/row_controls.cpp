/*
 * Builds the widget of one settings row and ties it to the store in both directions. makeRow() has
 * control() choose a builder; for a row bound to a key, follow() copies the stored value into the
 * widget at once and again when that key changes, while a change by the user is written straight
 * back. Builders load the value before they connect the write handler, so building a row writes
 * nothing. The handlers hold the store and the login item by reference, so both must outlive the
 * widgets.
 */
#include "windows/row_controls.h"

#include "platform/login_item.h"
#include "store/defaults.h"
#include "windows/app_version.h"
#include "windows/form_section.h"
#include "windows/handwriting_preview.h"
#include "windows/swatches.h"
#include "windows/toggle_switch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// The length is passed on because a string_view need not end in a null character.
QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

/// Calls `refresh` now and whenever `key` changes in the store, for as long as `widget` lives.
template <typename Refresh> void follow(Defaults& store, Key key, QWidget* widget, Refresh refresh)
{
    refresh();
    const QString name = keyName(key);
    // With `widget` as the context object, Qt drops the connection when the widget is destroyed,
    // so `refresh` may keep a plain pointer to it. The signal carries a key's name and fires for
    // other keys too, hence the comparison.
    QObject::connect(&store, &Defaults::changed, widget, [name, refresh](const QString& changed) {
        if (changed == name) refresh();
    });
}

QWidget* toggle(Key key, Defaults& store)
{
    auto* control = new ToggleSwitch;
    follow(store, key, control, [control, &store, key] {
        // Without the blocker, showing a value that came from the store would emit toggled and
        // write it back.
        const QSignalBlocker quiet(control);
        control->setChecked(readFlag(store, key));
    });
    QObject::connect(control, &QAbstractButton::toggled, control,
                     [&store, key](bool on) { store.setValue(keyName(key), on); });
    return control;
}

QWidget* picker(Key key, std::span<const Choice> choices, Defaults& store)
{
    auto* control = new QComboBox;
    for (const Choice& choice : choices) {
        // A divider takes up an index of its own, so list positions are not a guide to values; the
        // code below goes by item data instead.
        if (choice.value.empty())
            control->insertSeparator(control->count());
        else
            control->addItem(text(choice.shown), text(choice.value));
    }
    control->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    follow(store, key, control, [control, &store, key] {
        const QSignalBlocker quiet(control);
        // A stored value that is not among the choices gives -1 from findData, which leaves the
        // list with nothing selected and the store as it was.
        control->setCurrentIndex(control->findData(readText(store, key)));
    });
    QObject::connect(control, &QComboBox::currentIndexChanged, control, [control, &store, key](int index) {
        // The index is -1 when nothing is selected, and there is then no value to write.
        if (index >= 0) store.setValue(keyName(key), control->itemData(index).toString());
    });
    return control;
}

QLabel* endLabel(const Row& row, bool high)
{
    auto* label = new QLabel;
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, secondaryText(pal));
    label->setPalette(pal);
    // A symbol wins over words when a row gives both for the same end.
    const std::optional<Symbol> symbol = high ? row.highSymbol : row.lowSymbol;
    if (symbol) {
        // The symbol is sized from the text height, so it grows with the user's font.
        const int side = QFontMetrics(label->font()).height() - 2;
        label->setPixmap(symbolPixmap(*symbol, side, secondaryText(pal), label->devicePixelRatioF()));
    } else {
        label->setText(text(high ? row.highEnd : row.lowEnd));
        label->setFont(resized(label->font(), -1));
    }
    return label;
}

QWidget* slider(const Row& row, Defaults& store)
{
    // Needs a row with a key, and takes the value range from that key's entry in the settings
    // table.
    const Key key = *row.key;
    const double low = setting(key).sliderLow, high = setting(key).sliderHigh;
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* control = new QSlider(Qt::Horizontal);
    // The slider is named here because the caller gets the surrounding box, and makeRow() does not
    // name slider rows.
    control->setObjectName(keyName(key));
    control->setRange(0, sliderSteps);
    control->setPageStep(sliderSteps / 10);
    control->setFixedWidth(row.sliderWidth);
    layout->addWidget(endLabel(row, false));
    layout->addWidget(control);
    layout->addWidget(endLabel(row, true));
    follow(store, key, control, [control, &store, key, low, high] {
        // The slider knows whole steps only. Unblocked, a stored 0.7004 on a range of 0 to 1 would
        // show as 700 and be written back as 0.7.
        const QSignalBlocker quiet(control);
        control->setValue(sliderPosition(readReal(store, key), low, high));
    });
    QObject::connect(control, &QSlider::valueChanged, control, [&store, key, low, high](int position) {
        store.setValue(keyName(key), sliderValue(position, low, high));
    });
    return box;
}

QWidget* swatches(Key key, std::span<const Swatch> options, Defaults& store)
{
    auto* control = new Swatches(options);
    follow(store, key, control, [control, &store, key] { control->setSelection(readText(store, key)); });
    QObject::connect(control, &Swatches::chosen, control,
                     [&store, key](const QString& id) { store.setValue(keyName(key), id); });
    return control;
}

QWidget* preview(Key key, Defaults& store)
{
    auto* control = new HandwritingPreview(readText(store, key));
    follow(store, key, control, [control, &store, key] { control->setFontName(readText(store, key)); });
    control->setObjectName(QStringLiteral("fontPreview"));
    return control;
}

// The login item is the desktop's, not a setting: it is asked afresh when shown, and after a
// request the switch shows what the desktop now reports, so a refused request flips it back.
QWidget* loginSwitch(LoginItem& login)
{
    auto* control = new ToggleSwitch;
    control->setObjectName(QStringLiteral("login"));
    control->setChecked(login.enabled());
    QObject::connect(control, &QAbstractButton::toggled, control, [control, &login](bool on) {
        login.setEnabled(on);
        // Setting the switch to the reported state must not emit toggled, or a refused request
        // would at once send the opposite one.
        const QSignalBlocker quiet(control);
        control->setChecked(login.enabled());
    });
    return control;
}

QWidget* version()
{
    auto* label = new QLabel(appVersion());
    label->setObjectName(QStringLiteral("version"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, secondaryText(pal));
    label->setPalette(pal);
    return label;
}

QWidget* buttons(std::span<const Button> list, bool asLink)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const Button& b : list) {
        auto* button = new QPushButton(text(b.text));
        button->setObjectName(actionName(b.action));
        if (asLink) {
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            QPalette pal = button->palette();
            pal.setColor(QPalette::ButtonText, pal.color(QPalette::Link));
            button->setPalette(pal);
            // A link has no button's padding: its text lines up with the other rows' controls.
            button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px 0px; }"
                                                 "QPushButton:hover { text-decoration: underline; }"));
        }
        // The handler keeps its own copy of the action, so it does not depend on the list after
        // this function returns.
        const Action action = b.action;
        QObject::connect(button, &QPushButton::clicked, button, [action] { perform(action); });
        layout->addWidget(button);
    }
    return box;
}

// The key is dereferenced unchecked for toggle, picker, slider, swatches and preview, so a table
// row of those kinds must have one.
QWidget* control(const Row& row, Defaults& store, LoginItem& login)
{
    switch (row.control) {
    case Control::toggle:
        return toggle(*row.key, store);
    case Control::picker:
        return picker(*row.key, row.choices, store);
    case Control::slider:
        return slider(row, store);
    case Control::swatches:
        return swatches(*row.key, row.swatches, store);
    case Control::preview:
        return preview(*row.key, store);
    case Control::login:
        return loginSwitch(login);
    case Control::version:
        return version();
    case Control::buttons:
        return buttons(row.buttons, false);
    case Control::link:
        return buttons(row.buttons, true);
    }
    return new QWidget;
}

} // namespace

int sliderPosition(double value, double low, double high)
{
    // An empty or reversed range goes to 0, which also avoids dividing by zero. The negated test
    // catches NaN limits too.
    if (!(high > low)) return 0;
    const double t = std::clamp((value - low) / (high - low), 0.0, 1.0);
    // Rounds to the nearest step: 3 on a range of 2 to 6 is a quarter of the way, so position 250.
    return int(std::lround(t * sliderSteps));
}

double sliderValue(int position, double low, double high)
{
    // The reverse of sliderPosition(): position 250 on a range of 2 to 6 gives 2 + 4 * 250 / 1000
    // = 3.
    return low + (high - low) * std::clamp(position, 0, sliderSteps) / double(sliderSteps);
}

QWidget* makeRow(const Row& row, Defaults& store, LoginItem& login, QWidget* parent)
{
    QWidget* widget = control(row, store, login);
    // Names the kinds whose builders set no name themselves. The preview also has a key, but keeps
    // its own name, apart from the picker that writes the same key.
    if (row.key && widget->objectName().isEmpty() &&
        (row.control == Control::toggle || row.control == Control::picker ||
         row.control == Control::swatches))
        widget->setObjectName(keyName(*row.key));
    auto* formRow = new FormRow(text(row.label), widget, parent);
    if (row.control == Control::preview)
        formRow->layout()->setContentsMargins(FormSection::inset, 10, FormSection::inset, 10);
    if (const std::optional<Gate> gate = row.greyedWhen) {
        const QString closed = text(gate->value);
        follow(store, gate->key, formRow, [formRow, &store, gate, closed] {
            // The gate compares text, so a flag that is off reads "false" and matches a gate on
            // "false". Disabling the whole row greys label and control together and leaves the
            // row's own key alone.
            formRow->setEnabled(readSetting(store, gate->key).toString() != closed);
        });
    }
    return formRow;
}
