/*
 * Checks alerts shown as real dialogs, alerts answered from a script, and the look of the dialog
 * itself. A modal run blocks its caller, so these tests first arm a timer that finds the visible
 * dialog and works it from inside the nested event loop, and only then start the alert. The
 * scripted tests install a presenter as the shared one, queue answers and afterwards read the
 * alerts it recorded. Application name, window icon and main window are state of the whole
 * process.
 */
#include "ScriptedAlertPresenter.h"
#include "ZRCoreUI/ZRAlertDialog.h"
#include "ZRCoreUI/ZRAlertTextField.h"
#include "ZRCoreUI/ZRWidgetAlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Takes the first visible dialog from a list without a promised order, so the tests rely on having
// one alert on screen at a time.
ZRAlertDialog* visibleAlertDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<ZRAlertDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Acts on the alert dialog as soon as one is on screen, from inside its event loop.
void whenAlertShows(std::function<void(ZRAlertDialog*)> action)
{
    // The timer has to outlive this function, which returns before the alert exists. It belongs to
    // the application and removes itself once it has acted.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action = std::move(action)] {
        if (ZRAlertDialog* dialog = visibleAlertDialog()) {
            // The lambda and its captures live in the timer's connection, so the timer must not be
            // deleted outright while the lambda runs. Stopping it before the action keeps a nested
            // event loop from running the action twice.
            poll->deleteLater();
            poll->stop();
            action(dialog);
        }
    });
    poll->start(10);
}

void clickButton(ZRAlertDialog* dialog, int index) { dialog->buttons().at(index)->click(); }

// Cancel stands third, so the tests that answer with Escape or with index 2 expect
// ZRAlertThirdButtonReturn. Reordering the titles breaks them.
ZRAlert threeButtonAlert()
{
    ZRAlert alert;
    alert.messageText = QStringLiteral("Save changes?");
    alert.buttons = { QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel") };
    return alert;
}

} // namespace

TEST(WidgetAlertPresenter, EachButtonAnswersItsPositionFromOneThousand)
{
    const ZRAlert alert = threeButtonAlert();
    for (int index = 0; index < 3; ++index) {
        // The helper acts on one alert only, so each round arms it again before the call that
        // blocks.
        whenAlertShows([index](ZRAlertDialog* dialog) { clickButton(dialog, index); });
        // The answer is the first button's code plus the position, so index 2 gives
        // ZRAlertFirstButtonReturn + 2.
        EXPECT_EQ(ZRWidgetAlertPresenter().runModal(alert).response, ZRAlertFirstButtonReturn + index) << index;
    }
}

TEST(WidgetAlertPresenter, AnAlertWithoutButtonsOffersOK)
{
    ZRAlert alert;
    alert.messageText = QStringLiteral("Done");
    QStringList titles;
    // Titles are copied out while the dialog is open, since it need not exist once runModal has
    // returned.
    whenAlertShows([&titles](ZRAlertDialog* dialog) {
        for (QPushButton* button : dialog->buttons())
            titles.append(button->text());
        clickButton(dialog, 0);
    });
    // With an empty button list the dialog supplies a single OK, which answers like any first
    // button.
    EXPECT_EQ(ZRWidgetAlertPresenter().runModal(alert).response, ZRAlertFirstButtonReturn);
    EXPECT_EQ(titles, QStringList { QStringLiteral("OK") });
}

TEST(WidgetAlertPresenter, ReturnsTheCheckBoxAndTheEditedText)
{
    ZRAlert alert;
    alert.messageText = QStringLiteral("Please enter playlist name:");
    alert.buttons = { QStringLiteral("Continue") };
    alert.addCancelButton();
    alert.showsSuppressionButton = true;
    // A value here asks for a text field, and the value is its starting text.
    alert.accessoryTextField = QStringLiteral("Old");
    QString initialText, checkBoxTitle;
    whenAlertShows([&](ZRAlertDialog* dialog) {
        // The starting text is read before it is overwritten, so the test sees both directions:
        // alert to field, then field to result.
        initialText = dialog->textField()->text();
        checkBoxTitle = dialog->suppressionButton()->text();
        dialog->textField()->setText(QStringLiteral("Road trip"));
        dialog->suppressionButton()->setChecked(true);
        clickButton(dialog, 0);
    });
    const ZRAlertResult result = ZRWidgetAlertPresenter().runModal(alert);
    EXPECT_EQ(initialText, QStringLiteral("Old"));
    EXPECT_EQ(checkBoxTitle, QStringLiteral("Do not show this message again"));
    EXPECT_EQ(result.response, ZRAlertFirstButtonReturn);
    EXPECT_TRUE(result.suppressionButtonChecked);
    EXPECT_EQ(result.textFieldValue, QStringLiteral("Road trip"));
}

TEST(WidgetAlertPresenter, EscapeAnswersCancelAndIsIgnoredWithoutOne)
{
    // Escape answers with the position of the Cancel button, here the third, and not with a code
    // of its own.
    whenAlertShows([](ZRAlertDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(ZRWidgetAlertPresenter().runModal(threeButtonAlert()).response, ZRAlertThirdButtonReturn);

    ZRAlert noCancel;
    noCancel.buttons = { QStringLiteral("Retry"), QStringLiteral("Quit") };
    bool stayedOpen = false;
    whenAlertShows([&stayedOpen](ZRAlertDialog* dialog) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Without a Cancel button the key must leave the dialog open. The action then has to click
        // a button itself, or runModal would not return.
        stayedOpen = dialog->isVisible();
        clickButton(dialog, 1);
    });
    EXPECT_EQ(ZRWidgetAlertPresenter().runModal(noCancel).response, ZRAlertSecondButtonReturn);
    EXPECT_TRUE(stayedOpen);
}

TEST(WidgetAlertPresenter, PresentsASheetOnAVisibleWindowAndCompletesLater)
{
    QWidget window;
    window.show();
    std::optional<int> response;
    // On a visible window the call returns before there is an answer. The presenter is a temporary
    // that is gone after this statement, so the dialog must not depend on it.
    ZRWidgetAlertPresenter().present(threeButtonAlert(), &window, [&response](const ZRAlertResult& result) {
        response = result.response;
    });
    EXPECT_FALSE(response.has_value());
    ZRAlertDialog* dialog = visibleAlertDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &window);
    // Window modality blocks the parent window and leaves the application's unrelated windows
    // usable.
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    clickButton(dialog, 1);
    // The completion runs within the click, so no event loop turn is needed before the response
    // can be read.
    EXPECT_EQ(response, ZRAlertSecondButtonReturn);
}

TEST(WidgetAlertPresenter, PresentsModallyWithoutAVisibleWindow)
{
    QWidget hiddenWindow;
    std::optional<int> response;
    // A hidden parent cannot carry a sheet, so present runs an application-modal dialog and blocks
    // until it is answered. The action must therefore be armed beforehand, and the response is set
    // as soon as present returns.
    whenAlertShows([](ZRAlertDialog* dialog) {
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        clickButton(dialog, 2);
    });
    ZRWidgetAlertPresenter().present(threeButtonAlert(), &hiddenWindow, [&response](const ZRAlertResult& result) {
        response = result.response;
    });
    EXPECT_EQ(response, ZRAlertThirdButtonReturn);
}

TEST(ScriptedAlertPresenter, AnswersFromTheScriptThenByDefaultAndRecordsEveryAlert)
{
    ScriptedAlertPresenter& presenter = ScriptedAlertPresenter::install();
    EXPECT_EQ(&ZRAlertPresenter::shared(), &presenter);
    // One answer is queued for two alerts. The first alert uses it up and the second gets the
    // default response.
    presenter.answer(ZRAlertSecondButtonReturn, true, QStringLiteral("typed"));
    presenter.setDefaultResponse(ZRAlertThirdButtonReturn);

    ZRAlert question = threeButtonAlert();
    question.accessoryTextField = QStringLiteral("initial");
    const ZRAlertResult scripted = ZRAlertPresenter::shared().runModal(question);
    EXPECT_EQ(scripted.response, ZRAlertSecondButtonReturn);
    EXPECT_TRUE(scripted.suppressionButtonChecked);
    EXPECT_EQ(scripted.textFieldValue, QStringLiteral("typed"));

    QWidget window;
    window.show();
    std::optional<ZRAlertResult> fallback;
    // Unlike the sheet of the widget presenter, the scripted one completes before present returns,
    // which lets the result be checked on the next line.
    ZRAlertPresenter::shared().present(question, &window, [&fallback](const ZRAlertResult& result) { fallback = result; });
    ASSERT_TRUE(fallback.has_value());
    EXPECT_EQ(fallback->response, ZRAlertThirdButtonReturn);
    // A default answer carries no text of its own, so the result holds the text the alert started
    // with.
    EXPECT_EQ(fallback->textFieldValue, QStringLiteral("initial"));

    ASSERT_EQ(presenter.asked().size(), 2);
    // The record keeps how each alert was asked: runModal counts as no sheet, present on a visible
    // window as one.
    EXPECT_FALSE(presenter.asked().at(0).asSheet);
    EXPECT_TRUE(presenter.asked().at(1).asSheet);
    EXPECT_EQ(presenter.lastAlert().buttons, question.buttons);
    EXPECT_EQ(presenter.askedMessages(), QStringList(2, QStringLiteral("Save changes?")));
}

TEST(AlertTextField, GivesTheTextOnlyForTheFirstButton)
{
    // The checks on asked() below count from zero, so they need a presenter that has recorded
    // nothing yet.
    ScriptedAlertPresenter& presenter = ScriptedAlertPresenter::install();
    presenter.answer(ZRAlertFirstButtonReturn, false, QStringLiteral("Renamed"));
    presenter.answer(ZRAlertSecondButtonReturn, false, QStringLiteral("Ignored"));
    ZRAlert rename;
    rename.messageText = QStringLiteral("Enter new name:");
    rename.buttons = { QStringLiteral("Rename"), QStringLiteral("Cancel") };

    EXPECT_EQ(ZRAlertTextField::runModal(rename, QStringLiteral("Old title")), QStringLiteral("Renamed"));
    // Starts with a value, so that the empty optional checked below can only come from the
    // callback.
    std::optional<QString> cancelled = QStringLiteral("unset");
    ZRAlertTextField::present(rename, QString(), nullptr, [&](const std::optional<QString>& text) { cancelled = text; });
    // The script did supply "Ignored" with the second button. The text is dropped because only the
    // first button confirms it.
    EXPECT_EQ(cancelled, std::nullopt);
    EXPECT_EQ(presenter.asked().at(0).alert.accessoryTextField, QStringLiteral("Old title"));
    // An empty starting text still sets the optional, so the alert has a text field. An unset
    // optional would not compare equal to an empty string.
    EXPECT_EQ(presenter.asked().at(1).alert.accessoryTextField, QString());
}

TEST(WidgetAlertPresenter, TitledByTheApplicationOnTheShownMainWindowAtAReadableWidth)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Trovik"));
    ZRAlert alert;
    alert.messageText = QStringLiteral("There are still some downloads in progress. Do you really want to quit?");
    alert.informativeText = QStringLiteral("The downloads will continue where they stopped when Trovik starts again.");
    alert.buttons = { QStringLiteral("Cancel"), QStringLiteral("Quit") };

    struct Case {
        bool mainWindowShown;
        bool parentIsMainWindow;
    };
    // The first round shows the main window and expects it as the dialog's parent. The second
    // leaves it hidden and expects any other parent or none.
    for (const Case c : { Case { true, true }, Case { false, false } }) {
        QWidget mainWindow;
        ZRAlertPresenter::setMainWindow(&mainWindow);
        if (c.mainWindowShown)
            mainWindow.show();
        ZRAlertDialog* shown = nullptr;
        QString title;
        QWidget* parent = nullptr;
        int width = 0;
        int textWidth = 0;
        whenAlertShows([&](ZRAlertDialog* dialog) {
            // Only the null check below uses this pointer after the run. Everything else is read
            // here, while the dialog is sure to exist.
            shown = dialog;
            title = dialog->windowTitle();
            parent = dialog->parentWidget();
            width = dialog->width();
            // The expected width follows the dialog's own font: average character width times the
            // readable line length. The 350 pixels checked below are a floor whatever the font.
            textWidth = dialog->fontMetrics().averageCharWidth() * ZRAlertDialog::readableLineLength;
            clickButton(dialog, 1);
        });
        EXPECT_EQ(ZRWidgetAlertPresenter().runModal(alert).response, ZRAlertSecondButtonReturn);
        ASSERT_NE(shown, nullptr);
        // The question is in the body, not in a title the window manager cuts short.
        EXPECT_EQ(title, QStringLiteral("Trovik"));
        EXPECT_EQ(parent == &mainWindow, c.parentIsMainWindow) << c.mainWindowShown;
        EXPECT_GE(width, textWidth);
        EXPECT_GE(width, 350);
    }
    // Each main window was a local of the loop and is gone by now, so the presenter must not go on
    // referring to it in later tests.
    ZRAlertPresenter::setMainWindow(nullptr);
}

TEST(AlertDialog, PlainQuestionsCarryTheApplicationIconAndCriticalOnesTheCautionSign)
{
    QPixmap square(32, 32);
    // A single colour stays the same when scaled, so the icon can be compared at 16 pixels
    // whatever size the dialog draws it at.
    square.fill(Qt::darkCyan);
    const QIcon applicationIcon(square);
    QApplication::setWindowIcon(applicationIcon);
    const QImage expected = applicationIcon.pixmap(16).toImage();

    // Builds the dialog without showing it and takes the first label that has a pixmap. Size and
    // pixel format are brought to those of the expected image, because images of different size do
    // not compare equal. A dialog with no pixmap gives a null image.
    const auto iconImage = [&expected](ZRAlert::Style style) {
        ZRAlert alert;
        alert.messageText = QStringLiteral("Remove?");
        alert.style = style;
        const ZRAlertDialog dialog(alert);
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                return label->pixmap().toImage().scaled(16, 16).convertToFormat(expected.format());
        return QImage();
    };
    EXPECT_EQ(iconImage(ZRAlert::Style::Warning), expected);
    EXPECT_EQ(iconImage(ZRAlert::Style::Informational), expected);
    EXPECT_NE(iconImage(ZRAlert::Style::Critical), expected);
    // The window icon belongs to the whole application, so it is cleared for the tests that
    // follow.
    QApplication::setWindowIcon(QIcon());
}
