/*
 * Drives the support dialog through its public calls and checks what its window then holds. Two
 * small page classes and a warnings source are handed to a dialog that lives on the test's stack;
 * the window is then opened or loaded, and results are read back from the controller and from the
 * widgets found inside the window. Pages are picked by meta-object, so the page classes here need
 * Q_OBJECT. The moc include at the end brings in the generated code for the classes declared here
 * and has to come after them.
 */
#include "PlomtideUI/PTReportSendingViewController.h"
#include "PlomtideUI/PTSettingsWarningProvider.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {
class ReportPage : public PTReportSendingViewController {
    Q_OBJECT
public:
    QString pageTitle() const override { return QStringLiteral("Report"); }
};

class HelpPage : public PTReportSendingViewController {
    Q_OBJECT
public:
    QString pageTitle() const override { return QStringLiteral("Help"); }
};

// QObject has to be the first base for moc to accept the class, and Q_INTERFACES lets qobject_cast
// find the provider interface. The public list lets a test change the answer between two openings
// of the same dialog.
class Warnings : public QObject, public PTSettingsWarningProvider {
    Q_OBJECT
    Q_INTERFACES(PTSettingsWarningProvider)
public:
    QList<PTSettingsWarning> potentiallyMisconfiguredSettings() const override { return list; }
    QList<PTSettingsWarning> list;
};

// Reads the first plain-text editor below the page. The editor must already exist, because a null
// result from findChild is not handled here.
QString messageOf(PTReportSendingViewController* page) { return page->findChild<QPlainTextEdit*>()->toPlainText(); }
} // namespace

TEST(PTSupportDialogWindowController, ShowsTheRequestedPageWithItsMessage)
{
    PTSupportDialogWindowController dialog;
    auto* report = new ReportPage;
    auto* help = new HelpPage;
    dialog.setSupportControllers({ report, help });

    dialog.showWindow(&HelpPage::staticMetaObject, QStringLiteral("Hello,\n\nplease help."), true);
    ASSERT_NE(dialog.window(), nullptr);
    EXPECT_TRUE(dialog.window()->isVisible());
    EXPECT_EQ(dialog.currentController(), help);
    EXPECT_EQ(messageOf(help), QStringLiteral("Hello,\n\nplease help."));
    EXPECT_TRUE(help->allowsSendingUnmodifiedMessage());
    QStringList titles;
    for (int row = 0; row < dialog.window()->findChild<QListWidget*>()->count(); ++row)
        titles << dialog.window()->findChild<QListWidget*>()->item(row)->text();
    EXPECT_EQ(titles, (QStringList { QStringLiteral("Report"), QStringLiteral("Help") }));

    // No page type keeps the current page; an empty message keeps what the page holds.
    dialog.showWindow(nullptr, QString(), false);
    EXPECT_EQ(dialog.currentController(), help);
    EXPECT_EQ(messageOf(help), QStringLiteral("Hello,\n\nplease help."));
    EXPECT_FALSE(help->allowsSendingUnmodifiedMessage());

    dialog.switchToController(&ReportPage::staticMetaObject, QString(), true);
    EXPECT_EQ(dialog.currentController(), report);

    // The base class matches the first page.
    dialog.switchToController(&HelpPage::staticMetaObject, {}, true);
    dialog.switchToController(&PTReportSendingViewController::staticMetaObject, {}, true);
    EXPECT_EQ(dialog.currentController(), report);
}

TEST(PTSupportDialogWindowController, ReplacingThePagesDeletesTheOldOnes)
{
    PTSupportDialogWindowController dialog;
    // QPointer turns null once its object is deleted, so the deletion can be checked without
    // touching freed memory.
    QPointer<PTReportSendingViewController> old = new ReportPage;
    dialog.setSupportControllers({ old });
    dialog.loadWindowIfNeeded();
    auto* kept = new HelpPage;
    dialog.setSupportControllers({ kept, new ReportPage });
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(dialog.supportControllers().size(), 2);
    EXPECT_EQ(dialog.currentController(), kept);
    // This page is in both the old and the new list, so it has to survive the replacement while
    // the report page beside it is dropped.
    dialog.setSupportControllers({ kept });
    EXPECT_EQ(dialog.supportControllers(), (QList<PTReportSendingViewController*> { kept }));
}

TEST(PTSupportDialogWindowController, ShowsTheProvidersWarningsEachTimeItOpens)
{
    PTSupportDialogWindowController dialog;
    dialog.setSupportControllers({ new ReportPage });
    // Owned apart from the dialog, so that the provider can be destroyed first at the end of the
    // test.
    auto warnings = std::make_unique<Warnings>();
    dialog.setSettingsWarningsProvider(warnings.get());

    dialog.showWindow();
    EXPECT_TRUE(dialog.settingsWarnings().isEmpty());

    warnings->list = { { QStringLiteral("Proxy <Server>"), QStringLiteral("Check it."), QStringLiteral("ZRNetworkPreferencesViewController") } };
    dialog.showWindow();
    const QLabel* label = nullptr;
    for (const QLabel* candidate : dialog.window()->findChildren<QLabel*>())
        if (candidate->text().contains(QStringLiteral("Proxy")))
            label = candidate;
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(QStringLiteral("Proxy &lt;Server&gt;"))); // shown as text, not markup

    QString requested;
    QObject::connect(&dialog, &PTSupportDialogWindowController::settingsPaneRequested, [&](const QString& pane) { requested = pane; });
    // Emitting the signal by hand does what a click on the link would do. The cast is needed
    // because signals are non-const members and the search above yields a const label.
    Q_EMIT const_cast<QLabel*>(label)->linkActivated(QStringLiteral("ZRNetworkPreferencesViewController"));
    EXPECT_EQ(requested, QStringLiteral("ZRNetworkPreferencesViewController"));

    warnings.reset(); // held weakly
    EXPECT_TRUE(dialog.settingsWarnings().isEmpty());
}

#include "PTSupportDialogWindowControllerTests.moc"
