#pragma once

#include "TrovikCore/search/ZRSearchResult.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

class QLineEdit;
class QWidget;

// Searches every enabled search engine for the search field's text half a second after the last
// keystroke, on a worker thread, and hands the interleaved results on. A newer search makes an
// older one's results go unused.
class ZRSearchController : public QObject {
    Q_OBJECT
public:
    static constexpr int typingPauseMilliseconds = 500;
    static constexpr int searchingTrailingSpace = 42;
    static constexpr int idleTrailingSpace = 20;

    ZRSearchController(QLineEdit* searchField, QWidget* progressIndicator, QObject* parent = nullptr);
    ~ZRSearchController() override;

    // The field's action: every keystroke restarts the pause.
    void search();
    bool isSearchPending() const { return m_delayedSearchTimer.isActive(); }
    bool isSearching() const { return m_currentSearch != nullptr; }

    const QList<ZRSearchResult*>& searchResults() const { return m_searchResults; }
    // The search field's trailing space: wider while a search runs, for the spinner.
    int searchFieldTrailingConstant() const { return m_searchFieldTrailingConstant; }

    // The first of each list, then the second of each, and so on; lists that run out drop out.
    template <typename T>
    static QList<T> interlaced(const QList<QList<T>>& lists);

Q_SIGNALS:
    // Every new result list (the delegate's update).
    void searchResultsChanged(const QList<ZRSearchResult*>& results);
    void searchFieldTrailingConstantChanged(int constant);
    // How many searches have started; tests count them.
    void searchStarted(const QString& text);

private:
    using Token = std::shared_ptr<std::atomic_bool>;

    void _search();
    void setSearchResults(const QList<ZRSearchResult*>& results);
    void setSearching(bool searching);
    void finishSearch(const Token& token, const QList<ZRSearchResult*>& results);

    QPointer<QLineEdit> m_searchField;
    QPointer<QWidget> m_progressIndicator;
    QTimer m_delayedSearchTimer;
    std::optional<QString> _searchString;
    Token m_currentSearch;
    QList<ZRSearchResult*> m_searchResults;
    int m_searchFieldTrailingConstant = idleTrailingSpace;
};

template <typename T>
QList<T> ZRSearchController::interlaced(const QList<QList<T>>& lists)
{
    QList<T> result;
    for (qsizetype index = 0;; ++index) {
        bool any = false;
        for (const QList<T>& list : lists) {
            if (index < list.size()) {
                result.append(list.at(index));
                any = true;
            }
        }
        if (!any)
            return result;
    }
}
