#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class EditModel;
class EditPreview;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/// The Caption & Note window: a preview card, the caption, the note on the back, the date the
/// picture was taken and an optional birthday, with Cancel and Save.
///
/// Every control writes to the model as it changes; nothing reaches the photo's record until
/// the host, told `done(true)` by Save, applies the model. Cancel and Escape say `done(false)`.
/// Return anywhere but in the note (where it starts a new line) or on a focused Cancel button
/// saves, as a dialog's default button does. Closing the window otherwise discards the edits
/// and says nothing: the host only forgets the window.
///
/// The date taken and the birthday are ticked on with checkboxes beside their pickers, as on
/// a form: they say whether the photo has that day at all, where the Settings window's switches
/// turn a feature on or off. The pickers show day, month and year in the user's order with a
/// calendar to drop down.
class EditView : public QWidget
{
    Q_OBJECT

public:
    /// The view of `m`, which it takes as a child: the model lives as long as the window.
    /// `image` is the photo's picture for the preview, `font` the handwriting font's name.
    EditView(EditModel* m, const QImage& image, const QString& font, std::function<void(bool)> done,
             QWidget* parent = nullptr);

    EditModel& model() const { return *m_; }

    QLineEdit* captionField() const { return caption_; }
    QPlainTextEdit* noteEditor() const { return note_; }
    QCheckBox* dateToggle() const { return hasDate_; }
    QDateEdit* datePicker() const { return date_; }
    QCheckBox* birthdayToggle() const { return hasBirthday_; }
    QDateEdit* birthdayPicker() const { return birthday_; }
    EditPreview* preview() const { return preview_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }

    static constexpr int fixedWidth = 500;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildTop(const QImage& image, const QString& font);
    QWidget* buildDates();
    void finish(bool saved);

    EditModel* m_;
    std::function<void(bool)> done_;
    bool finished_ = false;
    EditPreview* preview_ = nullptr;
    QLineEdit* caption_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QCheckBox* hasDate_ = nullptr;
    QDateEdit* date_ = nullptr;
    QCheckBox* hasBirthday_ = nullptr;
    QDateEdit* birthday_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};
