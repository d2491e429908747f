/*
 * Shows the websites that have stored data in a searchable table and removes cookies or all data
 * on request. Records flow from the shared ZRWebsiteData into m_model, through a filter proxy into
 * the table; selection and search work on the proxy's rows, so they see only what the filter lets
 * through. reload() either lists at once or shows the loading page until the data reports that it
 * is loaded. Removals go through remove(), which reloads afterwards, and later changes to the data
 * redraw the list after a short delay.
 */
#include "WebSiteDataManagementViewController.h"

#include "TrovikCore/web/ZRWebsiteData.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Menu items: tag 0 acts on every site, any other tag on the selected ones.
constexpr int allTag = 0;
// A tag both picks the RemovalType passed to the action and decides whether the item is hidden
// while nothing is selected.
constexpr int selectedTag = 1;

// Matches the folded search text anywhere in the folded site name.
class FoldingFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // The search text is folded once here; invalidateFilter() then makes the proxy test every row
    // again.
    void setSearch(const QString& text)
    {
        m_search = WebSiteDataManagementViewController::folded(text);
        invalidateFilter();
    }

protected:
    // An empty search accepts every row. Otherwise both sides are folded, so "CAFE" finds
    // "Café.example". Column 0 is the site name; the other columns take no part.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        return m_search.isEmpty()
            || WebSiteDataManagementViewController::folded(sourceModel()->index(row, 0, parent).data().toString()).contains(m_search);
    }

private:
    QString m_search;
};

// Both states use the same character, so the colour and the tooltip are what tell them apart; the
// Boolean is also kept under Qt::UserRole.
QStandardItem* flagItem(bool on)
{
    auto* item = new QStandardItem(QStringLiteral("●"));
    item->setForeground(on ? QColor(0x2e, 0xa0, 0x43) : QColor(0xd0, 0x35, 0x2c));
    item->setTextAlignment(Qt::AlignCenter);
    item->setToolTip(on ? Localized("Yes") : Localized("No"));
    item->setData(on, Qt::UserRole);
    return item;
}

QStandardItem* unknownItem()
{
    auto* item = new QStandardItem(QStringLiteral("–"));
    item->setTextAlignment(Qt::AlignCenter);
    item->setToolTip(Localized("Not known per site; removed with all website data."));
    return item;
}
} // namespace

// Decomposition splits an accented letter into its base and combining marks, the marks are dropped
// and the rest is case-folded: "É" becomes "E" plus an accent, then "e". Both sides of a
// comparison must be folded for this to match.
QString WebSiteDataManagementViewController::folded(const QString& text)
{
    QString result;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            result.append(c.toCaseFolded());
    }
    return result;
}

// Looks for the class by name, so this file needs no web engine header. allWidgets() includes
// hidden widgets, so a page that exists but is not shown counts as alive too.
bool WebSiteDataManagementViewController::browserPagesAlive()
{
    const QWidgetList widgets = QApplication::allWidgets();
    return std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget* widget) { return widget->inherits("QWebEngineView"); });
}

WebSiteDataManagementViewController::WebSiteDataManagementViewController(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Localized("Website Data"));
    m_data = &ZRWebsiteData::shared();
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels({ Localized("Website"), Localized("Cookies"), Localized("Local Storage"), Localized("Session Storage") });
    auto* filter = new FoldingFilter(this);
    filter->setSourceModel(m_model);
    _arrayController = filter;

    _searchField = new QLineEdit(this);
    _searchField->setPlaceholderText(Localized("Search"));
    _searchField->setClearButtonEnabled(true);
    connect(_searchField, &QLineEdit::textChanged, this, &WebSiteDataManagementViewController::search);

    m_table = new QTableView(this);
    m_table->setModel(_arrayController);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Must follow setModel(), because the view gets a new selection model with each model and a
    // connection to the earlier one would hear nothing.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &WebSiteDataManagementViewController::updateRemovalMenu);

    auto* loading = new QProgressBar(this);
    // An empty range makes the bar a busy indicator, since there is no progress figure to show.
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    auto* loadingPage = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(loading);
    loadingLayout->addStretch(1);
    _mainContentView = new QStackedWidget(this);
    // The order of the pages matters: index 0 is the table and index 1 the loading page, and
    // isLoading(), reload() and showList() use these numbers directly.
    _mainContentView->addWidget(m_table);
    _mainContentView->addWidget(loadingPage);

    _removalOptionsMenu = new QMenu(this);
    const auto addItem = [this](const QString& title, int tag, void (WebSiteDataManagementViewController::*action)(RemovalType)) {
        QAction* item = _removalOptionsMenu->addAction(title);
        item->setData(tag);
        // The tag and the method pointer are captured by value, because the action fires long
        // after addItem has returned.
        connect(item, &QAction::triggered, this, [this, tag, action] { (this->*action)(tag == allTag ? RemovalType::all : RemovalType::selected); });
    };
    addItem(Localized("Remove Cookies of Selected Websites"), selectedTag, &WebSiteDataManagementViewController::removeAllCookies);
    _removalOptionsMenu->addSeparator();
    addItem(Localized("Remove All Cookies..."), allTag, &WebSiteDataManagementViewController::removeAllCookies);
    addItem(Localized("Remove All Website Data..."), allTag, &WebSiteDataManagementViewController::removeAll);
    auto* removeButton = new QPushButton(Localized("Remove"), this);
    removeButton->setMenu(_removalOptionsMenu);

    _relaunchTrovikLabel = new QLabel(Localized("Relaunch Trovik so that open pages forget the removed data."), this);
    _relaunchTrovikLabel->setWordWrap(true);
    _relaunchTrovikLabel->hide();
    m_storageNote = new QLabel(Localized("Local and session storage are kept for the whole browser, not per website: "
                                         "Remove All Website Data removes them while no browser window is open."),
        this);
    m_storageNote->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(removeButton);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_searchField);
    layout->addWidget(_mainContentView, 1);
    layout->addWidget(m_storageNote);
    layout->addWidget(_relaunchTrovikLabel);
    layout->addLayout(bottom);
    resize(620, 440);

    // Cookies that come or go while the manager is open show up in bursts, redrawn once.
    auto* refresh = new QTimer(this);
    refresh->setSingleShot(true);
    refresh->setInterval(100);
    connect(refresh, &QTimer::timeout, this, &WebSiteDataManagementViewController::showList);
    // Each change restarts the single-shot timer: changes at 0, 60 and 120 ms cause one redraw at
    // about 220 ms. Changes before loading has finished are skipped, as the loaded signal draws
    // the full list anyway.
    connect(m_data, &ZRWebsiteData::changed, refresh, [this, refresh] {
        if (m_data->isLoaded())
            refresh->start();
    });
    connect(m_data, &ZRWebsiteData::loaded, this, &WebSiteDataManagementViewController::showList);
    updateRemovalMenu();
    // Comes last because it may call showList() at once, which needs the table, the pages and the
    // removal menu to exist.
    reload();
}

bool WebSiteDataManagementViewController::isLoading() const { return _mainContentView->currentIndex() == 1; }

// When the data is not loaded yet, this only starts the loading; the loaded signal, connected in
// the constructor, later calls showList() and switches back to the table.
void WebSiteDataManagementViewController::reload()
{
    if (m_data->isLoaded())
        return showList();
    _mainContentView->setCurrentIndex(1);
    m_data->load();
}

// Replaces all rows, which loses the selection, so the selected names are noted first and selected
// again at the end. A site whose record is gone simply drops out. Both storage columns show a
// dash, since only the cookie count is read per site.
void WebSiteDataManagementViewController::showList()
{
    const QStringList selected = selectedSites();
    m_model->removeRows(0, m_model->rowCount());
    for (const ZRWebsiteData::Record& record : m_data->records()) {
        auto* name = new QStandardItem(record.name);
        m_model->appendRow({ name, flagItem(record.cookieCount > 0), unknownItem(), unknownItem() });
    }
    _mainContentView->setCurrentIndex(0);
    selectSites(selected);
    updateRemovalMenu();
}

// The cast holds because the constructor puts a FoldingFilter, and nothing else, into
// _arrayController.
void WebSiteDataManagementViewController::search(const QString& text) { static_cast<FoldingFilter*>(_arrayController)->setSearch(text); }

QStringList WebSiteDataManagementViewController::shownSites() const
{
    QStringList sites;
    for (int row = 0; row < _arrayController->rowCount(); ++row)
        sites << _arrayController->index(row, 0).data().toString();
    return sites;
}

// Replaces the current selection. Names that are gone or hidden by the search are skipped without
// notice, since only the proxy's rows are walked.
void WebSiteDataManagementViewController::selectSites(const QStringList& sites)
{
    m_table->clearSelection();
    for (int row = 0; row < _arrayController->rowCount(); ++row) {
        if (sites.contains(_arrayController->index(row, 0).data().toString()))
            m_table->selectionModel()->select(_arrayController->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// selectedRows() gives one index per fully selected row, in column 0, so a site is listed once and
// not once per column.
QStringList WebSiteDataManagementViewController::selectedSites() const
{
    QStringList sites;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        sites << index.data().toString();
    return sites;
}

// Items for selected sites are hidden while there is no selection, which keeps the menu from
// starting a removal with an empty list of names.
void WebSiteDataManagementViewController::updateRemovalMenu()
{
    const bool anySelected = m_table->selectionModel()->hasSelection();
    for (QAction* item : _removalOptionsMenu->actions()) {
        if (!item->isSeparator() && item->data().toInt() != allTag)
            item->setVisible(anySelected);
    }
}

void WebSiteDataManagementViewController::removeAll(RemovalType type) { remove(type, true); }

void WebSiteDataManagementViewController::removeAllCookies(RemovalType type) { remove(type, false); }

// Removing the selected sites' cookies happens at once and ignores storageToo; removing everything
// asks first and does its work in the answer's callback, so this method can return before anything
// has been removed.
void WebSiteDataManagementViewController::remove(RemovalType type, bool storageToo)
{
    if (type == RemovalType::selected) {
        m_data->removeCookies(selectedSites());
        _relaunchTrovikLabel->show();
        return reload();
    }
    ZRAlert alert;
    alert.messageText = Localized("Do you really want to remove these items?");
    alert.informativeText = Localized("This action cannot be undone.");
    // The order counts: Cancel is the first button and Remove the second, and the callback acts
    // only on the second button's response.
    alert.buttons = { Localized("Cancel"), Localized("Remove") };
    ZRAlertPresenter::shared().present(alert, this, [this, storageToo](const ZRAlertResult& answer) {
        if (answer.response != ZRAlertSecondButtonReturn)
            return;
        // Every site, whatever the search shows.
        m_data->removeAllCookies();
        // With storageToo false the storage call is skipped and storageKept is false. Otherwise
        // removeAllStorage() is told whether pages are alive, and a false result selects the text
        // asking to close the browser windows. The cookies are removed in either case.
        const bool storageKept = storageToo && !m_data->removeAllStorage(browserPagesAlive());
        _relaunchTrovikLabel->setText(storageKept ? Localized("Close every browser window, then remove all website data again to "
                                                              "remove the stored data of pages too.")
                                                  : Localized("Relaunch Trovik so that open pages forget the removed data."));
        _relaunchTrovikLabel->show();
        reload();
    });
}
