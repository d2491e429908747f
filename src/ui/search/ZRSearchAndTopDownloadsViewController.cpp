/*
 * Shows the search popup and turns a chosen result into a link to add. Typing goes to the search
 * controller, which answers later with a whole new result list; the table is then rebuilt so that
 * row n shows m_results[n]. The results belong to the search controller, and this view only
 * borrows them until the next list arrives. Arrow and Return keys are caught by an event filter on
 * both the field and the table, so the list can be used without leaving the field.
 */
#include "ui/search/ZRSearchAndTopDownloadsViewController.h"

#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/search/ZRSearchEngine.h"
#include "TrovikCore/search/ZRSearchResult.h"
#include "ZRCore/ZRLocalization.h"
#include "ui/search/ZRSearchController.h"
#include "ui/search/ZRSearchResultCellViews.h"
#include "ui/util/ZRDragOperationProcessor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QVBoxLayout>

ZRSearchAndTopDownloadsViewController::ZRSearchAndTopDownloadsViewController(QWidget* parent)
    : QWidget(parent)
    , m_searchField(new QLineEdit(this))
    , m_progressIndicator(new QProgressBar(this))
    , _noSearchResultsLabel(new QLabel(this))
    , m_searchEnginesLabel(new QLabel(this))
    , m_tableView(new QTableWidget(0, 3, this))
{
    m_searchField->setPlaceholderText(Localized("Search"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->installEventFilter(this);
    // Equal minimum and maximum turn the bar into a busy indicator without a percentage.
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setFixedSize(18, 18);
    _searchController = new ZRSearchController(m_searchField, m_progressIndicator, this);

    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setShowGrid(false);
    m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_tableView->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_tableView->verticalHeader()->setDefaultSectionSize(62);
    m_tableView->installEventFilter(this);
    _noSearchResultsLabel->setAlignment(Qt::AlignCenter);
    m_searchEnginesLabel->setWordWrap(true);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(m_searchField, 1);
    fieldRow->addWidget(m_progressIndicator);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fieldRow);
    layout->addWidget(m_searchEnginesLabel);
    layout->addWidget(_noSearchResultsLabel);
    layout->addWidget(m_tableView, 1);
    setMinimumSize(460, 420);

    // textEdited comes from the user's editing, not from setText() or clear() in code. With
    // textChanged, emptying the field in select() would start a search and wipe the results.
    connect(m_searchField, &QLineEdit::textEdited, _searchController, &ZRSearchController::search);
    connect(m_tableView, &QTableWidget::cellDoubleClicked, this, &ZRSearchAndTopDownloadsViewController::select);
    connect(_searchController, &ZRSearchController::searchResultsChanged, this,
        &ZRSearchAndTopDownloadsViewController::searchControllerDidUpdateResults);
    // Only the difference from the idle space becomes a right margin: zero when idle, and the
    // searching space less the idle space while a search runs.
    connect(_searchController, &ZRSearchController::searchFieldTrailingConstantChanged, this,
        [fieldRow](int constant) { fieldRow->setContentsMargins(0, 0, constant - ZRSearchController::idleTrailingSpace, 0); });
    updatePlaceholder();
    updateSearchEngines();
}

void ZRSearchAndTopDownloadsViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The engines are asked again each time the popup appears, so one enabled or disabled while it
    // was hidden is reported correctly.
    updateSearchEngines();
    m_searchField->setFocus();
}

bool ZRSearchAndTopDownloadsViewController::isKnownLink(const QUrl& url)
{
    if (ZRCompletedDownloadsController::shared().findDuplicity(url))
        return true;
    const QList<ZRDownloader*> queue = ZRDownloadsController::shared().downloaders();
    // Addresses must be equal as QUrl values, so the same page with an added slash or query counts
    // as a different link.
    return std::any_of(queue.cbegin(), queue.cend(), [&url](const ZRDownloader* downloader) { return downloader->url() == url; });
}

void ZRSearchAndTopDownloadsViewController::searchControllerDidUpdateResults(const QList<ZRSearchResult*>& results)
{
    // This must take the new list before the slot returns, since the search controller schedules
    // the old results for deletion right after the signal.
    m_results = results;
    m_tableView->clearContents();
    m_tableView->setRowCount(int(results.size()));
    for (int row = 0; row < results.size(); ++row) {
        // The name cell is made first because the actions cell of the same row is given a pointer
        // to it. The table owns all three widgets.
        auto* name = new ZRSearchResultNameCellView(results[row]);
        m_tableView->setCellWidget(row, 0, new ZRSearchResultThumbnailCellView(results[row]));
        m_tableView->setCellWidget(row, 1, name);
        m_tableView->setCellWidget(row, 2, new ZRSearchResultActionsCellView(results[row], name));
    }
    updatePlaceholder();
}

void ZRSearchAndTopDownloadsViewController::updatePlaceholder()
{
    // This runs at construction and when a result list arrives, not on each keystroke, so the
    // wording follows the field's text at that moment. The label and the table are never shown
    // together.
    _noSearchResultsLabel->setText(m_searchField->text().isEmpty() ? Localized("Type to Search") : Localized("No Search Results"));
    _noSearchResultsLabel->setVisible(m_results.isEmpty());
    m_tableView->setVisible(!m_results.isEmpty());
}

void ZRSearchAndTopDownloadsViewController::updateSearchEngines()
{
    QStringList reasons;
    for (const ZRSearchEngine* engine : ZRSearchEngine::availableSearchEngines())
        if (!engine->isEnabled())
            reasons.append(engine->disabledReason());
    m_searchEnginesLabel->setText(reasons.join(QLatin1Char('\n')));
    m_searchEnginesLabel->setVisible(!reasons.isEmpty());
}

void ZRSearchAndTopDownloadsViewController::select()
{
    // A current row can remain after the selection is cleared, so both are checked; otherwise
    // Return could add a link that is not highlighted.
    const int row = m_tableView->currentRow();
    if (row < 0 || row >= m_results.size() || !m_tableView->selectionModel()->hasSelection())
        return;
    const ZRSearchResult* result = m_results[row];
    m_searchField->clear(); // no search: only typing starts one
    m_searchField->clearFocus();
    // A result without a link still clears the field but hands nothing on.
    if (result->url())
        ZRDragOperationProcessor().processURLs({ *result->url() });
}

void ZRSearchAndTopDownloadsViewController::moveSelection(int step)
{
    if (m_tableView->rowCount() == 0)
        return;
    const bool hasSelection = m_tableView->selectionModel()->hasSelection();
    // With five rows, Down on row 4 stays at 4 and Up on row 0 stays at 0. With no selection,
    // either key picks row 0.
    const int row = hasSelection ? std::clamp(m_tableView->currentRow() + step, 0, m_tableView->rowCount() - 1) : 0;
    m_tableView->clearSelection();
    m_tableView->selectRow(row);
    m_tableView->scrollTo(m_tableView->model()->index(row, 0));
}

bool ZRSearchAndTopDownloadsViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The keys reach the list while the search field is being edited.
    if (event->type() == QEvent::KeyPress && (watched == m_searchField || watched == m_tableView)) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Down:
            moveSelection(1);
            // Returning true keeps the key from the watched widget; the table would otherwise also
            // move its own selection and skip a row.
            return true;
        case Qt::Key_Up:
            moveSelection(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            select();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
