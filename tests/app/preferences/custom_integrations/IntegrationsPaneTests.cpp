/*
 * Drives the list-and-editor pane through its public actions and checks the registry, the
 * selection, the alerts and the files that result. A test fills the registry, calls makePane,
 * selects a row, and scripts the panel path or the alert answer before it triggers the action,
 * because the results are read straight afterwards. Registry, list and editor show the same
 * integration objects, so pointers are compared to tell which one is selected. The tests end with
 * saving and with the browser sheet, whose lifetime is checked as well.
 */
#include "preferences/custom_integrations/IntegrationPaneTestSupport.h"

#include "ZRCore/ZRPropertyList.h"
#include "ui/preferences/custom_integrations/CustomIntegrationOnlineRegistryBrowserViewController.h"
#include "ui/preferences/custom_integrations/CustomIntegrationEditorView.h"
#include "ui/preferences/custom_integrations/CustomIntegrationsListView.h"
#include "ui/preferences/custom_integrations/CustomIntegrationsPreferencesController.h"

#include <QListWidget>
#include <QTest>
#include <QToolButton>

namespace {
class IntegrationsPane : public IntegrationPaneTest {
protected:
    // Returns void because ASSERT_TRUE needs it. A failed assertion leaves this function alone,
    // and the calling test goes on.
    void makePane()
    {
        pane = std::make_unique<CustomIntegrationsPreferencesController>(registry.get());
        pane->resize(720, 520);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    }
    CustomIntegrationsListView& list() const { return *pane->listView(); }

    // Being a member of the derived fixture, the pane is destroyed before the base's registry, to
    // which it was given a raw pointer.
    std::unique_ptr<CustomIntegrationsPreferencesController> pane;
};

TEST_F(IntegrationsPane, ExportAndImportCarryEveryField)
{
    // The slash can't stand in a file name, so this name also tests how the proposed name is made:
    // "Clips / Friends" becomes "Clips - Friends.tkci".
    CustomIntegration* original = addIntegration(QStringLiteral("Clips / Friends"), QStringLiteral("clips\\.example\\.com/v/\\d+"));
    original->setCode(QStringLiteral("return [\"https://cdn.example.com/a.mp4\"];\n"));
    original->setPostLoadDelay(3);
    original->setExecutionType(CustomIntegration::ExecutionType::resourceDetection);
    original->setResourceDetectionMatch(QStringLiteral("a.mp4"));
    original->setResourceDetectionMatching(CustomIntegration::ResourceDetectionMatching::literal);
    original->setResourceDetectionScope(CustomIntegration::ResourceDetectionScope::lastPathComponent);
    original->setMatchedResourceConnectionLimit(2);
    original->setVersion(QVersionNumber(1, 4, 2));
    makePane();
    list().setSelection(original);

    // The answer has no extension on purpose of the check below: "exported" must end up on disk as
    // "exported.tkci".
    panelAnswer = folder + QStringLiteral("/exported");
    list().exportSelection();
    ASSERT_EQ(askedPanels.size(), 1);
    EXPECT_EQ(askedPanels[0].panel, Pane::Panel::Save);
    EXPECT_EQ(askedPanels[0].proposedName, QStringLiteral("Clips - Friends.tkci")) << "the name as one file name";
    const QString written = folder + QStringLiteral("/exported.tkci");
    ASSERT_TRUE(QFile::exists(written)) << "the file takes the type's extension";
    // The file is read twice, once parsed and once raw. The parsed map proves the content, but it
    // would look the same whatever encoding the property list had; the leading bytes settle that
    // it is XML.
    const ZRPropertyList::Result read = ZRPropertyList::readFile(written);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml")) << read.error.toStdString();
    EXPECT_EQ(read.value.toMap(), original->dictionaryRepresentation()) << "an XML property list of the whole integration";

    panelAnswer = written;
    list().importFromFile();
    ASSERT_EQ(registry->availableIntegrations().size(), 2);
    // An import is appended, so the copy is the last entry and the original stays at index 0.
    CustomIntegration* imported = registry->availableIntegrations().last();
    EXPECT_EQ(list().selection(), imported) << "an import from the pane selects what it imported";
    QVariantMap importedFields = imported->dictionaryRepresentation();
    QVariantMap originalFields = original->dictionaryRepresentation();
    // take() returns the identifier and also removes it from the map. The two identifiers are
    // compared here, and the maps that remain can then be compared whole, which covers the other
    // fields without naming them.
    EXPECT_NE(importedFields.take(QStringLiteral("identifier")), originalFields.take(QStringLiteral("identifier")))
        << "a second copy beside the first gets its own identity";
    EXPECT_EQ(importedFields, originalFields);
    EXPECT_TRUE(alerts->asked().isEmpty());

    // With no answer set, both panels below count as cancelled. The registry must stay at two
    // entries, the original and its copy.
    panelAnswer.reset();
    list().exportSelection();
    list().importFromFile();
    EXPECT_EQ(registry->availableIntegrations().size(), 2) << "a cancelled panel changes nothing";
}

TEST_F(IntegrationsPane, AFileThatCannotBeUsedIsRefusedWithTheAlert)
{
    CustomIntegration* kept = addIntegration(QStringLiteral("Kept"));
    makePane();
    list().setSelection(kept);
    // A default integration gives a file that is good in form and content, so the cases built from
    // it are each spoiled in one known way.
    const QByteArray valid = *ZRPropertyList::xmlData(CustomIntegration().dictionaryRepresentation());
    // Cutting 20 bytes takes the closing plist tag away. The oversized file is padded with
    // maxFileSize spaces, so it exceeds the limit by the length of the valid data, while blanks
    // after the root element leave the XML well formed. The third is a proper property list whose
    // root is an array instead of a dictionary. The fourth differs from a good file in its
    // extension alone, and the last path was never written.
    const QString cases[] = {
        writeFile(QStringLiteral("damaged.tkci"), valid.left(valid.size() - 20)),
        writeFile(QStringLiteral("oversized.tkci"), valid + QByteArray(CustomIntegration::maxFileSize, ' ')),
        writeFile(QStringLiteral("wrong-type.tkci"), *ZRPropertyList::xmlData(QVariantList { QStringLiteral("name") })),
        writeFile(QStringLiteral("right-content.txt"), valid),
        folder + QStringLiteral("/missing.tkci"),
    };
    for (const QString& path : cases) {
        panelAnswer = path;
        list().importFromFile();
        ASSERT_FALSE(alerts->asked().isEmpty()) << path.toStdString();
        EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Could not import integration.")) << path.toStdString();
        EXPECT_EQ(alerts->lastAlert().informativeText, QStringLiteral("Please verify that the file is in correct format."));
        // A refused file must leave no half-made entry behind, so the whole list of names is
        // compared after each case.
        EXPECT_EQ(names(), QStringList { QStringLiteral("Kept") }) << path.toStdString();
        EXPECT_EQ(list().selection(), kept) << "the selection stays as it was";
    }
    EXPECT_FALSE(alerts->asked().first().asSheet) << "a modal alert";
}

TEST_F(IntegrationsPane, AnOpenedFileJoinsTheListWithoutChangingTheSelection)
{
    CustomIntegration* selected = addIntegration(QStringLiteral("Selected"));
    makePane();
    list().setSelection(selected);
    CustomIntegration source;
    source.setName(QStringLiteral("Opened"));
    const QString path = writeFile(QStringLiteral("opened.tkci"), *ZRPropertyList::xmlData(source.dictionaryRepresentation()));
    // This path takes a URL directly and asks no panel. Unlike importFromFile, it leaves the
    // selection where it was, which is why the selected pointer is checked again below.
    pane->importIntegration(QUrl::fromLocalFile(path));
    EXPECT_EQ(names(), (QStringList { QStringLiteral("Selected"), QStringLiteral("Opened") }));
    // The registry and the list widget are counted separately: the row has to appear without the
    // pane being rebuilt.
    EXPECT_EQ(list().list()->count(), 2);
    EXPECT_EQ(list().selection(), selected);
    EXPECT_TRUE(alerts->asked().isEmpty());
}

TEST_F(IntegrationsPane, RemovalAsksFirstAndSelectsTheFirstThatRemains)
{
    CustomIntegration* first = addIntegration(QStringLiteral("First"));
    addIntegration(QStringLiteral("Second"));
    CustomIntegration* third = addIntegration(QStringLiteral("Third"));
    makePane();
    list().setSelection(third);

    // The answer must be scripted before the click, because the alert has been asked and answered
    // by the time click() returns. The second button is Cancel, as the order of the button titles
    // below shows.
    alerts->answer(ZRAlertSecondButtonReturn);
    list().removeButton()->click();
    ASSERT_EQ(alerts->asked().size(), 1);
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Remove custom integration 'Third'?"));
    EXPECT_EQ(alerts->lastAlert().informativeText, QStringLiteral("This action cannot be undone."));
    EXPECT_EQ(alerts->lastAlert().buttons, (QStringList { QStringLiteral("Remove"), QStringLiteral("Cancel") }));
    EXPECT_EQ(names().size(), 3) << "Cancel keeps it";

    alerts->answer(ZRAlertFirstButtonReturn);
    list().removeButton()->click();
    // The third of three was selected and is gone, so the selection moves to index 0, not to the
    // neighbour "Second". The editor has to follow to the same object.
    EXPECT_EQ(names(), (QStringList { QStringLiteral("First"), QStringLiteral("Second") }));
    EXPECT_EQ(list().selection(), first);
    EXPECT_EQ(pane->editorView()->integration(), first);

    // A row's own menu names and removes its integration, not the selected one.
    alerts->answer(ZRAlertFirstButtonReturn);
    // Two entries remain, so index 1 is "Second" while "First" is selected. The alert's text and
    // the surviving name both show that the mark took precedence over the selection.
    list().markForRemoval(registry->availableIntegrations()[1]);
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Remove custom integration 'Second'?"));
    EXPECT_EQ(names(), QStringList { QStringLiteral("First") });

    // A mark cancelled is forgotten: the remove button then asks about the selection.
    addIntegration(QStringLiteral("Marked"));
    alerts->answer(ZRAlertSecondButtonReturn);
    list().markForRemoval(registry->availableIntegrations()[1]);
    list().setSelection(first);
    alerts->answer(ZRAlertFirstButtonReturn);
    // Had the cancelled mark survived, this click would ask about 'Marked' and remove that one.
    // The name left at the end tells the two outcomes apart.
    list().removeButton()->click();
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Remove custom integration 'First'?"));
    EXPECT_EQ(names(), QStringList { QStringLiteral("Marked") });
}

TEST_F(IntegrationsPane, TheBarFollowsTheSelection)
{
    // The registry is empty here, so the pane starts with nothing to select: the remove and share
    // buttons are hidden, while the add button must stay reachable.
    makePane();
    EXPECT_EQ(list().list()->count(), 0);
    EXPECT_FALSE(list().removeButton()->isVisible());
    EXPECT_FALSE(list().shareButton()->isVisible());
    EXPECT_TRUE(list().addButton()->isVisible());
    EXPECT_EQ(pane->editorView()->currentIndex(), 0) << "No Selection";

    list().createNew();
    ASSERT_EQ(registry->availableIntegrations().size(), 1);
    EXPECT_EQ(list().selection(), registry->availableIntegrations()[0]) << "a new integration is selected at once";
    EXPECT_TRUE(list().removeButton()->isVisible());
    EXPECT_TRUE(list().shareButton()->isVisible());
    // Index 1 is the page with the editor's fields; index 0 was the one shown without a selection.
    EXPECT_EQ(pane->editorView()->currentIndex(), 1);

    // The row follows edits made in the editor.
    registry->availableIntegrations()[0]->setName(QStringLiteral("Renamed"));
    // The name was set on the model object and no reload was asked for, so the row text can change
    // only through the integration's own change notice.
    EXPECT_EQ(list().list()->item(0)->text(), QStringLiteral("Renamed"));

    alerts->answer(ZRAlertFirstButtonReturn);
    // Asks about the selection without going through the button. It removes the last entry, so
    // there is no first one left to fall back on and the selection becomes null.
    list().confirmRemoval();
    EXPECT_EQ(list().selection(), nullptr);
    EXPECT_FALSE(list().removeButton()->isVisible());
    // The list keeps its width of 200 even when it is empty and two of its buttons are hidden.
    EXPECT_EQ(list().width(), 200);
}

TEST_F(IntegrationsPane, SavingThePaneWritesTheRegistry)
{
    CustomIntegration* integration = addIntegration(QStringLiteral("Before"));
    makePane();
    // The change is made after the pane exists and stays in memory until savePreferences runs.
    integration->setName(QStringLiteral("After"));
    pane->savePreferences();
    // A second registry on the same path has to load the name from disk, so the value held in
    // memory by the first one can't satisfy the check. The temporary lives to the end of the full
    // expression, long enough to read the name through it.
    EXPECT_EQ(CustomIntegrationRegistry(registry->filePath()).availableIntegrations().value(0)->name(), QStringLiteral("After"));
}
} // namespace

namespace {
TEST_F(IntegrationsPane, TheMarketOpensAsASheetOfThePane)
{
    makePane();
    // QPointer turns null when the object is destroyed, which lets the test watch the browser's
    // end without touching freed memory.
    QPointer<CustomIntegrationOnlineRegistryBrowserViewController> browser = pane->showRegistryBrowser();
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->parentWidget(), pane.get());
    EXPECT_EQ(browser->windowModality(), Qt::WindowModal);
    browser->done();
    // The sheet need not be gone when done() returns. qWaitFor runs the event loop, so a deferred
    // deletion gets its chance before the check gives up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser.isNull(); })) << "it goes when closed";
}
} // namespace
