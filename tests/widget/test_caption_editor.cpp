// The Caption & Note window, opened from a card's menu: Save writes the words into the photo's
// record, renders its card again and saves the records file; every other way out leaves the
// file as it was.
#include "support/app_fixture.h"

#include "cards/card_render.h"
#include "cards/fonts.h"
#include "interaction/hanging.h"
#include "store/library.h"
#include "windows/edit_model.h"
#include "windows/edit_preview.h"
#include "windows/edit_view.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Two photos hang before every test, the first captioned and the second without a caption, and
// their records are already on disk. A test opens the editor through openFromMenu(), works its
// widgets, then calls settleWindows() before it looks at app->editWin: a closed window is deleted
// by a posted event, so the pointer stays set until that event has been delivered.
class CaptionEditor : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        first = hang(20, QStringLiteral("Pepper"));
        second = hang(40, QString());
        // Puts both records into the file, so that tests comparing recordsFile() before and after
        // start from real contents.
        app->view->state().save();
    }
    void TearDown() override
    {
        // The order matters: destroying the application may leave windows waiting for deletion,
        // and these are flushed while the base fixture still stands. The pointers first and second
        // are dangling from here on.
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppFixture::TearDown();
    }

    // The photo list takes ownership and the returned pointer is borrowed, so it must not be used
    // once the photo is taken down or the application is gone. The number serves twice: 20 gives
    // the file name "20.jpg" and the position 20.
    Photo* hang(int at, const QString& caption)
    {
        PhotoRecord r;
        r.file = QStringLiteral("%1.jpg").arg(at);
        r.at = at;
        r.caption = caption;
        // Having a date in the record is what makes the editor open with its date toggle on.
        r.date = 584044200.5;
        QImage picture(QSize(300, 200), QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        app->view->state().photos.hang(std::make_unique<Photo>(r, picture));
        return &app->view->state().photos.back();
    }

    /// Chooses "Edit Caption & Note…" in the card's own right-click menu and returns the window.
    EditView* openFromMenu(const Photo& ph)
    {
        // The menu is built for a point, as a right-click would do it, so the card's centre is
        // worked out from the rope as it hangs now.
        const QPointF on = PhotoList::cardCenter(app->view->state().rope, ph);
        std::unique_ptr<QMenu> menu = app->view->menu().build(on);
        // An ASSERT can't be used in a function that returns a value, so failures are recorded
        // with EXPECT and reported as a null window. Callers must check the result before using
        // it.
        EXPECT_NE(menu, nullptr);
        if (!menu) return nullptr;
        QAction* edit = menu->actions().value(0);
        // The doubled ampersand is Qt's escape: a single one would mark the next character as a
        // mnemonic instead of being shown.
        EXPECT_EQ(edit ? edit->text() : QString(), QStringLiteral("Edit Caption && Note…"));
        if (edit) edit->trigger();
        EditView* window = app->editWin.data();
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return window;
    }

    /// Lets closed windows go, as the event loop does.
    static void settleWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A file that can't be opened reads as empty, so two missing files would compare equal. A test
    // that relies on the contents should first make sure they are not empty.
    QByteArray recordsFile() const
    {
        QFile f(Library::file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    Photo* first = nullptr;
    Photo* second = nullptr;
};

/// How many pixels of `image` are near the ink colour handwriting is written in.
int inkPixels(const QImage& image)
{
    const QColor want = ink();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by up to 39 of 255 steps, which lets in slightly blended
            // letter edges as well as pure ink.
            if (std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
                std::abs(c.blue() - want.blue()) < 40)
                ++n;
        }
    return n;
}

TEST_F(CaptionEditor, OpensFromTheCardMenuAsAFloatingFixedWindowWithTheRecordsWords)
{
    EditView* window = openFromMenu(*first);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Caption & Note"));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    // Qt has no separate flag for this: equal minimum and maximum sizes are what fix the window's
    // size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_EQ(window->width(), EditView::fixedWidth);
    EXPECT_EQ(window->captionField()->text(), QStringLiteral("Pepper"));
    EXPECT_EQ(window->captionField()->placeholderText(), QStringLiteral("Caption, like a name or a place"));
    EXPECT_EQ(window->preview()->caption(), QStringLiteral("Pepper"));
    EXPECT_TRUE(window->dateToggle()->isChecked());
    EXPECT_TRUE(window->datePicker()->isEnabled());
    EXPECT_EQ(window->datePicker()->date(), fromReferenceSeconds(584044200.5).date());
    EXPECT_FALSE(window->birthdayToggle()->isChecked());
    EXPECT_FALSE(window->birthdayPicker()->isEnabled()) << "greyed while its toggle is off";
    // The default button is the one Return presses from a line edit, which is how the caption
    // field saves in the next test.
    EXPECT_TRUE(window->saveButton()->isDefault());
    // The note is written in ink, in the handwriting font.
    EXPECT_EQ(window->noteEditor()->palette().color(QPalette::Text), ink());
    EXPECT_EQ(window->noteEditor()->font().family(), handwriting(17).family());
}

TEST_F(CaptionEditor, SaveWritesTheRecordRaisesItsVersionSavesAndTheBackShowsTheNote)
{
    const double width = first->width();
    // Drawn directly, without the card cache, as a fully developed back at density 2. The same
    // call after saving gives an image whose ink can be compared with this one.
    const QImage blankBack = *renderCard(*first, width, first->thumb, true, 1, false, 2);
    // Only the date is in ink on the back so far; the hint to write a note is grey.
    const int inkBefore = inkPixels(blankBack);
    CardCache& cards = app->view->renderer().cards();
    const QImage* cachedFront = cards.card(*first, false, false, 0);
    ASSERT_NE(cachedFront, nullptr);
    // The key is copied as a number because rendering the card again may replace the image that
    // cachedFront points to.
    const qint64 frontBefore = cachedFront->cacheKey();

    EditView* window = openFromMenu(*first);
    ASSERT_NE(window, nullptr);
    window->captionField()->selectAll();
    // With the old caption selected, typing replaces it. The outer spaces stay in the preview
    // while typing but are trimmed from the record on saving.
    QTest::keyClicks(window->captionField(), QStringLiteral("  Pepper on the sofa  "));
    EXPECT_EQ(window->preview()->caption(), QStringLiteral("  Pepper on the sofa  "))
        << "the preview follows";
    window->noteEditor()->setFocus();
    QTest::keyClicks(window->noteEditor(), QStringLiteral("She slept all afternoon"));
    QTest::mouseClick(window->dateToggle(), Qt::LeftButton);
    EXPECT_FALSE(window->datePicker()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    settleWindows();

    EXPECT_TRUE(app->editWin.isNull()) << "Save closes the window";
    EXPECT_EQ(first->r.caption, QStringLiteral("Pepper on the sofa"));
    EXPECT_EQ(first->r.note, QStringLiteral("She slept all afternoon"));
    EXPECT_FALSE(first->r.date.has_value());
    EXPECT_EQ(first->version, 1);
    EXPECT_EQ(second->version, 0);
    const std::vector<PhotoRecord> stored = Library::load();
    ASSERT_EQ(stored.size(), 2U);
    EXPECT_EQ(stored[0], first->r) << "photos.json holds the new words";

    // The card is rendered again, and its back now carries the note in ink (and no date).
    const QImage* front = cards.card(*first, false, false, 0);
    ASSERT_NE(front, nullptr);
    EXPECT_NE(front->cacheKey(), frontBefore);
    const QImage back = *renderCard(*first, width, first->thumb, true, 1, false, 2);
    // The date was switched off, so its ink has left the back. The note has to make up for that
    // loss and add more than 200 pixels on top.
    EXPECT_GT(inkPixels(back), inkBefore + 200);

    // Saving again with nothing changed still saves and renders a new card.
    window = openFromMenu(*first);
    ASSERT_NE(window, nullptr);
    // Removing the file first means the two records loaded below can only have come from the
    // second save.
    QFile::remove(Library::file());
    QTest::keyClick(window->captionField(), Qt::Key_Return);
    settleWindows();
    EXPECT_EQ(first->version, 2);
    EXPECT_EQ(Library::load().size(), 2U);
}

TEST_F(CaptionEditor, CancelEscapeAndTheCloseButtonLeaveTheRecordsFileAsItWas)
{
    const QByteArray before = recordsFile();
    ASSERT_FALSE(before.isEmpty());
    const PhotoRecord record = first->r;
    struct Way
    {
        const char* name;
        // Performs one way of leaving on an open editor; the name beside it labels failures.
        std::function<void(EditView&)> leave;
    };
    const Way ways[] = {
        {"Cancel", [](EditView& w) { QTest::mouseClick(w.cancelButton(), Qt::LeftButton); }},
        {"Escape in the caption", [](EditView& w) { QTest::keyClick(w.captionField(), Qt::Key_Escape); }},
        {"Escape in the note", [](EditView& w) { QTest::keyClick(w.noteEditor(), Qt::Key_Escape); }},
        {"Return on a focused Cancel",
         [](EditView& w) {
             // With focus on Cancel, Return has to press that button and not the default one,
             // Save.
             w.cancelButton()->setFocus();
             QTest::keyClick(w.cancelButton(), Qt::Key_Return);
         }},
        {"the close button", [](EditView& w) { w.close(); }},
    };
    for (const Way& way : ways) {
        EditView* window = openFromMenu(*first);
        ASSERT_NE(window, nullptr) << way.name;
        // The caption, the note and the birthday are all changed before leaving, so a value
        // written through too early from any of them shows up in the record or the file. As
        // nothing is kept, every pass starts from the same record.
        QTest::keyClicks(window->captionField(), QStringLiteral(" and friends"));
        window->noteEditor()->setPlainText(QStringLiteral("A note"));
        window->birthdayToggle()->setChecked(true);
        way.leave(*window);
        settleWindows();
        EXPECT_TRUE(app->editWin.isNull()) << way.name << " closes the window";
        EXPECT_EQ(QString::fromUtf8(recordsFile()), QString::fromUtf8(before)) << way.name;
        EXPECT_EQ(first->r, record) << way.name;
        EXPECT_EQ(first->version, 0) << way.name;
    }
}

TEST_F(CaptionEditor, ReturnInTheNoteStartsALineAndTheTogglesKeepTheirDays)
{
    EditView* window = openFromMenu(*second);
    ASSERT_NE(window, nullptr);
    window->noteEditor()->setFocus();
    QTest::keyClicks(window->noteEditor(), QStringLiteral("one"));
    QTest::keyClick(window->noteEditor(), Qt::Key_Return);
    QTest::keyClicks(window->noteEditor(), QStringLiteral("two"));
    EXPECT_FALSE(app->editWin.isNull()) << "Return in the note does not save";

    // A birthday picked, turned off and on again, is still the day picked.
    QTest::mouseClick(window->birthdayToggle(), Qt::LeftButton);
    EXPECT_TRUE(window->birthdayPicker()->isEnabled());
    // The record keeps the month and day without the year, so 3 March 1990 is stored as "03-03".
    window->birthdayPicker()->setDate(QDate(1990, 3, 3));
    QTest::mouseClick(window->birthdayToggle(), Qt::LeftButton);
    EXPECT_FALSE(window->birthdayPicker()->isEnabled());
    QTest::mouseClick(window->birthdayToggle(), Qt::LeftButton);
    EXPECT_EQ(window->birthdayPicker()->date(), QDate(1990, 3, 3));

    QTest::keyClick(window->birthdayPicker(), Qt::Key_Return);
    settleWindows();
    EXPECT_TRUE(app->editWin.isNull()) << "Return in a picker saves";
    EXPECT_EQ(second->r.note, QStringLiteral("one\ntwo"));
    EXPECT_EQ(second->r.birthday, QStringLiteral("03-03"));
    EXPECT_EQ(Library::load().at(1).birthday, QStringLiteral("03-03"));
}

TEST_F(CaptionEditor, OpeningASecondEditorClosesTheFirstWithoutSaving)
{
    const QByteArray before = recordsFile();
    EditView* one = openFromMenu(*first);
    ASSERT_NE(one, nullptr);
    // A QPointer turns null when its window is deleted, so it can be checked after the raw pointer
    // has become invalid.
    const QPointer<EditView> firstWindow(one);
    QTest::keyClicks(one->captionField(), QStringLiteral(" unsaved"));

    EditView* two = openFromMenu(*second);
    settleWindows();
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(firstWindow.isNull()) << "the first editor closed";
    EXPECT_EQ(app->editWin.data(), two);
    EXPECT_EQ(first->r.caption, QStringLiteral("Pepper"));
    EXPECT_EQ(QString::fromUtf8(recordsFile()), QString::fromUtf8(before));

    // The second saves its own photo only.
    QTest::keyClicks(two->captionField(), QStringLiteral("Up north"));
    QTest::mouseClick(two->saveButton(), Qt::LeftButton);
    settleWindows();
    EXPECT_EQ(second->r.caption, QStringLiteral("Up north"));
    EXPECT_EQ(first->r.caption, QStringLiteral("Pepper"));
    EXPECT_EQ(first->version, 0);
}

TEST_F(CaptionEditor, SavingForAPhotoTakenDownMeanwhileChangesNothing)
{
    EditView* window = openFromMenu(*first);
    ASSERT_NE(window, nullptr);
    // The id is copied first, because the photo behind the pointer may be gone after the removal.
    const PhotoId gone = first->id();
    Hanging::remove(app->view->state(), gone);
    // Read after the removal, so that whatever taking the photo down wrote belongs to the baseline
    // and just the effect of Save is compared.
    const QByteArray before = recordsFile();
    QTest::keyClicks(window->captionField(), QStringLiteral(" again"));
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    settleWindows();
    EXPECT_TRUE(app->editWin.isNull());
    EXPECT_EQ(QString::fromUtf8(recordsFile()), QString::fromUtf8(before));
    EXPECT_EQ(app->view->state().photos.find(gone), nullptr);
}

TEST(EditPreview, ALongCaptionIsWrittenSmallerButNeverBelowHalfSize)
{
    QImage picture(QSize(40, 30), QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    EditPreview preview(picture, QStringLiteral("Kalam-Regular"));
    // Measures the current caption in the font the preview has currently chosen, so it has to be
    // called again after each setCaption().
    const auto width = [&preview] {
        return QFontMetricsF(preview.captionFont(), &preview).horizontalAdvance(preview.caption());
    };
    preview.setCaption(QStringLiteral("Goa"));
    const double full = preview.captionFont().pointSizeF();
    preview.setCaption(QStringLiteral("Pepper on the sofa, asleep"));
    EXPECT_LT(preview.captionFont().pointSizeF(), full);
    EXPECT_LE(width(), EditPreview::pictureSide) << "made small enough to fit";
    // Forty capital W are too wide even at half size. The font stops shrinking there and the text
    // is allowed to run past the picture's width.
    preview.setCaption(QString(40, u'W'));
    EXPECT_NEAR(preview.captionFont().pointSizeF(), full / 2, 0.01) << "no smaller than half";
    EXPECT_GT(width(), EditPreview::pictureSide);
}

} // namespace
