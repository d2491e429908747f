/*
 * Shows the search engines in a table where the user ticks which to use and edits their addresses.
 * The table model holds no values of its own: the view asks data, which queries the engine object
 * of that row, and an edit goes through setData to the same object inside ZRPreferences::perform.
 * After an edit the whole row is announced as changed, because its status may depend on it. The
 * list of engines is taken once, when the pane is built.
 */
#include "ZRSearchEnginesViewController.h"

#include "TrovikCore/search/ZRSearchEngine.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRPreferences.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {
using Pane = ZRSearchEnginesViewController;

// The engine's search engines as table rows, read from and written to the engine objects themselves.
class SearchEnginesModel : public QAbstractTableModel {
public:
    // The rows keep the order of the list given here. Engines added to the application later do
    // not appear in this model.
    SearchEnginesModel(const QList<ZRSearchEngine*>& engines, QObject* parent)
        : QAbstractTableModel(parent)
    {
        for (ZRSearchEngine* engine : engines)
            m_engines.append(engine);
    }

    // A table has no child rows, so a valid parent gets 0 here and in columnCount; otherwise each
    // cell would claim to contain the table again.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_engines.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case Pane::Enabled: return Localized("Use");
        case Pane::Name: return Localized("Search Engine");
        case Pane::Address: return Localized("Search Address");
        case Pane::Status: return Localized("Status");
        }
        return {};
    }

    // Adds to the base flags just what a column can do: the tick in Enabled and typing in Address.
    // Name and Status stay read-only.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (index.column() == Pane::Enabled)
            flags |= Qt::ItemIsUserCheckable;
        if (index.column() == Pane::Address)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const ZRSearchEngine* engine = engineAt(index);
        if (!engine)
            return {};
        // The tick shows the user's own choice, while Status below shows isEnabled, the outcome. A
        // ticked engine can therefore still be out of use, and its row then gives the reason.
        if (index.column() == Pane::Enabled && role == Qt::CheckStateRole)
            return engine->isEnabledByUser() ? Qt::Checked : Qt::Unchecked;
        // EditRole gets the same answer as DisplayRole, so the editor of an address opens with the
        // current text. The Enabled column has no text in the switch and shows its check box
        // alone.
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        switch (index.column()) {
        case Pane::Name: return engine->displayName();
        case Pane::Address: return engine->endpoint();
        case Pane::Status: return engine->isEnabled() ? Localized("Used by link search") : engine->disabledReason();
        }
        return {};
    }

    // Returns false, with no signal, for a cell or role that cannot be edited. Both lambdas
    // capture local variables by reference, so they must have run by the time this returns.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        ZRSearchEngine* engine = engineAt(index);
        if (!engine)
            return false;
        // The view passes a check state as a number, so it is compared with Qt::Checked, not read
        // as a bool.
        if (index.column() == Pane::Enabled && role == Qt::CheckStateRole)
            ZRPreferences::shared().perform([&] { engine->setEnabledByUser(value.toInt() == Qt::Checked); });
        else if (index.column() == Pane::Address && role == Qt::EditRole)
            ZRPreferences::shared().perform([&] { engine->setEndpoint(value.toString().trimmed()); });
        else
            return false;
        // Covers columns 0 to 3 of the row, since a new tick or address can also change the text
        // in Status, which would otherwise stay outdated on screen.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount({}) - 1));
        return true;
    }

private:
    // The one place that turns an index into an engine. Null stands for an invalid index, a row
    // past the end or an engine that has since been deleted, and callers must check for it.
    ZRSearchEngine* engineAt(const QModelIndex& index) const
    {
        return index.isValid() && index.row() < m_engines.size() ? m_engines.at(index.row()).data() : nullptr;
    }

    // The engines belong to others. A deleted engine turns its pointer null and leaves an empty
    // row, so the remaining row numbers do not shift.
    QList<QPointer<ZRSearchEngine>> m_engines;
};
} // namespace

ZRSearchEnginesViewController::ZRSearchEnginesViewController(QWidget* parent)
    : ZRPreferencePaneViewController(parent)
{
    _tableView = new QTableView(this);
    _tableView->setObjectName(QStringLiteral("_tableView"));
    // A view does not own its model, so the pane is made its parent and deletes it.
    _tableView->setModel(new SearchEnginesModel(ZRSearchEngine::availableSearchEngines(), this));
    _tableView->verticalHeader()->hide();
    _tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    _tableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    QHeaderView* header = _tableView->horizontalHeader();
    header->setSectionResizeMode(Enabled, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Name, QHeaderView::ResizeToContents);
    // Address takes the width the other three columns leave, as they are sized to their contents.
    header->setSectionResizeMode(Address, QHeaderView::Stretch);
    header->setSectionResizeMode(Status, QHeaderView::ResizeToContents);
    _tableView->setMinimumHeight(160);
    auto* note = new QLabel(Localized("Link search asks every engine that is ticked and has a search address. Double-click an "
                                      "address to change it."),
        this);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_tableView, 1);
    layout->addWidget(note);
    setMinimumWidth(640);
}

QString ZRSearchEnginesViewController::paneName() const { return Localized("Search Engines"); }

QIcon ZRSearchEnginesViewController::paneIcon() const
{
    // The style's own icon is used when the icon theme has no such entry.
    return QIcon::fromTheme(QStringLiteral("edit-find"), QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView));
}
