/*
 * Drives the shared preferences window with panes that only write down what is asked of them. The
 * tests change panes by identifier, through the sidebar or by closing the window, then compare the
 * journal, whose order shows that the pane being left is saved before the next is loaded. A pane
 * that fails validation holds the window where it is. The controller is one per process, so each
 * test creates it and destroys it again.
 */
#include "ZRCoreUI/ZRPreferencePaneViewController.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Writes every call the window makes into a shared journal.
class RecordingPane : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    RecordingPane(QString identifier, QStringList& journal, bool resets = false)
        : m_identifier(std::move(identifier))
        , m_journal(journal)
        , m_resets(resets)
    {
    }

    QString paneName() const override { return m_identifier.toUpper(); }
    QString paneIdentifier() const override
    {
        // An empty identifier falls back to the base class, which answers "RecordingPane" here.
        // The journal still writes the empty one.
        return m_identifier.isEmpty() ? ZRPreferencePaneViewController::paneIdentifier() : m_identifier;
    }
    void loadPreferences() override { m_journal.append(QStringLiteral("load ") + m_identifier); }
    void savePreferences() override { m_journal.append(QStringLiteral("save ") + m_identifier); }
    bool validateEditing() override { return valid; }
    void resetPreferences() override { m_journal.append(QStringLiteral("reset ") + m_identifier); }
    bool supportsReset() const override { return m_resets; }

    bool valid = true;

private:
    QString m_identifier;
    // A reference to the fixture's list, so all panes write into one sequence. The list has to
    // outlive the panes.
    QStringList& m_journal;
    bool m_resets;
};

class PreferencePanesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A controller left by an earlier test would be returned in place of a new one, and the
        // panes made below would not be in it.
        ASSERT_EQ(ZRPreferencePanesWindowController::shared(), nullptr);
        general = new RecordingPane(QStringLiteral("general"), journal);
        destination = new RecordingPane(QStringLiteral("destination"), journal);
        advanced = new RecordingPane(QStringLiteral("advanced"), journal, true);
        unnamed = new RecordingPane(QString(), journal);
        // Each inner list is a section. The empty one must leave no trace in the sidebar, not even
        // a second separator.
        controller = ZRPreferencePanesWindowController::createSharedController({ { general, destination }, {}, { advanced }, { unnamed } });
    }
    // Runs before the fixture's members are destroyed, so the controller is gone while the journal
    // its panes refer to still exists.
    void TearDown() override { ZRPreferencePanesWindowController::destroySharedController(); }

    QListWidget* sidebar() const { return controller->findChild<QListWidget*>(); }

    QStringList journal;
    RecordingPane* general = nullptr;
    RecordingPane* destination = nullptr;
    RecordingPane* advanced = nullptr;
    RecordingPane* unnamed = nullptr;
    ZRPreferencePanesWindowController* controller = nullptr;
};

} // namespace

TEST_F(PreferencePanesWindow, IsMadeOnceAndFindsPanesByIdentifier)
{
    EXPECT_EQ(ZRPreferencePanesWindowController::shared(), controller);
    QPointer<RecordingPane> late = new RecordingPane(QStringLiteral("late"), journal);
    EXPECT_EQ(ZRPreferencePanesWindowController::createSharedController({ { late } }), controller);
    // The controller already exists, so the new pane is not added. It is deleted all the same,
    // which means the call takes ownership of the panes in either case.
    EXPECT_TRUE(late.isNull());

    EXPECT_EQ(controller->pane(QStringLiteral("destination")), destination);
    EXPECT_EQ(controller->pane(QStringLiteral("RecordingPane")), unnamed);
    EXPECT_EQ(controller->pane(QStringLiteral("late")), nullptr);
    // An unknown identifier is reported as false and leaves the current pane in place.
    EXPECT_FALSE(controller->selectPane(QStringLiteral("late")));
    EXPECT_EQ(controller->currentPane(), general);
}

TEST_F(PreferencePanesWindow, SeparatesSectionsInTheSidebar)
{
    QStringList rows;
    for (int row = 0; row < sidebar()->count(); ++row) {
        QListWidgetItem* item = sidebar()->item(row);
        // Separators are the rows that cannot be selected, written here as a dash. Rows 0 and 1
        // are the first section, 2 is a separator, 3 is Advanced, 4 a separator and 5 the pane
        // with the empty name.
        rows.append(item->flags().testFlag(Qt::ItemIsSelectable) ? item->text() : QStringLiteral("—"));
    }
    EXPECT_EQ(rows, (QStringList { "GENERAL", "DESTINATION", "—", "ADVANCED", "—", "" }));

    // Row 2 is a separator, so making it current must not change the pane.
    sidebar()->setCurrentRow(2);
    EXPECT_EQ(controller->currentPane(), general);
    sidebar()->setCurrentRow(3);
    EXPECT_EQ(controller->currentPane(), advanced);
}

TEST_F(PreferencePanesWindow, SavesThePaneLeftAndLoadsThePaneShown)
{
    controller->showWindow();
    EXPECT_TRUE(controller->selectPane(QStringLiteral("destination")));
    sidebar()->setCurrentRow(3);
    // Showing the window loads the first pane. Each change then saves the old pane before it loads
    // the new one, and the last pane is not saved because nothing has left it yet.
    EXPECT_EQ(journal, (QStringList { "load general", "save general", "load destination", "save destination", "load advanced" }));
    EXPECT_EQ(sidebar()->currentItem()->text(), QStringLiteral("ADVANCED"));
}

TEST_F(PreferencePanesWindow, APaneThatDoesNotValidateIsNotLeft)
{
    controller->showWindow();
    EXPECT_TRUE(controller->selectPane(QStringLiteral("destination")));
    destination->valid = false;
    journal.clear();

    // Three ways out are tried: by identifier, through the sidebar and by closing. Each must fail
    // without saving or loading anything, and the sidebar must go back to the pane still shown.
    EXPECT_FALSE(controller->selectPane(QStringLiteral("general")));
    sidebar()->setCurrentRow(3);
    EXPECT_FALSE(controller->close());
    EXPECT_EQ(controller->currentPane(), destination);
    EXPECT_EQ(sidebar()->currentItem()->text(), QStringLiteral("DESTINATION"));
    EXPECT_TRUE(controller->isVisible());
    EXPECT_TRUE(journal.isEmpty());

    destination->valid = true;
    EXPECT_TRUE(controller->close());
    // Once the pane validates, closing saves it just as changing to another pane would.
    EXPECT_EQ(journal, QStringList { "save destination" });
}

TEST_F(PreferencePanesWindow, OffersResetOnlyForPanesThatSupportIt)
{
    controller->showWindow();
    // The panes add no buttons, so the push button found here is the window's own.
    auto* reset = controller->findChild<QPushButton*>();
    EXPECT_FALSE(reset->isVisible());
    controller->selectPane(QStringLiteral("advanced"));
    ASSERT_TRUE(reset->isVisible());
    reset->click();
    EXPECT_EQ(journal.last(), QStringLiteral("reset advanced"));
}

#include "PreferencePanesWindowTests.moc"
