/*
 * Tests the form that edits a custom integration, and the code sheet it opens. Edits go through
 * the real fields and are checked on the integration, while changes made directly on the
 * integration must appear in the form. The fixture adds one integration through its base class and
 * shows the editor on it before each test. The wizard presenter and the system version are
 * process-wide, so the test that changes them also puts them back.
 */
#include "preferences/custom_integrations/IntegrationPaneTestSupport.h"

#include "ui/preferences/custom_integrations/CodeEditorView.h"
#include "ui/preferences/custom_integrations/CodeHighlighter.h"
#include "ui/preferences/custom_integrations/CodeTextView.h"
#include "ui/preferences/custom_integrations/CustomIntegrationEditorView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {
using Integration = CustomIntegration;

class IntegrationEditor : public IntegrationPaneTest {
protected:
    void SetUp() override
    {
        // The base class has to be ready first, as addIntegration() comes from it.
        IntegrationPaneTest::SetUp();
        integration = addIntegration(QStringLiteral("Clips"));
        editor.resize(520, 480);
        editor.setIntegration(integration);
        editor.show();
        // Many checks use isVisible, which is false for any field while its window is not shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    }

    // Replaces the field's text with real key presses. An empty text sends no keys and would leave
    // the old content selected, so Backspace deletes it.
    void type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClicks(field, text);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
    }

    // Chooses an entry by its stored value, as a user would. setCurrentIndex does not emit
    // activated, so the signal is sent by hand.
    void pick(QComboBox* box, int value)
    {
        box->setCurrentIndex(box->findData(value));
        emit box->activated(box->currentIndex());
    }

    CustomIntegration* integration = nullptr;
    CustomIntegrationEditorView editor;
};

TEST_F(IntegrationEditor, TheURLPatternIsFlaggedAndStoredAsTyped)
{
    // The invalid ones are an open group, an open character class, a quantifier with nothing
    // before it and a range whose minimum exceeds its maximum. An empty pattern counts as valid.
    const struct {
        const char* pattern;
        bool valid;
    } cases[] = {
        { "example\\.com/watch\\?v=\\d+", true },
        { "^https?://(www\\.)?clips\\.example/", true },
        { "(unbalanced", false },
        { "[a-", false },
        { "*leading", false },
        { "a{2,1}", false },
        { "(?<name>x)\\k<name>", true },
        { "", true },
    };
    for (const auto& testCase : cases) {
        type(editor.urlRegexField(), QString::fromUtf8(testCase.pattern));
        EXPECT_EQ(integration->urlRegex(), QString::fromUtf8(testCase.pattern)) << "stored even when invalid";
        EXPECT_EQ(editor.isURLRegexValid(), testCase.valid) << testCase.pattern;
        // Compares channels instead of exact colours, so the shades may change as long as red
        // stays dominant only for invalid patterns.
        const QColor shown = editor.urlRegexField()->palette().color(QPalette::Text);
        EXPECT_EQ(shown.red() > shown.green(), !testCase.valid) << testCase.pattern << ": red when invalid, green when valid";
    }
}

TEST_F(IntegrationEditor, TheMatchNoteDescribesTheMatchShown)
{
    pick(editor.executionTypePicker(), int(Integration::ExecutionType::resourceDetection));
    EXPECT_EQ(integration->executionType(), Integration::ExecutionType::resourceDetection);
    EXPECT_EQ(editor.matchNote(), QStringLiteral("Match must not be empty."));

    // The open parenthesis makes this invalid as a regex but fine as literal text, so the note
    // depends on the match type as well as on the text.
    type(editor.matchField(), QStringLiteral("master(\\.m3u8"));
    EXPECT_EQ(editor.matchNote(), QStringLiteral("Regex is not valid."));
    pick(editor.matchTypePicker(), int(Integration::ResourceDetectionMatching::literal));
    EXPECT_EQ(editor.matchNote(), QString()) << "literal text is never an invalid pattern";
    pick(editor.matchTypePicker(), int(Integration::ResourceDetectionMatching::regex));
    EXPECT_EQ(editor.matchNote(), QStringLiteral("Regex is not valid.")) << "shown again without an edit";

    // The pattern is corrected while the type is literal. Back on regex, the note must be worked
    // out from the current text and not remembered from the invalid one.
    pick(editor.matchTypePicker(), int(Integration::ResourceDetectionMatching::literal));
    type(editor.matchField(), QStringLiteral("master\\.m3u8"));
    pick(editor.matchTypePicker(), int(Integration::ResourceDetectionMatching::regex));
    EXPECT_EQ(editor.matchNote(), QString()) << "a valid pattern typed under another match type";
    // Emptied under regex, then switched to literal: the note about an empty match applies to
    // both.
    type(editor.matchField(), QString());
    pick(editor.matchTypePicker(), int(Integration::ResourceDetectionMatching::literal));
    EXPECT_EQ(editor.matchNote(), QStringLiteral("Match must not be empty.")) << "whatever the match type";

    pick(editor.matchScopePicker(), int(Integration::ResourceDetectionScope::lastPathComponent));
    EXPECT_EQ(integration->resourceDetectionScope(), Integration::ResourceDetectionScope::lastPathComponent);
}

TEST_F(IntegrationEditor, TheExecutionTypeSwapsItsSections)
{
    EXPECT_TRUE(editor.delayField()->isVisible());
    EXPECT_TRUE(editor.editCodeButton()->isVisible());
    EXPECT_FALSE(editor.matchField()->isVisible());
    editor.delayField()->setValue(12);
    EXPECT_EQ(integration->postLoadDelay(), 12);

    // Set on the integration and not through the picker, so the form has to follow by itself.
    integration->setExecutionType(Integration::ExecutionType::resourceDetection);
    EXPECT_FALSE(editor.delayField()->isVisible());
    EXPECT_TRUE(editor.matchField()->isVisible());
    EXPECT_TRUE(editor.connectionLimitBox()->isVisible());
    EXPECT_EQ(editor.executionTypePicker()->currentData().toInt(), 1) << "a change made elsewhere shows at once";
}

TEST_F(IntegrationEditor, TheConnectionLimitIsOnlyThereWhileChecked)
{
    integration->setExecutionType(Integration::ExecutionType::resourceDetection);
    EXPECT_FALSE(editor.connectionLimitField()->isVisible());
    editor.connectionLimitBox()->click();
    // Ticking the box stores a limit of 1 at once, without waiting for a number to be typed.
    EXPECT_EQ(integration->matchedResourceConnectionLimit(), 1);
    EXPECT_TRUE(editor.connectionLimitField()->isVisible());
    EXPECT_EQ(editor.connectionLimitField()->value(), 1);
    editor.connectionLimitField()->setValue(6);
    EXPECT_EQ(integration->matchedResourceConnectionLimit(), 6);
    editor.connectionLimitBox()->click();
    // Unticking stores no limit at all, not 0 or the earlier 6.
    EXPECT_EQ(integration->matchedResourceConnectionLimit(), std::nullopt);
    EXPECT_FALSE(editor.connectionLimitField()->isVisible());
}

TEST_F(IntegrationEditor, TheWizardRowIsForDetectionOnTheNewestSystemAndOpensTheWizard)
{
    integration->setExecutionType(Integration::ExecutionType::resourceDetection);
    for (const char* version : { "26.0", "15.4" }) {
        qputenv("TROVIK_SYSTEM_VERSION", version);
        // Changing the name makes the form refresh, and only then does it look at the new version.
        // Without this the row would keep its earlier state.
        integration->setName(QString::fromLatin1(version));
        EXPECT_EQ(editor.wizardRow()->isVisible(), QByteArray(version) == "26.0") << version;
    }
    qputenv("TROVIK_SYSTEM_VERSION", "26.0");
    integration->setName(QStringLiteral("again"));
    EXPECT_TRUE(editor.wizardButton()->isEnabled());
    EXPECT_EQ(editor.wizardButton()->text(), QStringLiteral("Create Automatically..."));
    QList<CustomIntegration*> opened;
    // The presenter is static and captures the local list by reference, so it must be replaced
    // before this test returns.
    CustomIntegrationEditorView::setWizardPresenter([&](CustomIntegration* edited, QWidget*) { opened.append(edited); });
    editor.wizardButton()->click();
    EXPECT_EQ(opened, QList { integration }) << "for the integration shown";
    CustomIntegrationEditorView::setWizardPresenter(nullptr);
    // Another rename, so that the form notices the missing presenter.
    integration->setName(QStringLiteral("without a wizard"));
    EXPECT_FALSE(editor.wizardButton()->isEnabled());
    EXPECT_TRUE(editor.wizardButton()->text().contains(QStringLiteral("not available yet")));
    // Restores the default for later tests in the same process.
    CustomIntegrationEditorView::setWizardPresenter(CustomIntegrationEditorView::defaultWizardPresenter());
    integration->setExecutionType(Integration::ExecutionType::script);
    EXPECT_FALSE(editor.wizardRow()->isVisible());
    qunsetenv("TROVIK_SYSTEM_VERSION");
}

TEST_F(IntegrationEditor, NoSelectionSaysSo)
{
    editor.setIntegration(nullptr);
    // Page 0 is the one for no selection.
    EXPECT_EQ(editor.currentIndex(), 0);
    editor.setIntegration(integration);
    registry->removeIntegration(integration);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.currentIndex() == 0; })) << "an integration removed elsewhere leaves no form behind";
}

TEST_F(IntegrationEditor, TheCodeSheetWritesEveryChangeIntoTheIntegration)
{
    integration->setCode(QStringLiteral("return 1;"));
    // A QPointer turns null when the sheet is destroyed, which the last check relies on.
    QPointer<CodeEditorView> sheet = editor.showCodeEditor();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // The sheet has a size of its own, larger than the 520 by 480 editor behind it.
    EXPECT_GE(sheet->width(), 800);
    EXPECT_GE(sheet->height(), 700);
    EXPECT_TRUE(sheet->isModal());
    CodeTextView* code = sheet->textView();
    EXPECT_EQ(code->toPlainText(), QStringLiteral("return 1;"));

    // Typing has to start after the existing nine characters.
    code->moveCursor(QTextCursor::End);
    QTest::keyClicks(code, QStringLiteral(" \"x"));
    EXPECT_EQ(integration->code(), QStringLiteral("return 1; \"x")) << "each keystroke reaches the integration; quotes stay straight";
    // Nine characters plus the three typed put the caret at 12. If the integration's change signal
    // replaced the text being typed, the caret would jump.
    const int caret = code->textCursor().position();
    EXPECT_EQ(caret, int(integration->code().size())) << "the caret stays where it was";

    integration->setCode(QStringLiteral("var changed = true;\n"));
    EXPECT_EQ(code->toPlainText(), QStringLiteral("var changed = true;\n")) << "a change made elsewhere replaces the text";
    // The words "var" and "true" must be coloured without an explicit call from here.
    EXPECT_FALSE(code->highlighter()->ranges().isEmpty()) << "and is coloured";

    sheet->accept();
    // Waits for the sheet to be destroyed and not merely hidden.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.findChildren<CodeEditorView*>().isEmpty() && !sheet; })) << "Done closes the sheet";
}
} // namespace
