/*
 * Runs one main browser page with its view, plus the pop-ups that page or other pop-ups open. All
 * of them come from makePage, so they share the profile, the overrides and the resource
 * processor's watcher. The main page's signals update the processor's context and then reach the
 * delegate. Closing marks the provider closed first, which makes openPopup refuse new windows, and
 * then deletes views before their pages.
 */
#include "ui/guided_extraction/ZRWebEngineViewProvider.h"

#include "TrovikCore/guided/DIRUvuz.h"
#include "TrovikCore/guided/UGEPageWatcher.h"
#include "TrovikCore/guided/UGEResourceProcessor.h"
#include "TrovikCore/web/ZRWebProfile.h"
#include "ZRCore/ZRLog.h"
#include "ui/guided_extraction/ZRUGEPageOverrides.h"
#include "ui/guided_extraction/ZRWebDownloadHandler.h"

#include <QJsonDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

// The page the provider shows; its pop-ups come back to the provider.
class ZRWebEngineViewProvider::Page : public QWebEnginePage {
public:
    Page(ZRWebEngineViewProvider* provider)
        : QWebEnginePage(ZRWebProfile::shared(), provider)
        , m_provider(provider)
    {
    }

protected:
    // Chromium loads the pop-up's content into the page returned here; null refuses the window.
    QWebEnginePage* createWindow(WebWindowType) override { return m_provider ? m_provider->openPopup() : nullptr; }
    // Pages may not lead the browser into local files.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0;
    }

private:
    // Weak, so a late request for a window finds null rather than a destroyed provider.
    QPointer<ZRWebEngineViewProvider> m_provider;
};

// An open pop-up. Only the controller is owned; view and page are weak because they may be
// destroyed elsewhere, so whoever drops a Popup must delete both by hand, which does nothing once
// they are gone.
struct ZRWebEngineViewProvider::Popup {
    std::unique_ptr<DIRUvuz::AuxilliaryWebViewController> controller;
    QPointer<QWebEnginePage> page;
    QPointer<QWebEngineView> view;
};

ZRWebEngineViewProvider::ZRWebEngineViewProvider(UGEResourceProcessor* processor, QObject* parent)
    : QObject(parent)
    , m_processor(processor)
    , m_overrides(new ZRUGEPageOverrides(this))
{
    ZRWebDownloadHandler::install();
    m_page = makePage();
    m_view = new QWebEngineView;
    m_view->setPage(m_page);
    // The committed address is updated before anyone is told, and the old one is passed along so
    // the processor and delegate can compare the two. Images are cleared before the new context is
    // set.
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        const std::optional<QUrl> previous = m_committedURL;
        m_committedURL = url.isEmpty() ? std::nullopt : std::optional<QUrl>(url);
        if (m_processor) {
            m_processor->clearImagesForNewPage(imageResultClearingPreference(), previous, m_committedURL);
            m_processor->setBrowserContext({ url, m_page->title() });
        }
        if (delegate)
            delegate->webViewDidCommitMainFrameLoad(m_committedURL, previous);
    });
    connect(m_page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        // A title that comes while the processor's context is still for another address is
        // skipped, since the handler above sets address and title together.
        if (m_processor && m_processor->browserContext().pageURL == m_page->url())
            m_processor->setBrowserContext({ m_page->url(), title });
    });
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int percent) {
        // Chromium reports 0 to 100, the delegate gets a fraction: 45 becomes 0.45.
        if (delegate)
            delegate->updateLoadProgress(percent / 100.0);
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // Only successful loads enter the history, but the delegate hears of failed ones too, so
        // it can end its loading state.
        if (ok && m_page->url().isValid())
            DIRUvuz::shared().historyController.recordVisit(m_page->url(), m_page->title());
        if (delegate)
            delegate->webViewDidFinishMainFrameLoad();
    });
}

ZRWebEngineViewProvider::~ZRWebEngineViewProvider()
{
    // The main page goes first: that sets the closed flag, so no pop-up can open while the others
    // are being closed.
    prepareForClosing();
    closeAllAuxilliaryWebViewWindows();
}

// Makes the main page and every pop-up's. The watcher is a child of the page and dies with it; it
// is passed to the overrides because a page takes only one interceptor. Overrides act on the next
// document, so they are applied before anything loads.
QWebEnginePage* ZRWebEngineViewProvider::makePage()
{
    auto* page = new Page(this);
    UGEPageWatcher* watcher = m_processor ? new UGEPageWatcher(page, m_processor) : nullptr;
    page->setAudioMuted(DIRUvuz::shared().options().isMuted);
    m_overrides->apply(page, watcher);
    return page;
}

QWidget* ZRWebEngineViewProvider::webView() const { return m_view; }

void ZRWebEngineViewProvider::load(const QUrl& url)
{
    if (m_page)
        m_page->load(url);
}

// Hands the script's result over as text. Undefined and null give nullopt, strings and numbers
// their plain text, and objects and arrays compact JSON: an object with a set to 1 arrives as
// {"a":1}. On a closed page the completion runs at once, before this returns; otherwise it runs
// later. It is called unchecked, so it must not be empty.
void ZRWebEngineViewProvider::evaluateJavaScript(const QString& script, std::function<void(const std::optional<QString>&)> completion)
{
    if (!m_page) {
        completion(std::nullopt);
        return;
    }
    m_page->runJavaScript(script, [completion](const QVariant& value) {
        if (!value.isValid() || value.isNull()) {
            completion(std::nullopt);
        } else if (value.canConvert<QString>() && value.typeId() != QMetaType::QVariantMap && value.typeId() != QMetaType::QVariantList) {
            completion(value.toString());
        } else {
            completion(QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact)));
        }
    });
}

bool ZRWebEngineViewProvider::canGoBack() const { return m_page && m_page->action(QWebEnginePage::Back)->isEnabled(); }
bool ZRWebEngineViewProvider::canGoForward() const { return m_page && m_page->action(QWebEnginePage::Forward)->isEnabled(); }

void ZRWebEngineViewProvider::goBack()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Back);
}

void ZRWebEngineViewProvider::goForward()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Forward);
}

void ZRWebEngineViewProvider::reload()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Reload);
}

std::optional<QString> ZRWebEngineViewProvider::title() const
{
    if (!m_page || m_page->title().isEmpty())
        return std::nullopt;
    return m_page->title();
}

std::optional<QUrl> ZRWebEngineViewProvider::url() const
{
    if (!m_page || m_page->url().isEmpty())
        return std::nullopt;
    return m_page->url();
}

QString ZRWebEngineViewProvider::userAgent() const { return m_overrides->userAgent(); }
void ZRWebEngineViewProvider::setUserAgent(const QString& userAgent) { m_overrides->setUserAgent(userAgent); }
bool ZRWebEngineViewProvider::includesCompatibilityLayer() const { return m_overrides->includesCompatibilityLayer(); }
void ZRWebEngineViewProvider::setIncludesCompatibilityLayer(bool included) { m_overrides->setIncludesCompatibilityLayer(included); }

bool ZRWebEngineViewProvider::isMuted() const { return m_page && m_page->isAudioMuted(); }

// Covers the pop-ups already open; one opened later takes its state from the shared options in
// makePage.
void ZRWebEngineViewProvider::setMuted(bool muted)
{
    if (m_page)
        m_page->setAudioMuted(muted);
    for (const std::unique_ptr<Popup>& popup : m_popups)
        if (popup->page)
            popup->page->setAudioMuted(muted);
}

// An empty text ends the search and clears its highlights.
void ZRWebEngineViewProvider::performFindPanelAction(const QString& text, bool backwards)
{
    if (m_page)
        m_page->findText(text, backwards ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

// The completion gets nullopt on success and a message on failure.
void ZRWebEngineViewProvider::exportPDF(const QString& filePath, std::function<void(const std::optional<QString>&)> completion)
{
    if (!m_page) {
        completion(tr("The page is closed."));
        return;
    }
    // The handler must disconnect itself, but its connection exists only after connect returns, so
    // both share it through a pointer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_page, &QWebEnginePage::pdfPrintingFinished, this, [connection, filePath, completion](const QString& path, bool success) {
        // The signal reports every PDF the page prints, so others' paths are passed over.
        if (path != filePath)
            return;
        QObject::disconnect(*connection);
        completion(success ? std::nullopt : std::optional<QString>(tr("The PDF file could not be written to %1.").arg(filePath)));
    });
    m_page->printToPdf(filePath);
}

// May be called before the destructor, which calls it again; the flag makes the second call do
// nothing.
void ZRWebEngineViewProvider::prepareForClosing()
{
    if (m_closed)
        return;
    m_closed = true;
    // Silenced first, so nothing plays while the page is taken down.
    if (m_page) {
        m_page->setAudioMuted(true);
        m_page->triggerAction(QWebEnginePage::Stop);
    }
    // The page is the provider's child, not the view's, so deleting the view leaves it to be
    // deleted here.
    delete m_view;
    delete m_page;
}

// Builds a pop-up's page, view and window, and records it only once all three exist. It refuses
// when the provider is closed, pop-ups are turned off, no window controller can be made or the
// limit is reached.
QWebEnginePage* ZRWebEngineViewProvider::openPopup()
{
    const DIRUvuz::Providers& providers = DIRUvuz::shared().providers;
    if (m_closed || !DIRUvuz::arePopupWindowsEnabledInUserGuidedExtraction.get() || !providers.auxilliaryWebViewController
        || popupCount() >= maximumPopupCount) {
        ZRLog(QStringLiteral("User-guided extraction refused a pop-up window (%1 open)").arg(popupCount()));
        return nullptr;
    }
    auto popup = std::make_unique<Popup>();
    popup->page = makePage();
    popup->view = new QWebEngineView;
    popup->view->setPage(popup->page);
    // The window's callback and its timer can both outlive the provider.
    QPointer<ZRWebEngineViewProvider> provider(this);
    popup->controller.reset(providers.auxilliaryWebViewController(
        popup->view, [](QObject*) {},
        [provider](QObject* webView) {
            if (auto* view = qobject_cast<QWebEngineView*>(webView); view && view->page())
                view->page()->setAudioMuted(true);
            // Told a moment later, once the window's close has run its course.
            QTimer::singleShot(10, [provider, webView = QPointer<QObject>(webView)] {
                if (provider)
                    provider->closeAllAuxilliaryWebViewWindow(webView);
            });
        }));
    if (!popup->controller) {
        // Popup holds these weakly, so dropping it would leave both behind.
        delete popup->view;
        delete popup->page;
        return nullptr;
    }
    // A script closing its own window. The pop-up is looked up by view, so one already forgotten
    // is not touched.
    connect(popup->page, &QWebEnginePage::windowCloseRequested, this,
        [this, view = QPointer<QWebEngineView>(popup->view)] {
            for (const std::unique_ptr<Popup>& open : m_popups)
                if (open->view == view && open->controller)
                    open->controller->close();
        });
    // Read before the move below, which leaves popup empty.
    QWebEnginePage* page = popup->page;
    popup->controller->show();
    m_popups.push_back(std::move(popup));
    return page;
}

void ZRWebEngineViewProvider::closeAllAuxilliaryWebViewWindow(QObject* webView) { forgetPopup(webView); }

// Removes at most one pop-up: the one showing this view or, for null, the first whose view is
// already destroyed. An unknown view changes nothing.
void ZRWebEngineViewProvider::forgetPopup(QObject* webView)
{
    for (auto it = m_popups.begin(); it != m_popups.end(); ++it) {
        if ((*it)->view != webView && !(webView == nullptr && (*it)->view.isNull()))
            continue;
        // Taken out of the list before its parts are deleted, so nothing run by the deletion finds
        // it there. The controller goes last, when popup leaves scope.
        std::unique_ptr<Popup> popup = std::move(*it);
        m_popups.erase(it);
        delete popup->view;
        delete popup->page;
        return;
    }
}

void ZRWebEngineViewProvider::closeAllAuxilliaryWebViewWindows()
{
    // Each window's close ends its page at once; nothing waits for the delayed notice.
    std::vector<std::unique_ptr<Popup>> popups = std::move(m_popups);
    // The list is emptied before any window closes, so a notice caused by a close finds no entry
    // to delete a second time.
    m_popups.clear();
    for (const std::unique_ptr<Popup>& popup : popups) {
        if (popup->page)
            popup->page->setAudioMuted(true);
        if (popup->controller)
            popup->controller->close();
        delete popup->view;
        delete popup->page;
    }
}

QList<QWidget*> ZRWebEngineViewProvider::auxilliaryWindows() const
{
    QList<QWidget*> windows;
    // A view that is its own window has not been placed in a pop-up window, so it is not listed.
    for (const std::unique_ptr<Popup>& popup : m_popups)
        if (popup->view && popup->view->window() != popup->view)
            windows.append(popup->view->window());
    return windows;
}
