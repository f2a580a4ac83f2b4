#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class Desktop;
class QCheckBox;
class QPushButton;
class StringView;

/// The picture behind the welcome window's little string: the "Backdrop" picture of the resource
/// folder, filling the box and cut to it, or a warm-to-violet gradient when the picture is
/// missing or unreadable. It fades out towards its bottom edge into the window.
class Backdrop : public QWidget
{
    Q_OBJECT

public:
    /// Shows `picture`; the program's own (`backdropImage()`) unless a test gives another.
    explicit Backdrop(std::optional<QImage> picture = backdropImage(), QWidget* parent = nullptr);

    /// The program's picture, read once on first use; none when it is missing or can't be read.
    static const std::optional<QImage>& backdropImage();
    /// "Backdrop.jpg" of `folder`, upright; none when it is missing or can't be read.
    static std::optional<QImage> readPicture(const QString& folder);
    /// The gradient's colours, top and bottom.
    static QColor gradientTop() { return QColor::fromRgbF(0.95f, 0.74f, 0.62f); }
    static QColor gradientBottom() { return QColor::fromRgbF(0.62f, 0.56f, 0.72f); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> picture_;
    QImage layer_; ///< the faded picture at the widget's size and pixel ratio
};

/// A live demonstration string in its own box: it swings, takes the pointer like the real one,
/// never saves and shows no menus.
class DemoString : public QWidget
{
    Q_OBJECT

public:
    DemoString(Desktop& desktop, QWidget* parent = nullptr);
    ~DemoString() override;

    StringView* view() const { return view_; }

    static constexpr int demoWidth = 470, demoHeight = 200;

private:
    StringView* view_; // a child widget: Qt deletes it with this box
};

/// The first-launch window's content: the little string over its backdrop, the program's name,
/// five tips, three choices and the button that starts. The button (or Return anywhere in the
/// window) hands the choices to `start`: lights at sunset, the photo of the day (no control shows
/// it, so it stays as given), open at login, hang samples.
class WelcomeView : public QWidget
{
    Q_OBJECT

public:
    using Start = std::function<void(bool lights, bool otd, bool login, bool samples)>;

    WelcomeView(Desktop& desktop, bool lights, bool otd, bool login, bool samples, Start start,
                QWidget* parent = nullptr);

    QCheckBox* lightsBox() const { return lights_; }
    QCheckBox* samplesBox() const { return samples_; }
    QCheckBox* loginBox() const { return login_; }
    QPushButton* startButton() const { return startButton_; }
    DemoString* demo() const { return demo_; }

    /// The column's width and the window's margins, in points.
    static constexpr int columnWidth = 470, sideMargin = 34, topMargin = 30, bottomMargin = 22;

private:
    QWidget* header(Desktop& desktop);
    QWidget* tips();
    QWidget* choices();
    QWidget* footnote();
    void pressStart();

    bool otd_;
    Start start_;
    DemoString* demo_ = nullptr;
    QCheckBox* lights_ = nullptr;
    QCheckBox* samples_ = nullptr;
    QCheckBox* login_ = nullptr;
    QPushButton* startButton_ = nullptr;
};
