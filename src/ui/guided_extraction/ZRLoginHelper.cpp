/*
 * Keeps one sign-in window on the shared web profile. showLoginBrowser either points the held
 * helper at the new address or makes a helper and calls runModal, which checks the link and the
 * automated mode before it builds the page, view and window. The Done button and the window's
 * close button both lead to close(), which drops the page at once and lets the event loop destroy
 * the helper afterwards. Application shutdown empties the same holder.
 */
#include "ui/guided_extraction/ZRLoginHelper.h"

#include "TrovikCore/history/SuppressedActionsLogManager.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/web/ZRWebProfile.h"
#include "TrovikCore/web/ZRWebResource.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ui/guided_extraction/ZRWebDownloadHandler.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {
std::unique_ptr<ZRLoginHelper>& instance()
{
    static std::unique_ptr<ZRLoginHelper> helper;
    // Its page must go while the application can still tear it down.
    static const bool cleanupRegistered = [] {
        // Both hooks empty the same holder. Whichever runs second finds a null pointer, and
        // resetting that does nothing.
        qAddPostRoutine([] { helper.reset(); });
        ZRWebProfile::beforeShutdown([] { helper.reset(); });
        return true;
    }();
    Q_UNUSED(cleanupRegistered);
    return helper;
}

// Closing the window (its close button) ends the helper as Done does.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QObject* parent, std::function<void()> onClose)
        : QObject(parent)
        , m_onClose(std::move(onClose))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The helper is the timer's context, so the callback is dropped if the helper dies first.
        // The zero delay lets the window finish handling its close event before close() deletes
        // the view inside it.
        if (event->type() == QEvent::Close)
            QTimer::singleShot(0, parent(), m_onClose);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClose;
};
} // namespace

ZRLoginHelper::Configuration ZRLoginHelper::Configuration::defaultConfiguration() { return { Localized("Login Browser") }; }

ZRLoginHelper::ZRLoginHelper(const QUrl& url, const std::optional<QUrl>& originalURL, const Configuration& configuration)
    : m_url(url)
    , m_originalURL(originalURL)
    , m_configuration(configuration)
{
}

ZRLoginHelper::~ZRLoginHelper()
{
    // Both pointers are QPointers, so after close() they are null and these deletes do nothing.
    // The view goes before the page it shows.
    delete m_view;
    delete m_page;
}

ZRLoginHelper* ZRLoginHelper::current() { return instance().get(); }

void ZRLoginHelper::showLoginBrowser(const QUrl& url)
{
    // Called from a background thread by older callers; the window lives on the GUI thread.
    if (ZRLoginHelper* open = current()) {
        open->m_url = url;
        if (open->m_page && ZRWebResource::isWebLink(url))
            open->m_page->load(url);
        open->m_window->raise();
        open->m_window->activateWindow();
        return;
    }
    // Stored before runModal, so that current() finds the helper and close() recognises it as the
    // held one.
    instance() = std::make_unique<ZRLoginHelper>(url, std::nullopt, Configuration::defaultConfiguration());
    instance()->runModal(true);
}

void ZRLoginHelper::runModal(bool overrideAutomatedMode)
{
    if (!ZRWebResource::isWebLink(m_url)) {
        ZRLog(QStringLiteral("The login browser takes only web links"));
        return;
    }
    if (ZREnginePreferences::runInAutomatedMode.get() && !overrideAutomatedMode) {
        SuppressedActionsLog(SuppressedAction::ActionType::Login, m_originalURL.value_or(m_url));
        return;
    }
    ZRWebDownloadHandler::install();
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(m_configuration.windowTitle);
    m_window->resize(900, 680);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 6);
    auto* hint = new QLabel(Localized("Sign in to the site below. Trovik's downloads from it use this sign-in; press Done when you are finished."));
    hint->setWordWrap(true);
    hint->setContentsMargins(10, 8, 10, 4);
    layout->addWidget(hint);
    // The page is made by hand to put it on the shared profile. setPage leaves the ownership with
    // the helper, while the layout gives the view to the window.
    m_page = new QWebEnginePage(ZRWebProfile::shared(), this);
    m_view = new QWebEngineView;
    m_view->setPage(m_page);
    layout->addWidget(m_view, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    // Only the label changes; the button keeps its accept role, so pressing it still sends
    // accepted.
    buttons->button(QDialogButtonBox::Ok)->setText(Localized("Done"));
    buttons->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ZRLoginHelper::close);
    m_window->installEventFilter(new CloseWatcher(this, [this] { close(); }));
    m_page->load(m_url);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ZRLoginHelper::close()
{
    // The page goes at once; the cookies stay in the shared profile.
    if (m_page)
        m_page->setAudioMuted(true);
    delete m_view;
    delete m_page;
    if (m_window)
        m_window->hide();
    // close() is running inside the helper, so destroying it here would pull the object away under
    // its own code. A helper that is not the held one is left to its owner.
    if (instance().get() == this)
        QTimer::singleShot(0, [] { instance().reset(); });
}
