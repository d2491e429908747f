/*
 * Shows the community registry as a searchable table in a sheet, and installs or removes the
 * integration picked there. The constructor starts load(); the registry's answer arrives in
 * loaded(), which fills the row model, shows the hidden widgets and makes a requested selection.
 * The table sees the rows through a filter, so a row of the view must pass through selectedRow()
 * before it is used on the model. install() adds or removes the integration, marks its row,
 * refreshes the details and announces the change.
 */
#include "ui/preferences/custom_integrations/CustomIntegrationOnlineRegistryBrowserViewController.h"

#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QFrame>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

using Entry = CustomIntegrationsOnlineRegistry::Entry;

// One row per registry row, with whether its integration is installed.
class RegistryRowsModel : public QAbstractTableModel {
public:
    // The model class stays outside the unnamed namespace because the header forward-declares it
    // for the m_rows member. isInstalled is a snapshot taken when the rows are built;
    // setInstalled() has to keep it in step with the store afterwards.
    struct Wrapper {
        Entry entry;
        bool isInstalled = false;
    };
    // The values are the column positions, from 0 for NameColumn to 4 for UpdatedColumn, so
    // ColumnCount comes out as 5 as long as it stays last. A new column also needs a case in
    // data() and in headerData().
    enum Column { NameColumn, HostColumn, CommentColumn, VersionColumn, UpdatedColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the list inside a model reset, which makes the views and the filter drop their old
    // indexes, selection included. loaded() therefore makes its selection after this call.
    void setRows(QList<Wrapper> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    // The index is a source row and must be in range. The reference holds only until the rows next
    // change; install() works on a copy.
    const Wrapper& row(int index) const { return m_rows.at(index); }
    void setInstalled(int index, bool installed)
    {
        m_rows[index].isInstalled = installed;
        // The parameter hides QAbstractItemModel::index(), hence this->. The range runs from
        // column 0 to column 4, so the whole row is refreshed.
        emit dataChanged(this->index(index, 0), this->index(index, ColumnCount - 1));
    }
    // Scans from the top and returns the first match, or nothing. The result is a source row, not
    // a row of the filtered table.
    std::optional<int> rowOf(const QString& uuid) const
    {
        for (int index = 0; index < m_rows.size(); ++index)
            if (m_rows.at(index).entry.integrationUUID == uuid)
                return index;
        return std::nullopt;
    }

    // A table has no child rows, so a valid parent gets 0 here and in columnCount().
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const Wrapper& wrapper = m_rows.at(index.row());
        if (role == Qt::DecorationRole && index.column() == NameColumn)
            return CustomIntegrationOnlineRegistryBrowserViewController::statusIcon(wrapper.isInstalled);
        // Must stay ahead of the switch, which answers ToolTipRole too and would give the name
        // instead of the status.
        if (role == Qt::ToolTipRole && index.column() == NameColumn)
            return CustomIntegrationOnlineRegistryBrowserViewController::installedStatusText(wrapper.isInstalled);
        // The other columns use the same text for display and tooltip, so a cell that is cut short
        // can be read by hovering over it.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case NameColumn: return wrapper.entry.name;
        case HostColumn: return wrapper.entry.host;
        case CommentColumn: return wrapper.entry.comment;
        case VersionColumn: return wrapper.entry.version;
        case UpdatedColumn: return QLocale().toString(wrapper.entry.lastUpdateDate().date(), QLocale::ShortFormat);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case NameColumn: return Localized("Name");
        case HostColumn: return Localized("Website");
        case CommentColumn: return Localized("Description");
        case VersionColumn: return Localized("Version");
        case UpdatedColumn: return Localized("Updated");
        }
        return {};
    }

private:
    QList<Wrapper> m_rows;
};

namespace {
// Keeps the rows whose name, site or description holds the text, in any case.
class RegistrySearchFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setText(const QString& text)
    {
        m_text = text;
        // Makes the proxy run filterAcceptsRow() again; without it the table would go on showing
        // the matches of the previous text.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        if (m_text.isEmpty())
            return true;
        // The proxy passes source rows here, so the row can be used on the model directly. The
        // cast relies on the constructor of the sheet having set a RegistryRowsModel as the
        // source.
        const Entry& entry = static_cast<RegistryRowsModel*>(sourceModel())->row(row).entry;
        for (const QString* field : { &entry.name, &entry.host, &entry.comment })
            if (field->contains(m_text, Qt::CaseInsensitive))
                return true;
        return false;
    }

private:
    QString m_text;
};

QProgressBar* spinner(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // A range of 0 to 0 makes Qt draw a busy bar without a percentage, as neither the load nor the
    // install reports how far it has got.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(8);
    bar->hide();
    return bar;
}
} // namespace

CustomIntegrationOnlineRegistryBrowserViewController::CustomIntegrationOnlineRegistryBrowserViewController(QWidget* parent,
    CustomIntegrationsOnlineRegistry& registry, CustomIntegrationRegistry& store)
    : QDialog(parent)
    , m_registry(registry)
    , m_store(store)
    , m_rows(new RegistryRowsModel(this))
    , m_filter(new RegistrySearchFilter(this))
{
    setWindowTitle(Localized("Community Integrations"));
    setWindowModality(Qt::WindowModal);
    resize(720, 460);
    m_filter->setSourceModel(m_rows);

    m_searchField = new QLineEdit(this);
    m_searchField->setPlaceholderText(Localized("Search"));
    m_searchField->setClearButtonEnabled(true);
    connect(m_searchField, &QLineEdit::textChanged, this, &CustomIntegrationOnlineRegistryBrowserViewController::search);

    m_table = new QTableView(this);
    m_table->setModel(m_filter);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(RegistryRowsModel::CommentColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setHighlightSections(false);
    // The table gets its selection model in setModel(), so this connection has to come after that
    // call.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &CustomIntegrationOnlineRegistryBrowserViewController::updateSelectionDetails);
    // install() is a toggle: without this check, double-clicking an installed row would uninstall
    // it.
    connect(m_table, &QTableView::doubleClicked, this, [this] {
        if (selectedRow() && !m_rows->row(*selectedRow()).isInstalled)
            install();
    });

    m_statusIcon = new QLabel(this);
    m_status = new QLabel(this);
    m_installButton = new QPushButton(installButtonTitle(false), this);
    connect(m_installButton, &QPushButton::clicked, this, &CustomIntegrationOnlineRegistryBrowserViewController::install);
    m_installationProgress = spinner(this);
    m_installationProgress->setMaximumWidth(80);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* agreement = new QLabel(Localized("Community integrations are written by other users and run only inside the page "
                                           "they are made for. Install the ones you trust."), this);
    agreement->setWordWrap(true);
    agreement->setEnabled(false);
    auto* help = new QPushButton(Localized("Help"), this);
    connect(help, &QPushButton::clicked, this, &CustomIntegrationOnlineRegistryBrowserViewController::showHelp);
    m_doneButton = new QPushButton(Localized("Done"), this);
    m_doneButton->setDefault(true);
    connect(m_doneButton, &QPushButton::clicked, this, &CustomIntegrationOnlineRegistryBrowserViewController::done);
    m_mainProgress = spinner(this);

    auto* details = new QHBoxLayout;
    details->addWidget(m_statusIcon);
    details->addWidget(m_status, 1);
    details->addWidget(m_installationProgress);
    details->addWidget(m_installButton);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(m_doneButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_searchField);
    layout->addWidget(m_mainProgress);
    layout->addWidget(m_table, 1);
    layout->addLayout(details);
    layout->addWidget(line);
    layout->addWidget(agreement);
    layout->addLayout(buttons);

    // Hidden by load() and shown again by loaded(). The status labels, the install button and its
    // progress bar are left out because they follow the selection or a running install.
    m_shownWhenLoaded = { m_searchField, m_table, m_doneButton, line, agreement, help };
    updateSelectionDetails();
    // Comes last, since load() hides the widgets listed above and loaded() works on the table, the
    // model and the details.
    load();
}

CustomIntegrationOnlineRegistryBrowserViewController::~CustomIntegrationOnlineRegistryBrowserViewController() = default;

QString CustomIntegrationOnlineRegistryBrowserViewController::installedStatusText(bool installed)
{
    return installed ? Localized("Installed.") : Localized("Not installed.");
}

QString CustomIntegrationOnlineRegistryBrowserViewController::installButtonTitle(bool installed)
{
    return installed ? Localized("Uninstall...") : Localized("Install...");
}

QIcon CustomIntegrationOnlineRegistryBrowserViewController::statusIcon(bool installed)
{
    // The dot is 10 pixels wide in a transparent square of 14, 2 pixels from each edge (2 + 10 + 2
    // = 14): green when installed, grey when not.
    QPixmap dot(14, 14);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(installed ? QColor(0x30, 0xb0, 0x50) : QColor(0xa0, 0xa0, 0xa0));
    painter.drawEllipse(QRectF(2, 2, 10, 10));
    return QIcon(dot);
}

void CustomIntegrationOnlineRegistryBrowserViewController::load()
{
    for (QWidget* widget : m_shownWhenLoaded)
        widget->hide();
    m_mainProgress->show();
    // The sheet can be gone before the registry answers; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<CustomIntegrationOnlineRegistryBrowserViewController> self(this);
    m_registry.reload([self](const CustomIntegrationsOnlineRegistry::Loaded& result) {
        if (self)
            self->loaded(result);
    });
}

void CustomIntegrationOnlineRegistryBrowserViewController::loaded(const CustomIntegrationsOnlineRegistry::Loaded& result)
{
    m_mainProgress->hide();
    // On failure the table and the Done button stay hidden, so dismissing the alert has to close
    // the sheet as well.
    if (!result.ok()) {
        ZRAlert alert;
        alert.messageText = Localized("The online registry could not be loaded.");
        alert.informativeText = result.error;
        alert.addOKButton();
        ZRAlertPresenter::shared().present(alert, this, [self = QPointer<QDialog>(this)](const ZRAlertResult&) {
            if (self)
                self->reject();
        });
        return;
    }
    QList<RegistryRowsModel::Wrapper> rows;
    for (const Entry& entry : result.entries)
        rows.append({ entry, m_store.integration(entry.integrationUUID) != nullptr });
    m_rows->setRows(rows);
    // Needs the rows in place, because the widths are measured from their contents. The
    // description column is then set to take the width left over.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(RegistryRowsModel::CommentColumn, QHeaderView::Stretch);
    for (QWidget* widget : m_shownWhenLoaded)
        widget->show();
    // An entry that is not in the loaded list selects nothing and is forgotten all the same.
    // rowOf() gives a source row, which has to be mapped because the selection model works on the
    // filter.
    if (m_selectEntryAfterRefresh) {
        if (const std::optional<int> row = m_rows->rowOf(m_selectEntryAfterRefresh->integrationUUID)) {
            const QModelIndex index = m_filter->mapFromSource(m_rows->index(*row, 0));
            m_table->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_table->scrollTo(index);
        }
    }
    m_selectEntryAfterRefresh.reset();
    // Settles the details even when nothing was selected above and no selectionChanged came.
    updateSelectionDetails();
}

// Turns the table's selection into a source row, or nothing. If the filter leaves source rows 2
// and 5, picking the second visible row gives proxy row 1, and this returns 5.
std::optional<int> CustomIntegrationOnlineRegistryBrowserViewController::selectedRow() const
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    return m_filter->mapToSource(selected.constFirst()).row();
}

// Redraws the status line from the model. Without a selection the button is hidden and both labels
// go blank.
void CustomIntegrationOnlineRegistryBrowserViewController::updateSelectionDetails()
{
    const std::optional<int> row = selectedRow();
    const bool installed = row && m_rows->row(*row).isInstalled;
    m_installButton->setText(installButtonTitle(installed));
    m_installButton->setVisible(row.has_value());
    m_status->setText(row ? installedStatusText(installed) : QString());
    m_statusIcon->setPixmap(row ? statusIcon(installed).pixmap(14, 14) : QPixmap());
}

// The row's isInstalled decides the direction. A removal is finished on the spot, while an install
// ends in the callback given to the registry.
void CustomIntegrationOnlineRegistryBrowserViewController::install()
{
    const std::optional<int> row = selectedRow();
    if (!row)
        return;
    const RegistryRowsModel::Wrapper wrapper = m_rows->row(*row);
    if (wrapper.isInstalled) {
        // The flag is only a snapshot, so the store is asked again; if the integration has gone
        // from it, there is nothing to remove.
        CustomIntegration* integration = m_store.integration(wrapper.entry.integrationUUID);
        if (!integration)
            return;
        m_store.removeIntegration(integration);
        // Changing the flag does not change the selection, so the details must be refreshed by
        // hand, and after this line because they read the flag.
        m_rows->setInstalled(*row, false);
        updateSelectionDetails();
        emit integrationsChanged();
        return;
    }
    // Goes before the request, so that setInstalling(false) in the callback is the later of the
    // two whenever it runs.
    setInstalling(true);
    QPointer<CustomIntegrationOnlineRegistryBrowserViewController> self(this);
    // The callback keeps the identifier instead of the row number and looks the row up again when
    // the install ends.
    const QString uuid = wrapper.entry.integrationUUID;
    m_registry.install(wrapper.entry, [self, uuid](const QString& error) {
        if (!self)
            return;
        self->setInstalling(false);
        // An empty error means success. On failure the row stays marked as not installed and can
        // be tried again.
        if (!error.isEmpty()) {
            ZRAlert alert;
            alert.messageText = Localized("The integration could not be installed.");
            alert.informativeText = error;
            alert.addOKButton();
            ZRAlertPresenter::shared().present(alert, self, [](const ZRAlertResult&) {});
            return;
        }
        if (const std::optional<int> installed = self->m_rows->rowOf(uuid))
            self->m_rows->setInstalled(*installed, true);
        self->updateSelectionDetails();
        emit self->integrationsChanged();
    });
}

// Locks the controls that could change the selection, start a second install or press Done during
// a request. The casts give the braced list one element type, without which the loop would not
// compile.
void CustomIntegrationOnlineRegistryBrowserViewController::setInstalling(bool installing)
{
    for (QWidget* control : { static_cast<QWidget*>(m_searchField), static_cast<QWidget*>(m_table),
             static_cast<QWidget*>(m_doneButton), static_cast<QWidget*>(m_installButton) })
        control->setEnabled(!installing);
    m_installationProgress->setVisible(installing);
}

void CustomIntegrationOnlineRegistryBrowserViewController::search(const QString& text)
{
    // The member has the base type because RegistrySearchFilter is local to this source; the
    // constructor creates the type this cast expects.
    static_cast<RegistrySearchFilter*>(m_filter)->setText(text);
    if (!text.isEmpty() || m_filter->rowCount() == 0)
        return;
    // With every row back, the selection moves on to the next one.
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    // With 5 rows, selected row 2 gives min(3, 4) = 3, and the last row gives min(5, 4) = 4 and
    // stays selected. The return above ensures there is at least one row.
    const int next = selected.isEmpty() ? 0 : std::min(selected.constFirst().row() + 1, m_filter->rowCount() - 1);
    m_table->selectionModel()->select(m_filter->index(next, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Takes no argument, so it hides QDialog::done(int) and does not override it; accept() still
// closes the dialog through the base class.
void CustomIntegrationOnlineRegistryBrowserViewController::done() { accept(); }

void CustomIntegrationOnlineRegistryBrowserViewController::showHelp()
{
    HelpBookManager::shared().openPage(QStringLiteral("custom_integration_market"), QStringLiteral("html"));
}
