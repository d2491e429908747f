/*
 * Runs the browser window in which the user opens pages while links, images and subtitles are
 * collected from them. One shared controller is created on demand; its window is built at the
 * first call of window(), which then hooks up the resource processor, the web view and the saved
 * options. An address passes from go() or another caller through loadURL to the web view provider,
 * whose callbacks update the address field, progress bar and navigation buttons. Closing runs
 * windowWillClose once, detaches the page, and drops the controller on a later turn of the event
 * loop.
 */
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include "Platform/SystemVersion.h"
#include "TrovikCore/guided/DIRUvuz.h"
#include "TrovikCore/guided/UGEResourceProcessor.h"
#include "TrovikCore/web/ZRWebProfile.h"
#include "TrovikCore/web/ZRWebResource.h"
#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPreferences.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRPopover.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"
#include "ZRLoginDialog.h"
#include "ui/guided_extraction/ZRAuxiliaryWebViewWindowController.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRGuidedExtractionBookmarksViewController.h"
#include "ui/guided_extraction/ZRUGEAddressField.h"
#include "ui/guided_extraction/ZRUGEImagesViewController.h"
#include "ui/guided_extraction/ZRUGELinksController.h"
#include "ui/guided_extraction/ZRUGEResultsList.h"
#include "ui/guided_extraction/ZRUGEResultsPane.h"
#include "ui/guided_extraction/ZRWebEngineViewProvider.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Holds the one shared controller. As a function-local static it exists from the first call on,
// and it may be empty before the first use and after a close.
std::unique_ptr<ZRGuidedExtractionWindowController>& instance()
{
    static std::unique_ptr<ZRGuidedExtractionWindowController> controller;
    return controller;
}

// Once a controller exists: its window and pages must go while the application and Qt WebEngine
// can still tear them down. Only then, since asking whether there is one (the quit does) must not
// start Qt WebEngine.
void registerCleanup()
{
    // The static initialiser runs its lambda once per process, so the hooks aren't added again for
    // later controllers. Whichever hook runs second finds the pointer empty, and reset() then does
    // nothing.
    static const bool cleanupRegistered = [] {
        qAddPostRoutine([] { instance().reset(); });
        ZRWebProfile::beforeShutdown([] { instance().reset(); });
        return true;
    }();
    Q_UNUSED(cleanupRegistered);
}

// The engine's notices go to the floating notifications.
class NotificationProvider : public DIRUvuz::SystemNotificationProvider {
public:
    void showMessage(const QString& message, const std::optional<QString>& description, const QString& identifier) override
    {
        ZRSystemNotificationCenter::shared().showMessage(message, description, identifier);
    }
    void showProgressIndicator(const std::optional<QString>& text) override { ZRSystemNotificationCenter::shared().showProgressIndicator(text); }
    void hideProgressIndicator() override { ZRSystemNotificationCenter::shared().hideProgressIndicator(); }
};

QToolButton* toolButton(const QString& title, const QString& iconName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setToolTip(title);
    button->setAccessibleName(title);
    button->setAutoRaise(true);
    const QIcon icon = QIcon::fromTheme(iconName);
    button->setIcon(icon);
    // A theme without this icon yields a null one, and an icon-only button would then be blank, so
    // the title is shown instead.
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    return button;
}
} // namespace

// Only the two data objects are made here. The window and the web view provider wait until they
// are asked for, so a controller can exist without starting a browser.
ZRGuidedExtractionWindowController::ZRGuidedExtractionWindowController()
    : m_resourceProcessor(new UGEResourceProcessor(this))
    , m_linksController(new ZRUGELinksController(this))
{
}

ZRGuidedExtractionWindowController::~ZRGuidedExtractionWindowController()
{
    // Covers a controller destroyed without a close event, as the shutdown hooks can do. m_closing
    // keeps the teardown from running twice, and the window still exists here because members are
    // destroyed after this body.
    if (m_window && !m_closing)
        windowWillClose();
}

// Null when no controller exists. Use this one where asking must not create a controller, and
// sharedController() where one is needed.
ZRGuidedExtractionWindowController* ZRGuidedExtractionWindowController::shared() { return instance().get(); }

ZRGuidedExtractionWindowController& ZRGuidedExtractionWindowController::sharedController()
{
    if (!instance()) {
        registerCleanup();
        instance() = std::make_unique<ZRGuidedExtractionWindowController>();
    }
    return *instance();
}

void ZRGuidedExtractionWindowController::setShared(std::unique_ptr<ZRGuidedExtractionWindowController> controller)
{
    // Passing null just drops the current controller and needs no hooks. Otherwise the assignment
    // below destroys the former controller, if there was one, as the new one takes its place.
    if (controller)
        registerCleanup();
    instance() = std::move(controller);
}

void ZRGuidedExtractionWindowController::show() { sharedController().showWindow(); }

void ZRGuidedExtractionWindowController::openURLInUserGuidedExtraction(const QUrl& url)
{
    ZRGuidedExtractionWindowController& controller = sharedController();
    controller.loadURL(url);
    controller.showWindow();
}

WebViewProvider* ZRGuidedExtractionWindowController::webViewProvider() { return webEngineViewProvider(); }

ZRWebEngineViewProvider* ZRGuidedExtractionWindowController::webEngineViewProvider()
{
    // Made at first use, so a mere question such as canGoBack() through this accessor creates the
    // provider. Teardown code reads m_webViewProvider directly to avoid that.
    if (!m_webViewProvider)
        m_webViewProvider = new ZRWebEngineViewProvider(m_resourceProcessor, this);
    return m_webViewProvider;
}

QWidget* ZRGuidedExtractionWindowController::window()
{
    // The order matters: windowDidLoad works on widgets that buildWindow creates. buildWindow sets
    // m_window first of all, so a call to window() while the rest is being built returns the
    // unfinished window instead of starting over.
    if (!m_window) {
        buildWindow();
        windowDidLoad();
    }
    return m_window.get();
}

void ZRGuidedExtractionWindowController::showWindow()
{
    window()->show();
    m_window->raise();
    m_window->activateWindow();
}

void ZRGuidedExtractionWindowController::buildWindow()
{
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(Localized("User-Guided Extraction"));
    m_window->resize(1100, 720);
    // eventFilter takes the window's navigation keys, activation and close from here, as the
    // window is a plain QWidget without overrides of its own.
    m_window->installEventFilter(this);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QWidget(m_window.get());
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(6, 4, 6, 4);
    m_backButton = toolButton(Localized("Back"), QStringLiteral("go-previous"), toolbar);
    m_forwardButton = toolButton(Localized("Forward"), QStringLiteral("go-next"), toolbar);
    auto* reload = toolButton(Localized("Reload"), QStringLiteral("view-refresh"), toolbar);
    m_addressTextField = new ZRUGEAddressField(toolbar);
    m_addressTextField->setPlaceholderText(Localized("Enter a web address"));
    m_addressTextField->setClearButtonEnabled(true);
    m_extractedImageItemsToolbarButton = new ZRBadgedButton(Localized("Images"), QStringLiteral("image-x-generic"), toolbar);
    m_extractedSubtitleItemsToolbarButton = new ZRBadgedButton(Localized("Subtitles"), QStringLiteral("media-view-subtitles-symbolic"), toolbar);
    m_extractedLinksToolbarButton = new ZRBadgedButton(Localized("Show Extracted Links"), QStringLiteral("emblem-downloads"), toolbar);
    auto* pdf = toolButton(Localized("Export as PDF..."), QStringLiteral("document-save-as"), toolbar);
    m_toggleSidebarButton = toolButton(Localized("Toggle Sidebar"), QStringLiteral("view-right-pane"), toolbar);
    m_toggleSidebarButton->setCheckable(true);
    auto* help = toolButton(Localized("Help"), QStringLiteral("help-contents"), toolbar);
    for (QWidget* item : std::initializer_list<QWidget*> { m_backButton, m_forwardButton, reload })
        bar->addWidget(item);
    // The stretch of 1 gives the address field the width the buttons leave over.
    bar->addWidget(m_addressTextField, 1);
    m_bookmarksButton = toolButton(Localized("Bookmarks"), QStringLiteral("user-bookmarks"), toolbar);
    bar->addWidget(m_bookmarksButton);
    m_bookmarksPopover = new ZRPopover(m_window.get());
    for (QWidget* item : std::initializer_list<QWidget*> { m_extractedImageItemsToolbarButton, m_extractedSubtitleItemsToolbarButton,
             m_extractedLinksToolbarButton, pdf, m_toggleSidebarButton, help })
        bar->addWidget(item);
    layout->addWidget(toolbar);
    buildOptionsControls(bar, layout);
    // Without an icon theme every button is a word, and one row would leave the address field a
    // few characters wide: the field then takes a row of its own under the buttons.
    if (m_backButton->icon().isNull()) {
        // The position is read before the field is removed, since indexOf() would give -1
        // afterwards. The stretch put there keeps the navigation buttons on the left and the
        // others on the right.
        const int at = bar->indexOf(m_addressTextField);
        bar->removeWidget(m_addressTextField);
        bar->insertStretch(at, 1);
        auto* addressRow = new QHBoxLayout;
        addressRow->setContentsMargins(6, 0, 6, 4);
        addressRow->addWidget(m_addressTextField);
        layout->insertLayout(layout->indexOf(toolbar) + 1, addressRow);
    }

    m_progressBar = new QProgressBar(m_window.get());
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setMaximumHeight(3);
    m_progressBar->hide();
    layout->addWidget(m_progressBar);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    m_webViewEnclosingView = new QWidget(m_window.get());
    auto* pageLayout = new QVBoxLayout(m_webViewEnclosingView);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    // Placed in the page's layout now, while windowDidLoad appends the web view later, so the find
    // bar sits above the page.
    m_findBar = new QWidget(m_webViewEnclosingView);
    auto* findLayout = new QHBoxLayout(m_findBar);
    findLayout->setContentsMargins(6, 2, 6, 2);
    m_findField = new QLineEdit(m_findBar);
    m_findField->setPlaceholderText(Localized("Find in Page"));
    findLayout->addWidget(m_findField);
    m_findBar->hide();
    pageLayout->addWidget(m_findBar);
    body->addWidget(m_webViewEnclosingView, 1);

    m_sidebar = new ZRUGEResultsPane(m_linksController, m_window.get());
    m_sidebar->setFixedWidth(sidebarWidth);
    // The search field and the list belong to the pane; these pointers are shortcuts to its
    // widgets and must not be deleted separately.
    m_searchField = m_sidebar->searchField();
    m_sidebarList = m_sidebar->list();
    body->addWidget(m_sidebar);
    layout->addLayout(body, 1);
    buildExtractedLinksPopover();

    connect(m_backButton, &QToolButton::clicked, this, [this] { goBackOrForward(0); });
    connect(m_forwardButton, &QToolButton::clicked, this, [this] { goBackOrForward(1); });
    connect(reload, &QToolButton::clicked, this, &ZRGuidedExtractionWindowController::go);
    connect(m_addressTextField, &ZRUGEAddressField::action, this, &ZRGuidedExtractionWindowController::go);
    connect(m_bookmarksButton, &QToolButton::clicked, this, [this] { showBookmarks(m_bookmarksButton); });
    connectResultsPane(m_sidebar);
    connect(m_toggleSidebarButton, &QToolButton::clicked, this, &ZRGuidedExtractionWindowController::toggleSidebar);
    connect(m_extractedLinksToolbarButton, &QToolButton::clicked, this, &ZRGuidedExtractionWindowController::showExtractedLinksPopover);
    connect(help, &QToolButton::clicked, this, &ZRGuidedExtractionWindowController::showHelp);
    connect(m_extractedImageItemsToolbarButton, &QToolButton::clicked, this, &ZRGuidedExtractionWindowController::showImages);
    connect(m_extractedSubtitleItemsToolbarButton, &QToolButton::clicked, this, [this] { showSubtitles(m_extractedSubtitleItemsToolbarButton); });
    connect(pdf, &QToolButton::clicked, this, [this] {
        // A page without a title is offered as Unknown.pdf. Cancelling the dialog gives an empty
        // path, and nothing is exported.
        const QString name = webViewProvider()->title().value_or(QStringLiteral("Unknown"));
        const QString path = QFileDialog::getSaveFileName(m_window.get(), Localized("Export as PDF..."), name + QStringLiteral(".pdf"),
            QStringLiteral("PDF (*.pdf)"));
        if (!path.isEmpty())
            exportToPDF(path);
    });
    connect(m_findField, &QLineEdit::textChanged, this, [this](const QString& text) { webViewProvider()->performFindPanelAction(text, false); });
    connect(m_findField, &QLineEdit::returnPressed, this, [this] { webViewProvider()->performFindPanelAction(m_findField->text(), false); });
    auto* find = new QShortcut(QKeySequence::Find, m_window.get());
    connect(find, &QShortcut::activated, this, &ZRGuidedExtractionWindowController::showFindBar);
    auto* address = new QShortcut(QKeySequence(QStringLiteral("Ctrl+L")), m_window.get());
    connect(address, &QShortcut::activated, this, &ZRGuidedExtractionWindowController::selectAddressBar);
    // The shortcut belongs to the find bar, and Qt ignores shortcuts of hidden widgets, so Escape
    // is taken only while the bar is shown.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_findBar);
    connect(escape, &QShortcut::activated, this, [this] {
        m_findBar->hide();
        // Searching for an empty string replaces the last search term as the bar goes away.
        webViewProvider()->performFindPanelAction(QString(), false);
    });
}

void ZRGuidedExtractionWindowController::windowDidLoad()
{
    DIRUvuz::Providers& providers = DIRUvuz::shared().providers;
    // The engine's shared providers keep this address beyond the life of one window. A static
    // object stays valid when the controller is destroyed and another is made.
    static NotificationProvider notifications;
    providers.systemNotificationProvider = &notifications;
    providers.auxilliaryWebViewController = ZRAuxiliaryWebViewWindowController::factory();

    connect(m_resourceProcessor, &UGEResourceProcessor::didAddItem, this, &ZRGuidedExtractionWindowController::didAddItem);
    connect(m_resourceProcessor, &UGEResourceProcessor::didCollapseItem, this, &ZRGuidedExtractionWindowController::didCollapseItem);
    connect(m_resourceProcessor, &UGEResourceProcessor::didRemoveItems, this, &ZRGuidedExtractionWindowController::didRemoveItems);
    connect(m_resourceProcessor, &UGEResourceProcessor::willBeProcessing, this, &ZRGuidedExtractionWindowController::runExtensions);

    m_extractedLinksToolbarButton->setAccessibilityTitle(Localized("Show Extracted Links"));
    // The provider reports page events to this controller from now on; windowWillClose takes the
    // delegate away again.
    webViewProvider()->delegate = this;
    QWidget* view = webViewProvider()->webView();
    m_webViewEnclosingView->layout()->addWidget(view);
    _setSupportedSiteWarningViewHidden(true);
    _restoreOptions();
    const DIRUvuz::Options options = DIRUvuz::shared().options();
    m_addressTextField->setFocus();
    // setChecked() doesn't emit clicked, so toggleSidebar isn't called and the stored choice isn't
    // flipped. The visibility is therefore brought into line by the call after it.
    m_toggleSidebarButton->setChecked(options.showsSidebar);
    _updateSidebarVisibility();
    refreshNavigationSegments();
    _updateExtractedLinksButtonBadges();
    showWelcomeAlertOnFirstRun();
    if (Platform::SystemVersion::isAtLeast(26))
        _installTableViewMenu();
}

void ZRGuidedExtractionWindowController::showWelcomeAlertOnFirstRun()
{
    // A missing key counts as false, which marks the first run. The flag is stored before the
    // alert appears, so closing the window early doesn't bring the welcome back.
    if (ZRPreferences::shared().boolean(QString::fromLatin1(firstRunKey), false))
        return;
    ZRPreferences::shared().perform([] { ZRPreferences::shared().setBoolean(QString::fromLatin1(firstRunKey), true); });
    ZRAlert alert;
    alert.messageText = Localized("Welcome to the User-Guided Extraction! The User-Guided Extraction is a powerful feature that can extract videos "
                                  "that Trovik is unable to extract on its own.");
    alert.informativeText = Localized("Please see the help for description of all features of the User-Guided Extraction and for tips on how to use it.");
    alert.buttons = { Localized("OK"), Localized("Show Help") };
    // Shown once the window is on screen, so it sits on it as a sheet.
    QTimer::singleShot(0, this, [this, alert] {
        // The window may have been closed before this turn of the event loop. m_closing is tested
        // as well because a closing controller still holds its window until it is dropped.
        if (!m_window || m_closing)
            return;
        ZRAlertPresenter::shared().present(alert, m_window.get(), [this](const ZRAlertResult& result) {
            if (result.response == ZRAlertSecondButtonReturn)
                showHelp();
        });
    });
}

void ZRGuidedExtractionWindowController::showBookmarks(QWidget* sender)
{
    // The content is made at the first opening and kept for later ones. Its two callbacks ask this
    // controller for the page title and hand it the address to load, so it needs no access to the
    // browser itself.
    if (!m_bookmarksPopover->contentViewController()) {
        auto* content = new ZRGuidedExtractionBookmarksViewController(
            { [this] { return webViewProvider()->title(); }, [this](const QUrl& url) { loadURL(url); } });
        connect(content, &ZRGuidedExtractionBookmarksViewController::didOpenBookmark, m_bookmarksPopover, &QWidget::close);
        m_bookmarksPopover->setContentViewController(content);
        m_bookmarksPopover->behavior = ZRPopover::Behavior::Transient;
    }
    // A transient popover closes on the press outside it, even when that press lands on its own
    // button. The click then finds it closed, and without closedJustNow() it would open again at
    // once.
    if (m_bookmarksPopover->isShown())
        m_bookmarksPopover->close();
    else if (!m_bookmarksPopover->closedJustNow())
        m_bookmarksPopover->show(sender, ZRPopover::Edge::Below);
}

void ZRGuidedExtractionWindowController::showHelp() { HelpBookManager::shared().openPage(QStringLiteral("uge"), QStringLiteral("html")); }

void ZRGuidedExtractionWindowController::loadURL(const QUrl& url)
{
    // Called for its effect: the code below needs the address field, progress bar and connected
    // web view, and a caller may load an address before showing anything.
    window();
    if (url.scheme() == QLatin1String("javascript")) {
        // Drops the 11 characters of the prefix, then decodes the rest once:
        // javascript:alert(1%2B1) runs as alert(1+1). The script acts on the page already open, so
        // the address field and current URL stay as they are.
        const QString encoded = url.toString(QUrl::FullyEncoded).mid(int(qstrlen("javascript:")));
        const QString script = QUrl::fromPercentEncoding(encoded.toUtf8());
        webViewProvider()->evaluateJavaScript(script, [](const std::optional<QString>& result) {
            ZRLog(QStringLiteral("Evaluated JS with: ") + result.value_or(QStringLiteral("nil")));
        });
        return;
    }
    // Only web pages reach the built-in browser; local files and other schemes go no further.
    if (!ZRWebResource::isWebLink(url) && url != QUrl(QStringLiteral("about:blank"))) {
        // The query and user information are left out of the log, as they can hold session data or
        // a password.
        ZRLog(QStringLiteral("User-guided extraction refuses a link that is not a web link: %1").arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
        return;
    }
    m_currentURL = url;
    m_addressTextField->setText(url.toString());
    webViewProvider()->webView()->setFocus();
    DIRUvuz::shared().currentURL = url;
    // Shown at once, so there is a sign of activity before the page commits; the end of the main
    // frame's load hides it.
    m_progressBar->show();
    loadPage(url);
}

void ZRGuidedExtractionWindowController::loadPage(const QUrl& url) { webViewProvider()->load(url); }

void ZRGuidedExtractionWindowController::go()
{
    // The reload button comes here too, so it loads whatever the address field holds, including
    // text typed since the last load.
    if (!m_window || !m_addressTextField)
        return;
    QString text = ZRLoginDialog::escapingNonASCIICharacters(m_addressTextField->text().trimmed());
    text.replace(QLatin1String(" "), QLatin1String("%20")).replace(QLatin1String("|"), QLatin1String("%7C"));
    if (text.isEmpty())
        return;
    if (!text.startsWith(QLatin1String("http")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        ZRAlert alert;
        alert.messageText = Localized("%1 is not a valid URL address.").arg(text);
        ZRAlertPresenter::shared().present(alert, m_window.get(), [](const ZRAlertResult&) {});
        return;
    }
    DIRUvuz::shared().currentURL = url;
    // Work still queued is dropped before the new address loads. Callers that go straight to
    // loadURL, such as the bookmarks, leave the queue alone.
    m_resourceProcessor->clearProcessingQueue();
    loadURL(url);
}

void ZRGuidedExtractionWindowController::goBackOrForward(int segment)
{
    // Segment 0 is back; any other number goes forward.
    if (segment == 0)
        webViewProvider()->goBack();
    else
        webViewProvider()->goForward();
}

void ZRGuidedExtractionWindowController::selectAddressBar()
{
    m_addressTextField->setFocus();
    m_addressTextField->selectAll();
}

void ZRGuidedExtractionWindowController::showFindBar()
{
    m_findBar->show();
    m_findField->setFocus();
    m_findField->selectAll();
}

void ZRGuidedExtractionWindowController::exportToPDF(const QString& filePath)
{
    webViewProvider()->exportPDF(filePath, [this](const std::optional<QString>& error) {
        // No error means the export succeeded, which is passed over in silence.
        if (!error)
            return;
        ZRAlert alert;
        alert.messageText = *error;
        ZRAlertPresenter::shared().runModal(alert);
    });
}

void ZRGuidedExtractionWindowController::refreshNavigationSegments()
{
    // May be called before the toolbar is built. Leaving early also avoids creating the web view
    // provider just to ask about its history.
    if (!m_backButton)
        return;
    m_backButton->setEnabled(webViewProvider()->canGoBack());
    m_forwardButton->setEnabled(webViewProvider()->canGoForward());
}

void ZRGuidedExtractionWindowController::webViewDidCommitMainFrameLoad(const std::optional<QUrl>& url, const std::optional<QUrl>&)
{
    _updateExtractedLinksButtonBadges();
    // A blank page leaves the field empty so that its placeholder shows. For other pages the
    // committed address replaces the one loadURL wrote, which can differ after a redirect.
    const bool blank = !url || *url == QUrl(QStringLiteral("about:blank"));
    m_addressTextField->setText(blank ? QString() : url->toString());
    m_progressBar->show();
    // Stored as reported, so a blank page is kept here even though the field hides it, and a
    // missing address clears the value.
    DIRUvuz::shared().currentURL = url;
    refreshNavigationSegments();
    _decideSupportedSiteWarning(url);
}

void ZRGuidedExtractionWindowController::webViewDidFinishMainFrameLoad()
{
    m_progressBar->hide();
    refreshNavigationSegments();
}

// The bar runs from 0 to 1000 while progress is a fraction: 0.375 becomes 375.
void ZRGuidedExtractionWindowController::updateLoadProgress(double progress) { m_progressBar->setValue(int(progress * 1000)); }

void ZRGuidedExtractionWindowController::evaluateJavaScript(const QString& script, std::function<void(const std::optional<QString>&)> completion)
{
    webViewProvider()->evaluateJavaScript(script, std::move(completion));
}

void ZRGuidedExtractionWindowController::runExtensions(const UGERequest& request, const ZRHTTPProbeResult& response)
{
    // An invalid address is passed over before any pattern is tried.
    if (!request.url.isValid())
        return;
    const QString address = request.url.toString(QUrl::FullyEncoded);
    // The loop doesn't stop at the first match: each extension whose pattern fits the encoded
    // address runs, in list order.
    for (const ZRUGEExtension& extension : ZRUGEExtension::allExtensions())
        if (extension.regex.match(address).hasMatch())
            extension.run(*this, request, response);
}

bool ZRGuidedExtractionWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.get() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tests only that Ctrl is among the modifiers, so Ctrl+Shift+Left goes back as well.
        // Returning true ends the handling of the key here.
        if (key->modifiers() & Qt::ControlModifier) {
            if (key->key() == Qt::Key_BracketLeft || key->key() == Qt::Key_Left) {
                goBackOrForward(0);
                return true;
            }
            if (key->key() == Qt::Key_BracketRight || key->key() == Qt::Key_Right) {
                goBackOrForward(1);
                return true;
            }
        }
    }
    // The history may have changed while another window was active, so the buttons are checked
    // again; the event itself goes on as usual.
    if (watched == m_window.get() && event->type() == QEvent::WindowActivate)
        refreshNavigationSegments();
    // Everything but a first close passes through. Once m_closing is set, further close events are
    // let through without repeating the teardown.
    if (watched != m_window.get() || event->type() != QEvent::Close || m_closing)
        return QObject::eventFilter(watched, event);
    // A refusal must both ignore the event and return true: the first keeps the window open, the
    // second keeps the event from reaching it.
    if (!windowShouldClose(m_window.get())) {
        event->ignore();
        return true;
    }
    windowWillClose();
    // Forgotten once the close has run its course; the next request makes a fresh window.
    QTimer::singleShot(0, [closing = QPointer<ZRGuidedExtractionWindowController>(this)] {
        // The guarded pointer turns null if the controller has died by then, and the comparison
        // spares a different controller put in its place meanwhile. Resetting inside the filter
        // would destroy the window while it is still handling its close event.
        if (closing && instance().get() == closing)
            instance().reset();
    });
    return QObject::eventFilter(watched, event);
}

void ZRGuidedExtractionWindowController::windowWillClose()
{
    // Set first, so a close event or destructor call that arrives during the steps below doesn't
    // start them again.
    m_closing = true;
    if (m_imagesPopover)
        m_imagesPopover->window()->close();
    DIRUvuz::shared().historyController.save();
    m_linksController->setContent({});
    if (m_webViewProvider) {
        // The delegate goes before the page is shut down, so late page events aren't reported to a
        // controller that is being taken apart.
        m_webViewProvider->delegate = nullptr;
        m_webViewProvider->prepareForClosing();
        // Taken out of the window, which would otherwise delete the view along with its other
        // children while the provider, a child of the controller, still exists.
        if (QWidget* view = m_webViewProvider->webView())
            view->setParent(nullptr);
        m_webViewProvider->closeAllAuxilliaryWebViewWindows();
    }
    // This value is shared beyond the window, so it is cleared last rather than left pointing at a
    // page that is no longer open.
    DIRUvuz::shared().currentURL = std::nullopt;
}
