/*
 * Exercises the classic table-based pane, mostly by typing into its real fields. Its rules differ
 * from the list pane's: removal asks nothing, an action without a selection beeps, and a code edit
 * is written to disk at once while a name edit waits. The fixture counts beeps through a static
 * hook and reads the registry's file raw, so that what is in memory and what is stored can be told
 * apart. A test calls makePane after adding its integrations and selects a row before it edits.
 */
#include "preferences/custom_integrations/IntegrationPaneTestSupport.h"

#include "ZRCore/ZRPropertyList.h"
#include "ui/preferences/custom_integrations/CodeHighlighter.h"
#include "ui/preferences/custom_integrations/CodeTextView.h"
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesViewController.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace {
class LegacyIntegrationsPane : public IntegrationPaneTest {
protected:
    void SetUp() override
    {
        IntegrationPaneTest::SetUp();
        // Counts beeps instead of sounding them. The base SetUp has already run, and the hook
        // captures this fixture, so TearDown clears it before handing over to the base.
        ZRCustomIntegrationsPreferencesViewController::setBeep([this] { ++beeps; });
    }
    void TearDown() override
    {
        ZRCustomIntegrationsPreferencesViewController::setBeep(nullptr);
        IntegrationPaneTest::TearDown();
    }
    void makePane()
    {
        pane = std::make_unique<ZRCustomIntegrationsPreferencesViewController>(registry.get());
        pane->resize(700, 560);
        pane->loadPreferences();
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    }
    // Gives an empty array when the file can't be opened, for instance before a first save, so two
    // states can be compared whether or not the file exists.
    QByteArray storedFile() const
    {
        QFile file(registry->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    int beeps = 0;
    std::unique_ptr<ZRCustomIntegrationsPreferencesViewController> pane;
};

TEST_F(LegacyIntegrationsPane, RemovesWithoutAskingAndBeepsWithoutASelection)
{
    addIntegration(QStringLiteral("First"));
    addIntegration(QStringLiteral("Second"));
    makePane();
    EXPECT_EQ(pane->tableView()->rowCount(), 2);

    // Loading the pane selects no row, so these three calls find no target: one beep each, three
    // in all, and neither a panel nor an alert is opened.
    pane->remove();
    pane->exportIntegration();
    pane->submit();
    EXPECT_EQ(beeps, 3) << "each action needs a selection";
    EXPECT_TRUE(askedPanels.isEmpty());
    EXPECT_TRUE(alerts->asked().isEmpty());

    pane->selectRow(1);
    pane->remove();
    EXPECT_EQ(names(), QStringList { QStringLiteral("First") });
    EXPECT_EQ(pane->tableView()->rowCount(), 1);
    EXPECT_TRUE(alerts->asked().isEmpty()) << "no confirmation in this form";
    // Still the three beeps from before: a removal that succeeds makes no sound.
    EXPECT_EQ(beeps, 3);
}

TEST_F(LegacyIntegrationsPane, OnlyCodeEditsSaveAtOnce)
{
    CustomIntegration* integration = addIntegration(QStringLiteral("Clips"));
    makePane();
    pane->selectRow(0);
    const QByteArray before = storedFile();

    // Selecting the text first makes the typing replace it; otherwise "Clips" would grow into a
    // longer name. Real key events are used because the field's edit handling is what is being
    // tested.
    pane->nameField()->selectAll();
    QTest::keyClicks(pane->nameField(), QStringLiteral("Renamed"));
    EXPECT_EQ(integration->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(pane->tableView()->item(0, 0)->text(), QStringLiteral("Renamed"));
    EXPECT_EQ(storedFile(), before) << "a name edit waits for the pane's save";

    pane->textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(pane->textView(), QStringLiteral("return 1;"));
    EXPECT_EQ(integration->code(), QStringLiteral("return 1;"));
    // Read afresh from disk, with no save call in between. The stored root is an array with one
    // dictionary per integration, hence the size check before indexing.
    const QVariantList stored = ZRPropertyList::read(storedFile()).value.toList();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toMap().value(QStringLiteral("code")).toString(), QStringLiteral("return 1;")) << "a code edit is on disk at once";
}

TEST_F(LegacyIntegrationsPane, TheURLPatternShowsItsValidityAsAColour)
{
    CustomIntegration* integration = addIntegration(QStringLiteral("Clips"), QStringLiteral("valid\\.example"));
    makePane();
    pane->selectRow(0);
    // Checks that the field and the table cell agree, then reports whether their colour leans to
    // red. Black, white and greys have equal red and green parts and count as not red, so the test
    // doesn't depend on a light or dark palette.
    auto shownRed = [&] {
        const QColor field = pane->urlRegexField()->palette().color(QPalette::Text);
        const QColor cell = pane->tableView()->item(0, 1)->foreground().color();
        EXPECT_EQ(field, cell);
        return field.red() > field.green();
    };
    EXPECT_FALSE(shownRed());
    pane->urlRegexField()->selectAll();
    // An open group makes the pattern invalid. The model must still take the text, since a pattern
    // being typed passes through such states.
    QTest::keyClicks(pane->urlRegexField(), QStringLiteral("(broken"));
    EXPECT_EQ(integration->urlRegex(), QStringLiteral("(broken"));
    EXPECT_TRUE(shownRed());
    // The bracket lands at the end and gives "(broken)", a valid pattern again, so a single
    // keystroke has to bring the colour back.
    QTest::keyClicks(pane->urlRegexField(), QStringLiteral(")"));
    EXPECT_FALSE(shownRed()) << "the colour follows each change";
}

TEST_F(LegacyIntegrationsPane, ImportsAddARowAndSwitchingRowsShowsTheirCode)
{
    CustomIntegration* first = addIntegration(QStringLiteral("First"));
    first->setCode(QStringLiteral("// first"));
    makePane();
    CustomIntegration source;
    source.setName(QStringLiteral("Imported"));
    source.setCode(QStringLiteral("var imported;"));
    panelAnswer = writeFile(QStringLiteral("imported.tkci"), *ZRPropertyList::xmlData(source.dictionaryRepresentation()));
    pane->importIntegrationFromPanel();
    ASSERT_EQ(pane->tableView()->rowCount(), 2);
    EXPECT_EQ(pane->tableView()->item(1, 0)->text(), QStringLiteral("Imported"));

    pane->selectRow(1);
    EXPECT_EQ(pane->textView()->toPlainText(), QStringLiteral("var imported;"));
    // Coloured ranges must exist for text that was put in by a row change, not just for text that
    // was typed.
    EXPECT_FALSE(pane->textView()->highlighter()->ranges().isEmpty());
    // Replacing the text of the view emits the same change signal as typing. If the pane took that
    // for an edit, one row's code could be written into another's, so both the view and the model
    // are checked.
    pane->selectRow(0);
    EXPECT_EQ(pane->textView()->toPlainText(), QStringLiteral("// first"));
    EXPECT_EQ(first->code(), QStringLiteral("// first")) << "showing a row's code is no edit of it";

    // Neither element is closed, so parsing fails. The row count stays at two, which shows that
    // the failed import added nothing.
    panelAnswer = writeFile(QStringLiteral("broken.tkci"), "<plist><dict>");
    pane->importIntegrationFromPanel();
    EXPECT_EQ(pane->tableView()->rowCount(), 2);
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Could not import integration."));
}
} // namespace
