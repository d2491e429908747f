#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTableWidget;
class ZRSearchController;
class ZRSearchResult;

// The link-search popup: a search field, the results of every enabled search engine with a
// preview, a title and the engine's name, and per row buttons to add the link or open it.
// Return or a double click adds the selected result's link as if it had been pasted.
class ZRSearchAndTopDownloadsViewController : public QWidget {
    Q_OBJECT
public:
    explicit ZRSearchAndTopDownloadsViewController(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_searchField; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QLabel* noSearchResultsLabel() const { return _noSearchResultsLabel; }
    // Which engines are listed but not asked, and why.
    QLabel* searchEnginesLabel() const { return m_searchEnginesLabel; }
    QTableWidget* tableView() const { return m_tableView; }
    ZRSearchController* searchController() const { return _searchController; }
    const QList<ZRSearchResult*>& results() const { return m_results; }

    // Hands the selected result's link to link intake and clears the field.
    void select();
    // Whether the link is in the history or the queue already: its title is then not bold.
    static bool isKnownLink(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void searchControllerDidUpdateResults(const QList<ZRSearchResult*>& results);
    void updatePlaceholder();
    void updateSearchEngines();
    void moveSelection(int step);

    QLineEdit* m_searchField = nullptr;
    QProgressBar* m_progressIndicator = nullptr;
    QLabel* _noSearchResultsLabel = nullptr;
    QLabel* m_searchEnginesLabel = nullptr;
    QTableWidget* m_tableView = nullptr;
    ZRSearchController* _searchController = nullptr;
    QList<ZRSearchResult*> m_results;
};
