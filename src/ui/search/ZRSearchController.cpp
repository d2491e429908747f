/*
 * Turns typing into delayed, cancellable searches and owns the results they bring. search() starts
 * a timer, _search() plans on the controller's thread and hands the engine calls to a pool thread,
 * and finishSearch() takes the combined list back. Each search has its own shared flag: setting it
 * makes the late results be deleted instead of shown. The previous results stay in place until a
 * new list arrives or the text is emptied.
 */
#include "ui/search/ZRSearchController.h"

#include "PlomtideCore/PTAnalytics.h"
#include "TrovikCore/search/ZRSearchEngine.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

namespace {
struct PlannedSearch {
    // Borrowed, and used on the pool thread, so the engine must outlive the search.
    const ZRSearchEngine* engine;
    QUrl url;
};
} // namespace

ZRSearchController::ZRSearchController(QLineEdit* searchField, QWidget* progressIndicator, QObject* parent)
    : QObject(parent)
    , m_searchField(searchField)
    , m_progressIndicator(progressIndicator)
{
    m_delayedSearchTimer.setSingleShot(true);
    m_delayedSearchTimer.setInterval(typingPauseMilliseconds);
    connect(&m_delayedSearchTimer, &QTimer::timeout, this, &ZRSearchController::_search);
    if (m_progressIndicator)
        m_progressIndicator->hide();
}

ZRSearchController::~ZRSearchController()
{
    if (m_currentSearch)
        *m_currentSearch = true;
    qDeleteAll(m_searchResults);
}

// Starting a running timer begins its wait again, so a burst of keystrokes leads to one search.
void ZRSearchController::search() { m_delayedSearchTimer.start(); }

void ZRSearchController::_search()
{
    const QString text = m_searchField ? m_searchField->text().trimmed() : QString();
    // This comes before the cancelling below: going from "cat" to "cats" and back within the
    // pause, or adding a space, leaves the search for "cat" running.
    if (_searchString == text)
        return; // a search for it that still runs goes on
    if (m_currentSearch)
        *m_currentSearch = true;
    m_currentSearch.reset();
    _searchString = text;
    if (text.isEmpty()) {
        // The cancelled search will change nothing when it ends, so its spinner stops here.
        setSearching(false);
        setSearchResults({});
        return;
    }
    PTAnalytics::shared().reportEvent(QStringLiteral("trovik.search"));
    const Token token = std::make_shared<std::atomic_bool>(false);
    m_currentSearch = token;
    Q_EMIT searchStarted(text);

    // The settings are read here; the worker only talks to the search addresses.
    QList<PlannedSearch> plan;
    for (const ZRSearchEngine* engine : ZRSearchEngine::availableSearchEngines())
        if (engine->isEnabled())
            plan.append({ engine, engine->searchURL(text) });
    setSearching(true);
    QThread* guiThread = thread();
    const QPointer<ZRSearchController> controller(this);
    QThreadPool::globalInstance()->start([plan, token, guiThread, controller] {
        QList<QList<ZRSearchResult*>> lists;
        for (const PlannedSearch& planned : plan)
            lists.append(planned.engine->search(planned.url, *token, guiThread));
        const QList<ZRSearchResult*> results = interlaced(lists);
        // A QObject can be moved only from the thread it lives in, so this has to happen here on
        // the worker.
        for (ZRSearchResult* result : results)
            result->moveToThread(guiThread);
        // The application is the context, not the controller, so the call still runs, and frees
        // the results, after the controller is gone.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [controller, token, results] {
            if (controller)
                controller->finishSearch(token, results);
            else
                qDeleteAll(results);
        });
    });
}

void ZRSearchController::finishSearch(const Token& token, const QList<ZRSearchResult*>& results)
{
    if (*token) {
        qDeleteAll(results);
        return;
    }
    setSearchResults(results);
    // Slots of searchResultsChanged have just run and may have started another search; the spinner
    // then belongs to that one.
    if (token == m_currentSearch) {
        m_currentSearch.reset();
        setSearching(false);
    }
}

void ZRSearchController::setSearchResults(const QList<ZRSearchResult*>& results)
{
    const QList<ZRSearchResult*> previous = m_searchResults;
    m_searchResults = results;
    for (ZRSearchResult* result : results)
        result->loadPreviewImage();
    Q_EMIT searchResultsChanged(m_searchResults);
    // Rows may still point at the old results until the view has taken the new list.
    for (ZRSearchResult* result : previous)
        result->deleteLater();
}

void ZRSearchController::setSearching(bool searching)
{
    const int constant = searching ? searchingTrailingSpace : idleTrailingSpace;
    if (m_progressIndicator)
        m_progressIndicator->setVisible(searching);
    // Listeners hear only real changes, so replacing one running search with another does not
    // signal again.
    if (constant != m_searchFieldTrailingConstant) {
        m_searchFieldTrailingConstant = constant;
        Q_EMIT searchFieldTrailingConstantChanged(constant);
    }
}
