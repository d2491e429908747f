/*
 * Shows the registry's integrations in a table and edits the selected one in the fields below it.
 * A selection change runs showSelection(), which points m_shown at the integration and fills the
 * fields; edits go straight from the fields into m_shown. Changes come back through the registry's
 * integrationChanged signal to refreshRow(), which updates the row and, for the shown integration,
 * the fields again. m_updating marks the time when the code fills the fields, so that filling is
 * not taken for typing. Table rows are appended in registry order, and reload() relies on that to
 * find the selection again.
 */
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesViewController.h"

#include "PlomtideCore/PTAnalytics.h"
#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRRegex.h"
#include "ui/preferences/custom_integrations/CodeTextView.h"
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController+ConsoleViewController.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The name cell in column 0 carries the integration pointer under this role; the pattern cell
// carries none, so lookups go through column 0.
constexpr int integrationRole = Qt::UserRole;

// Holds the replaceable sound in a function-local static, created on first use. Callers write
// beep()() because the first call returns the function and the second plays it.
std::function<void()>& beep()
{
    static std::function<void()> beep = [] { QApplication::beep(); };
    return beep;
}

QToolButton* button(const QString& text, const QString& toolTip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    return button;
}
} // namespace

void ZRCustomIntegrationsPreferencesViewController::setBeep(std::function<void()> sound)
{
    // An empty function brings the application's own beep back, so the stored function can be
    // called without a check.
    beep() = sound ? std::move(sound) : [] { QApplication::beep(); };
}

QColor ZRCustomIntegrationsPreferencesViewController::validatedRegexColor(const QString& urlRegex)
{
    return validityColor(ZRRegex::validate(urlRegex));
}

ZRCustomIntegrationsPreferencesViewController::ZRCustomIntegrationsPreferencesViewController(CustomIntegrationRegistry* registry, QWidget* parent)
    : ZRCustomIntegrationsPreferencesBaseViewController(registry, parent)
{
    auto* layout = new QVBoxLayout(this);
    _tableView = new QTableWidget(0, 2, this);
    _tableView->setHorizontalHeaderLabels({ Localized("Name"), Localized("URL Regex") });
    _tableView->horizontalHeader()->setStretchLastSection(true);
    _tableView->horizontalHeader()->resizeSection(0, 180);
    _tableView->verticalHeader()->hide();
    _tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    _tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    _tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _tableView->setAlternatingRowColors(true);
    _tableView->setMaximumHeight(150);
    layout->addWidget(_tableView);

    auto* buttons = new QHBoxLayout;
    m_addButton = button(QStringLiteral("+"), Localized("Add"), this);
    connect(m_addButton, &QToolButton::clicked, this, &ZRCustomIntegrationsPreferencesViewController::add);
    buttons->addWidget(m_addButton);
    QToolButton* removeButton = button(QStringLiteral("\u2212"), Localized("Remove"), this);
    connect(removeButton, &QToolButton::clicked, this, &ZRCustomIntegrationsPreferencesViewController::remove);
    buttons->addWidget(removeButton);
    buttons->addStretch(1);
    auto* exportButton = new QPushButton(Localized("Export..."), this);
    connect(exportButton, &QPushButton::clicked, this, qOverload<>(&ZRCustomIntegrationsPreferencesViewController::exportIntegration));
    buttons->addWidget(exportButton);
    auto* submitButton = new QPushButton(Localized("Submit..."), this);
    connect(submitButton, &QPushButton::clicked, this, &ZRCustomIntegrationsPreferencesViewController::submit);
    buttons->addWidget(submitButton);
    auto* consoleButton = new QPushButton(Localized("Console"), this);
    connect(consoleButton, &QPushButton::clicked, this, &ZRCustomIntegrationsPreferencesViewController::showConsole);
    buttons->addWidget(consoleButton);
    QToolButton* helpButton = button(QStringLiteral("?"), Localized("Help"), this);
    connect(helpButton, &QToolButton::clicked, this, &ZRCustomIntegrationsPreferencesBaseViewController::showHelp);
    buttons->addWidget(helpButton);
    layout->addLayout(buttons);

    auto* fields = new QFormLayout;
    m_name = new QLineEdit(this);
    fields->addRow(Localized("Name:"), m_name);
    m_urlRegex = new QLineEdit(this);
    fields->addRow(Localized("URL Regex:"), m_urlRegex);
    auto* delayRow = new QHBoxLayout;
    m_delay = new QSpinBox(this);
    m_delay->setRange(0, CustomIntegration::maxPostLoadDelay);
    delayRow->addWidget(m_delay);
    delayRow->addWidget(new QLabel(Localized("seconds"), this));
    delayRow->addStretch(1);
    fields->addRow(Localized("Delay After Load:"), delayRow);
    layout->addLayout(fields);
    _textView = new CodeTextView(language, this);
    _textView->setObjectName(QStringLiteral("code"));
    layout->addWidget(_textView, 1);
    setMinimumSize(640, 520);

    connect(_tableView, &QTableWidget::itemSelectionChanged, this, &ZRCustomIntegrationsPreferencesViewController::showSelection);
    // textEdited fires for typing but not for setText(), so filling the name and pattern fields in
    // showSelection() cannot write back and these two handlers need no m_updating check.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { if (m_shown) m_shown->setName(text); });
    connect(m_urlRegex, &QLineEdit::textEdited, this, [this](const QString& text) { if (m_shown) m_shown->setUrlRegex(text); });
    // valueChanged fires for setValue() as well as for the user, so this handler has to check
    // m_updating.
    connect(m_delay, &QSpinBox::valueChanged, this, [this](int seconds) { if (m_shown && !m_updating) m_shown->setPostLoadDelay(seconds); });
    connect(_textView, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires when showSelection() loads the code. Without these checks, merely
        // selecting a row could store the text again and save the registry.
        if (!m_shown || m_updating || m_shown->code() == _textView->toPlainText())
            return;
        m_shown->setCode(_textView->toPlainText());
        this->registry().save();
    });
    // The constructor's parameter hides the registry() method and may be null, so the accessor is
    // reached through this.
    connect(&this->registry(), &CustomIntegrationRegistry::integrationChanged, this, &ZRCustomIntegrationsPreferencesViewController::refreshRow);
    reload();
}

void ZRCustomIntegrationsPreferencesViewController::loadPreferences() { reload(); }

void ZRCustomIntegrationsPreferencesViewController::reload()
{
    // The selection is remembered before the rows go, since clearing the table loses it. QPointer
    // turns null if the integration is deleted in the meantime.
    const QPointer<CustomIntegration> selected = selectedIntegration();
    _tableView->setRowCount(0);
    for (CustomIntegration* integration : registry().availableIntegrations())
        appendRow(integration);
    // An index in the registry's list equals the row just appended for it. With A, B and C listed
    // and C selected, removing A gives index 1 and the selection follows C there. An integration
    // no longer listed gives -1, which clears the selection.
    const int row = selected ? int(registry().availableIntegrations().indexOf(selected.data())) : -1;
    selectRow(row);
    // Called directly because the selection signal does not fire when the selection stays the
    // same, for example empty before and after.
    showSelection();
}

// Adds the row at the end without selecting it, so the fields keep showing what they showed
// before. Both cells must be set, because refreshRow() reads them without a null check.
void ZRCustomIntegrationsPreferencesViewController::appendRow(CustomIntegration* integration)
{
    const int row = _tableView->rowCount();
    _tableView->insertRow(row);
    auto* name = new QTableWidgetItem(integration->name());
    name->setData(integrationRole, QVariant::fromValue(integration));
    _tableView->setItem(row, 0, name);
    auto* pattern = new QTableWidgetItem(integration->urlRegex());
    pattern->setForeground(validatedRegexColor(integration->urlRegex()));
    _tableView->setItem(row, 1, pattern);
    // An integration removed elsewhere takes its row with it.
    connect(integration, &QObject::destroyed, this, [this] { reload(); }, Qt::UniqueConnection);
}

// Rewrites the cells in place, so the selection survives. Typing in a field can come back here
// through the registry's signal while the user is still typing, which is why showSelection()
// leaves equal text alone.
void ZRCustomIntegrationsPreferencesViewController::refreshRow(CustomIntegration* integration)
{
    for (int row = 0; row < _tableView->rowCount(); ++row) {
        if (_tableView->item(row, 0)->data(integrationRole).value<CustomIntegration*>() != integration)
            continue;
        _tableView->item(row, 0)->setText(integration->name());
        _tableView->item(row, 1)->setText(integration->urlRegex());
        _tableView->item(row, 1)->setForeground(validatedRegexColor(integration->urlRegex()));
    }
    if (integration == m_shown)
        showSelection();
}

CustomIntegration* ZRCustomIntegrationsPreferencesViewController::selectedIntegration() const
{
    const QList<QTableWidgetItem*> selected = _tableView->selectedItems();
    // Single selection of whole rows means the selected cells share one row, so the first of them
    // is enough to find its name cell.
    return selected.isEmpty() ? nullptr : _tableView->item(selected.constFirst()->row(), 0)->data(integrationRole).value<CustomIntegration*>();
}

// A row outside the table, such as the -1 from reload(), clears the selection.
void ZRCustomIntegrationsPreferencesViewController::selectRow(int row)
{
    if (row < 0 || row >= _tableView->rowCount())
        _tableView->clearSelection();
    else
        _tableView->selectRow(row);
}

// Without a selection the fields are disabled and emptied and the delay becomes 0.
void ZRCustomIntegrationsPreferencesViewController::showSelection()
{
    m_shown = selectedIntegration();
    // m_shown already points at the new integration here, so unguarded signals would write into
    // it. A stored delay above the spin box's range, for instance, is clamped by setValue() and
    // could then replace the stored value.
    m_updating = true;
    for (QWidget* field : std::initializer_list<QWidget*> { m_name, m_urlRegex, m_delay, _textView })
        field->setEnabled(m_shown);
    const QString name = m_shown ? m_shown->name() : QString();
    // setText() moves the cursor to the end, so it is skipped for equal text; otherwise typing in
    // the middle of a name could throw the cursor out of place.
    if (m_name->text() != name)
        m_name->setText(name);
    const QString urlRegex = m_shown ? m_shown->urlRegex() : QString();
    if (m_urlRegex->text() != urlRegex)
        m_urlRegex->setText(urlRegex);
    QPalette palette = m_urlRegex->palette();
    palette.setColor(QPalette::Text, validatedRegexColor(urlRegex));
    m_urlRegex->setPalette(palette);
    m_delay->setValue(m_shown ? m_shown->postLoadDelay() : 0);
    _textView->setCode(m_shown ? m_shown->code() : QString());
    m_updating = false;
}

void ZRCustomIntegrationsPreferencesViewController::didImportIntegration(CustomIntegration* integration) { appendRow(integration); }

QMenu* ZRCustomIntegrationsPreferencesViewController::addMenu()
{
    auto* menu = new QMenu(this);
    // Each click on the add button builds a new menu, and this attribute frees it once it closes
    // rather than leaving it to the pane.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(Localized("Import From Custom Integrations Market..."), this, &ZRCustomIntegrationsPreferencesBaseViewController::showRegistryBrowser);
    menu->addAction(Localized("Import From File..."), this, &ZRCustomIntegrationsPreferencesViewController::importIntegrationFromPanel);
    menu->addAction(Localized("Create New"), this, [this] {
        PTAnalytics::shared().reportEvent(QStringLiteral("trovik.custom.integration.create"));
        appendRow(registry().addIntegration());
    });
    return menu;
}

void ZRCustomIntegrationsPreferencesViewController::add()
{
    // popup() returns at once and the chosen action runs later. The point is the button's lower
    // left corner, so the menu opens beneath it.
    addMenu()->popup(m_addButton->mapToGlobal(QPoint(0, m_addButton->height())));
}

void ZRCustomIntegrationsPreferencesViewController::importIntegrationFromPanel()
{
    if (CustomIntegration* integration = importFromFilePanel())
        didImportIntegration(integration);
}

void ZRCustomIntegrationsPreferencesViewController::exportIntegration()
{
    // The class name is needed because the method without arguments hides the base's overload of
    // the same name.
    if (CustomIntegration* integration = selectedIntegration())
        ZRCustomIntegrationsPreferencesBaseViewController::exportIntegration(integration);
    else
        beep()();
}

void ZRCustomIntegrationsPreferencesViewController::remove()
{
    CustomIntegration* integration = selectedIntegration();
    if (!integration) {
        beep()();
        return;
    }
    // The row goes first, so no cell holds the pointer when the registry drops the integration.
    // Removing it also changes the selection, which moves m_shown off the integration; the local
    // pointer keeps it for the next call.
    _tableView->removeRow(_tableView->selectedItems().constFirst()->row());
    registry().removeIntegration(integration);
}

void ZRCustomIntegrationsPreferencesViewController::submit()
{
    if (CustomIntegration* integration = selectedIntegration())
        showSubmission(integration);
    else
        beep()();
}

void ZRCustomIntegrationsPreferencesViewController::showConsole() { ConsoleViewController::show(); }
