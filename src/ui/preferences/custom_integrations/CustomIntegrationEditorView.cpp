/*
 * Shows one integration in a form and writes edits straight back to it. setIntegration chooses the
 * integration and listens to its changed signal; each such signal runs refresh, which copies the
 * values into the controls, shows the sections that fit the execution type and ends with validate
 * for the colours and the note. Because edits and refresh touch the same controls, the user's
 * changes must be told apart from refresh's own, by the choice of signal or by blocking it. The
 * integration is not owned, and its destruction brings back the page without a selection.
 */
#include "ui/preferences/custom_integrations/CustomIntegrationEditorView.h"

#include "Platform/SystemVersion.h"
#include "TrovikCore/integration/CustomIntegration.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRRegex.h"
#include "ZRCoreUI/ZRSystemImage.h"
#include "ui/shared_views/BetaBadge.h"
#include "ui/wizard/CustomIntegrationWizardView.h"
#include "ui/preferences/custom_integrations/CodeEditorView.h"
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController+ConsoleViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using Integration = CustomIntegration;

// One presenter is shared by all editors. It is created on first use and returned by reference, so
// setWizardPresenter can assign to it.
CustomIntegrationEditorView::WizardPresenter& wizardPresenter()
{
    static CustomIntegrationEditorView::WizardPresenter presenter = CustomIntegrationEditorView::defaultWizardPresenter();
    return presenter;
}

void setTextColor(QLineEdit* field, const QColor& color)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, color);
    field->setPalette(palette);
}

// setText moves the caret to the end. Since refresh can run after a keystroke, setting equal text
// would throw the caret out of the middle of a word being edited.
void setTextIfChanged(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

// Each item carries its enum value as data, so the handlers and select go by that value and the
// order of the cases is free to change.
template<typename Enum>
QComboBox* picker(const QList<Enum>& cases, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (Enum value : cases)
        box->addItem(Integration::label(value), int(value));
    return box;
}

// A value that is not in the list gives index -1, which leaves the box with nothing selected.
void select(QComboBox* box, int value)
{
    const int index = box->findData(value);
    if (index != box->currentIndex())
        box->setCurrentIndex(index);
}

QFormLayout* formLayout(QWidget* section)
{
    auto* layout = new QFormLayout(section);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return layout;
}
} // namespace

// The presenter is looked up again at each click, but the wizard button of an editor already on
// screen keeps its text and enabled state until the next refresh.
void CustomIntegrationEditorView::setWizardPresenter(WizardPresenter presenter) { wizardPresenter() = std::move(presenter); }

CustomIntegrationEditorView::WizardPresenter CustomIntegrationEditorView::defaultWizardPresenter()
{
    return [](CustomIntegration* integration, QWidget* window) { CustomIntegrationWizardView::open(integration, window); };
}

// The order of the pages matters: setIntegration switches to index 0 for the label and to index 1
// for the form.
CustomIntegrationEditorView::CustomIntegrationEditorView(QWidget* parent)
    : QStackedWidget(parent)
{
    auto* noSelection = new QLabel(Localized("No Selection"), this);
    noSelection->setObjectName(QStringLiteral("noSelection"));
    noSelection->setAlignment(Qt::AlignCenter);
    QFont headline = noSelection->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    noSelection->setFont(headline);
    addWidget(noSelection);
    addWidget(makeForm());
    setCurrentIndex(0);
}

// Creates the controls that refresh and validate use without null checks, so it has to run before
// an integration is set; the constructor sees to that.
QWidget* CustomIntegrationEditorView::makeForm()
{
    auto* form = new QWidget(this);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(16, 12, 16, 8);

    auto* general = new QWidget(form);
    QFormLayout* generalLayout = formLayout(general);
    generalLayout->setContentsMargins(0, 0, 0, 0);
    m_name = new QLineEdit(general);
    generalLayout->addRow(Localized("Name"), m_name);
    m_urlRegex = new QLineEdit(general);
    generalLayout->addRow(Localized("URL Regex"), m_urlRegex);
    m_executionType = picker(Integration::allExecutionTypes(), general);
    generalLayout->addRow(Localized("Execution Type"), m_executionType);

    m_wizardRow = new QWidget(general);
    auto* wizardLayout = new QHBoxLayout(m_wizardRow);
    wizardLayout->setContentsMargins(0, 0, 0, 0);
    wizardLayout->addStretch(1);
    m_wizardButton = new QPushButton(m_wizardRow);
    wizardLayout->addWidget(m_wizardButton);
    wizardLayout->addWidget(new BetaBadge(m_wizardRow));
    generalLayout->addRow(m_wizardRow);
    // Both are checked at the click, because the presenter can be replaced and the integration
    // destroyed after the button was last updated.
    connect(m_wizardButton, &QPushButton::clicked, this, [this] {
        if (wizardPresenter() && m_integration)
            wizardPresenter()(m_integration, window());
    });
    layout->addWidget(general);

    m_scriptSection = new QWidget(form);
    auto* scriptLayout = new QVBoxLayout(m_scriptSection);
    scriptLayout->setContentsMargins(0, 8, 0, 0);
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(new QLabel(Localized("Delay After Load"), m_scriptSection));
    m_delay = new QSpinBox(m_scriptSection);
    m_delay->setRange(0, Integration::maxPostLoadDelay);
    delayRow->addWidget(m_delay);
    delayRow->addWidget(new QLabel(Localized("seconds"), m_scriptSection));
    delayRow->addStretch(1);
    scriptLayout->addLayout(delayRow);
    m_editCode = new QPushButton(ZRSystemImage::icon(QStringLiteral("apple.terminal")), Localized("Edit Code"), m_scriptSection);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(m_editCode);
    codeRow->addStretch(1);
    scriptLayout->addLayout(codeRow);
    connect(m_editCode, &QPushButton::clicked, this, &CustomIntegrationEditorView::showCodeEditor);
    layout->addWidget(m_scriptSection);

    m_detectionSection = new QWidget(form);
    auto* detectionLayout = new QVBoxLayout(m_detectionSection);
    detectionLayout->setContentsMargins(0, 8, 0, 0);
    auto* matching = new QGroupBox(Localized("Matching Options"), m_detectionSection);
    QFormLayout* matchingLayout = formLayout(matching);
    m_match = new QLineEdit(matching);
    matchingLayout->addRow(Localized("Match"), m_match);
    m_noteRow = new QWidget(matching);
    auto* noteLayout = new QHBoxLayout(m_noteRow);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    auto* warning = new QLabel(m_noteRow);
    // When the named image gives a null icon, the style's own warning icon is used instead.
    const QIcon warningIcon = ZRSystemImage::icon(QStringLiteral("exclamationmark.triangle.fill"));
    warning->setPixmap((warningIcon.isNull() ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : warningIcon).pixmap(14, 14));
    noteLayout->addWidget(warning);
    m_note = new QLabel(m_noteRow);
    m_note->setStyleSheet(QStringLiteral("color: rgb(255, 59, 48);"));
    noteLayout->addWidget(m_note);
    noteLayout->addStretch(1);
    matchingLayout->addRow(m_noteRow);
    m_matchType = picker(Integration::allResourceDetectionMatchings(), matching);
    matchingLayout->addRow(Localized("Match Type"), m_matchType);
    m_matchScope = picker(Integration::allResourceDetectionScopes(), matching);
    matchingLayout->addRow(Localized("Match Scope"), m_matchScope);
    detectionLayout->addWidget(matching);
    auto* download = new QGroupBox(Localized("Download Options"), m_detectionSection);
    auto* downloadLayout = new QHBoxLayout(download);
    m_limitConnections = new QCheckBox(Localized("Limit Number of Connections"), download);
    downloadLayout->addWidget(m_limitConnections);
    m_connectionLimit = new QSpinBox(download);
    // The field starts at 1 because having no limit is stored as an empty optional, not as 0.
    m_connectionLimit->setRange(1, Integration::maxConnectionLimit);
    m_connectionLimit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_connectionLimit->setAlignment(Qt::AlignRight);
    m_connectionLimit->setFixedWidth(40);
    downloadLayout->addWidget(m_connectionLimit);
    downloadLayout->addStretch(1);
    detectionLayout->addWidget(download);
    layout->addWidget(m_detectionSection);
    layout->addStretch(1);

    auto* footer = new QHBoxLayout;
    auto* documentation = new QLabel(Localized("See Help > Custom Integrations for documentation."), form);
    QFont small = documentation->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    documentation->setFont(small);
    footer->addWidget(documentation);
    footer->addStretch(1);
    m_console = new QPushButton(Localized("Console"), form);
    connect(m_console, &QPushButton::clicked, this, [] { ZRCustomIntegrationsPreferencesBaseViewController::ConsoleViewController::show(); });
    footer->addWidget(m_console);
    auto* help = new QToolButton(form);
    help->setText(QStringLiteral("?"));
    help->setToolTip(Localized("Help"));
    connect(help, &QToolButton::clicked, this, &ZRCustomIntegrationsPreferencesBaseViewController::showHelp);
    footer->addWidget(help);
    layout->addLayout(footer);

    // Each control writes its value into the integration as it changes.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { if (m_integration) m_integration->setName(text); });
    // textEdited, like activated and clicked further down, reports only what the user does, so the
    // values that refresh sets in these controls are not written back.
    connect(m_urlRegex, &QLineEdit::textEdited, this, [this](const QString& text) { if (m_integration) m_integration->setUrlRegex(text); });
    connect(m_match, &QLineEdit::textEdited, this, [this](const QString& text) { if (m_integration) m_integration->setResourceDetectionMatch(text); });
    connect(m_executionType, &QComboBox::activated, this, [this] {
        if (m_integration)
            m_integration->setExecutionType(Integration::ExecutionType(m_executionType->currentData().toInt()));
    });
    connect(m_matchType, &QComboBox::activated, this, [this] {
        if (m_integration)
            m_integration->setResourceDetectionMatching(Integration::ResourceDetectionMatching(m_matchType->currentData().toInt()));
    });
    connect(m_matchScope, &QComboBox::activated, this, [this] {
        if (m_integration)
            m_integration->setResourceDetectionScope(Integration::ResourceDetectionScope(m_matchScope->currentData().toInt()));
    });
    // valueChanged also fires for setValue, which is why refresh blocks the signals of both spin
    // boxes while it fills them.
    connect(m_delay, &QSpinBox::valueChanged, this, [this](int seconds) { if (m_integration) m_integration->setPostLoadDelay(seconds); });
    // Ticking the box stores a limit of 1, whatever the hidden field last showed; clearing it
    // stores no limit at all.
    connect(m_limitConnections, &QCheckBox::clicked, this, [this](bool on) {
        if (m_integration)
            m_integration->setMatchedResourceConnectionLimit(on ? std::optional(1) : std::nullopt);
    });
    // A number is stored only while a limit is in force, so a change of the field cannot turn the
    // limit on by itself.
    connect(m_connectionLimit, &QSpinBox::valueChanged, this, [this](int limit) {
        if (m_integration && m_integration->matchedResourceConnectionLimit())
            m_integration->setMatchedResourceConnectionLimit(limit);
    });
    return form;
}

// Moves the form to another integration, or to the empty page for null. Setting the current one
// again does nothing, so its connections are not doubled.
void CustomIntegrationEditorView::setIntegration(CustomIntegration* integration)
{
    if (m_integration == integration)
        return;
    // Drops every connection from the old integration to this view. Otherwise its later changes
    // would still run refresh, and its destruction would hide the form while another integration
    // is shown.
    if (m_integration)
        m_integration->disconnect(this);
    m_integration = integration;
    if (integration) {
        connect(integration, &CustomIntegration::changed, this, &CustomIntegrationEditorView::refresh);
        // The guarded pointer turns null by itself, but the page has to be switched here, as
        // refresh returns early without an integration.
        connect(integration, &QObject::destroyed, this, [this] { setCurrentIndex(0); });
    }
    setCurrentIndex(integration ? 1 : 0);
    refresh();
}

// Copies the integration's state into the controls. It runs for a new selection and after each
// changed signal, including those that follow the user's own typing, so it must neither disturb
// the caret nor write anything back.
void CustomIntegrationEditorView::refresh()
{
    if (!m_integration)
        return;
    const Integration& integration = *m_integration;
    setTextIfChanged(m_name, integration.name());
    setTextIfChanged(m_urlRegex, integration.urlRegex());
    setTextIfChanged(m_match, integration.resourceDetectionMatch());
    select(m_executionType, int(integration.executionType()));
    select(m_matchType, int(integration.resourceDetectionMatching()));
    select(m_matchScope, int(integration.resourceDetectionScope()));
    {
        // Without the blocker the value would go back into the integration, and a stored delay
        // outside the spin box's range would be replaced by the nearest one allowed.
        const QSignalBlocker blocker(m_delay);
        m_delay->setValue(integration.postLoadDelay());
    }
    // The optional drives both controls: with a value the box is ticked and the field visible,
    // without one the field is hidden and keeps its old number. A stored limit of 4 thus ticks the
    // box and shows 4.
    const std::optional<int> limit = integration.matchedResourceConnectionLimit();
    m_limitConnections->setChecked(limit.has_value());
    m_connectionLimit->setVisible(limit.has_value());
    if (limit && m_connectionLimit->value() != *limit) {
        const QSignalBlocker blocker(m_connectionLimit);
        m_connectionLimit->setValue(*limit);
    }

    // Exactly one of the two sections is shown: detection rules for resourceDetection, and the
    // delay and code for any other type. The values in the hidden section stay stored.
    const bool detects = integration.executionType() == Integration::ExecutionType::resourceDetection;
    m_scriptSection->setVisible(!detects);
    m_detectionSection->setVisible(detects);
    // The row depends on the execution type and the system version, while the presenter only
    // decides whether the button in it can be pressed and what it says.
    m_wizardRow->setVisible(detects && Platform::SystemVersion::isAtLeast(26));
    m_wizardButton->setEnabled(bool(wizardPresenter()));
    m_wizardButton->setText(wizardPresenter() ? Localized("Create Automatically...") : Localized("Create Automatically... (not available yet)"));
    validate();
}

// Reads the integration without a null check, so it may be called only where one is set, as
// refresh does after its own check.
void CustomIntegrationEditorView::validate()
{
    const Integration& integration = *m_integration;
    m_isURLRegexValid = ZRRegex::validate(integration.urlRegex());
    setTextColor(m_urlRegex, ZRCustomIntegrationsPreferencesBaseViewController::validityColor(m_isURLRegexValid));
    // Checked only while the match is a regular expression, so the note describes the match shown.
    if (integration.resourceDetectionMatching() == Integration::ResourceDetectionMatching::regex)
        m_isMatchRegexValid = ZRRegex::validate(integration.resourceDetectionMatch());
    // matchNote reads the flag set just above, so the note has to be made after the check. The
    // whole row is hidden when the note is empty, and the warning icon goes with it.
    m_note->setText(matchNote());
    m_noteRow->setVisible(!m_note->text().isEmpty());
}

// The empty match is tested first, so it gets its own message even when the type is regex. A match
// of "(" is reported as invalid for the regex type but gives no note for the others, where an old
// value of the flag is ignored.
QString CustomIntegrationEditorView::matchNote() const
{
    if (!m_integration)
        return QString();
    if (m_integration->resourceDetectionMatch().isEmpty())
        return Localized("Match must not be empty.");
    if (m_integration->resourceDetectionMatching() == Integration::ResourceDetectionMatching::regex && !m_isMatchRegexValid)
        return Localized("Regex is not valid.");
    return QString();
}

// Returns null without an integration. While a sheet exists it is reused; closing it deletes it,
// which clears the guarded pointer, and the next call then builds a new one from the integration's
// current code.
CodeEditorView* CustomIntegrationEditorView::showCodeEditor()
{
    if (!m_integration)
        return nullptr;
    if (!m_codeEditor) {
        m_codeEditor = new CodeEditorView(m_integration, window());
        m_codeEditor->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_codeEditor->open();
    return m_codeEditor;
}
