#pragma once

#include "TrovikCore/guided/UGEResourceItems.h"
#include "TrovikCore/guided/ZRUGEExtension.h"
#include "ui/guided_extraction/WebViewProvider.h"
#include "ui/guided_extraction/ZRUGEAddressField.h"
#include "ui/guided_extraction/ZRUGEResultRowView.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <memory>

class QAbstractButton;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QVBoxLayout;
class QProgressBar;
class QToolButton;
class QLabel;
class UGEResourceProcessor;
class ZRBadgedButton;
class ZRDownloader;
class ZRPopover;
class ZRUGEImagesViewController;
class ZRUGELinksController;
class ZRUGEOptionsPopover;
class ZRUGEResultsList;
class ZRUGEResultsPane;
class ZRUGEResultsTableMenu;
class ZRUGESupportedSiteWarningView;
class ZRWebEngineViewProvider;

// The one window of user-guided extraction: a browser on the application's shared profile
// whose resource processor lists what the page loads that can be downloaded; the user hands
// results to the queue one by one, all at once or as a playlist. Made on demand and
// forgotten when it closes, so the next opening starts afresh.
class ZRGuidedExtractionWindowController : public QObject, public WebViewProviderDelegate, public ZRUserGuidedExtractionInterface {
    Q_OBJECT
public:
    ZRGuidedExtractionWindowController();
    ~ZRGuidedExtractionWindowController() override;

    // The controller made on demand (its window not shown), or null before.
    static ZRGuidedExtractionWindowController* shared();
    static ZRGuidedExtractionWindowController& sharedController();
    // Replaces the controller (null forgets it); tests install their own.
    static void setShared(std::unique_ptr<ZRGuidedExtractionWindowController> controller);

    static void show();
    static void openURLInUserGuidedExtraction(const QUrl& url);

    // Made (and set up) on first use.
    QWidget* window();
    void showWindow();
    // A web page, or a "javascript:" link run in the shown page.
    void loadURL(const QUrl& url);
    // The web page last asked for; empty before any.
    QUrl currentURL() const { return m_currentURL; }
    // The address field's action: the typed text completed to an address and loaded.
    void go();
    void goBackOrForward(int segment);
    void selectAddressBar();
    void exportToPDF(const QString& filePath);
    void showHelp();
    // Opens the bookmarks below the sender, or closes them when they show.
    void showBookmarks(QWidget* sender);

    // True from the start of a hand-off of found links to the queue until it has completed.
    bool _isAddingLinksToQueue = false;

    // May ask the user; false keeps the window open.
    virtual bool windowShouldClose(QWidget* window);

    // Results (the hand-off side).
    void addLinksToDownloadQueue(const QList<std::shared_ptr<UGEDownloaderItem>>& items, bool displayNotification,
        bool removeFromTableView, QAbstractButton* sender);
    // A row's add action: the one result to the queue with a confirmation; none only beeps.
    static void addResultToQueue(const std::shared_ptr<UGEDownloaderItem>& item);
    void _removeLinksFromTableView(const QList<std::shared_ptr<UGEExtractedItem>>& items);
    void addAll(QAbstractButton* sender = nullptr);
    void clear();
    // A search field's action: filters the results by its text and copies the text into the other field.
    void search(QLineEdit* sender);
    void toggleSidebar();
    // The second view of the results, under the links button (shown while the sidebar is hidden).
    void showExtractedLinksPopover();
    // What a swipe over a result row offers: at the trailing edge, taking the row out of the list.
    QList<ZRUGERowAction> rowActions(int row, ZRUGERowEdge edge);
    // Engine extensions may call this from any thread.
    void addDownloaders(const QList<ZRDownloader*>& downloaders) override;
    void evaluateJavaScript(const QString& script, std::function<void(const std::optional<QString>&)> completion) override;
    // Every extension whose pattern matches the load's address is told of it, in order.
    void runExtensions(const UGERequest& request, const ZRHTTPProbeResult& response);

    // The images button's action: opens the images popover made from the processor's images, or closes it.
    void showImages();
    // The open images popover's content, or null.
    ZRUGEImagesViewController* imagesViewController() const;

    ZRUGELinksController* linksController() const { return m_linksController; }
    UGEResourceProcessor* resourceProcessor() const { return m_resourceProcessor; }
    WebViewProvider* webViewProvider();
    ZRWebEngineViewProvider* webEngineViewProvider();
    // Widgets the tests and the picture reach.
    ZRUGEAddressField* addressField() const { return m_addressTextField; }
    QToolButton* bookmarksButton() const { return m_bookmarksButton; }
    ZRPopover* bookmarksPopover() const { return m_bookmarksPopover; }
    ZRBadgedButton* extractedLinksToolbarButton() const { return m_extractedLinksToolbarButton; }
    ZRBadgedButton* imagesToolbarButton() const { return m_extractedImageItemsToolbarButton; }
    ZRBadgedButton* subtitlesToolbarButton() const { return m_extractedSubtitleItemsToolbarButton; }
    QToolButton* backButton() const { return m_backButton; }
    QToolButton* forwardButton() const { return m_forwardButton; }
    QToolButton* toggleSidebarButton() const { return m_toggleSidebarButton; }
    ZRUGEResultsList* sidebarList() const { return m_sidebarList; }
    QLineEdit* searchField() const { return m_searchField; }
    ZRPopover* extractedLinksPopover() const { return m_extractedLinksPopover; }
    ZRUGEResultsList* extractedLinksPopoverList() const { return m_extractedLinksPopoverTableView; }
    QLineEdit* extractedLinksPopoverSearchField() const { return m_extractedLinksPopoverSearchField; }

    // Options and user agent (kept in DIRUvuz), the pop-up switch and the supported-site warning.
    void showOptionsPopover();
    void toggleUserAgent();
    void changeCustomUserAgent(int presetRow);
    void customUserAgentDidChange();
    void toggleCollapseHLSItems();
    void toggleMute();
    void togglePopupWindowsEnabled();
    void toggleIncludeCompatibilityLayerEnabled();
    void addCurrentLinkToQueue();
    void hideWarning();
    void dontShowWarningAgain();
    void showMoreWarningInformation();
    bool isSupportedSiteWarningShown() const;
    ZRUGEOptionsPopover* optionsPopover() const { return m_optionsPopover; }
    ZRBadgedButton* muteButton() const { return m_muteButton; }
    ZRUGESupportedSiteWarningView* supportedSiteWarningView() const { return m_supportedSiteWarningView; }
    static constexpr const char* dontShowWarningKey = "HVDontShowUGEWarning";

    // The subtitle tracks the page loaded: a menu of them, each saved at once into the download
    // folder under the page's title.
    void showSubtitles(QAbstractButton* button);
    QMenu* subtitlesMenu(QWidget* parent);
    void _downloadSubtitles(const std::shared_ptr<UGESubtitleItem>& item);
    void _clearSubtitles();
    static QString subtitleDestinationPath(const UGESubtitleItem& item);

    // The context menu of both result lists, acting on the row it was opened on.
    void _installTableViewMenu();
    std::shared_ptr<UGEDownloaderItem> _downloaderItem(int row) const;
    void _addToQueue(int row);
    void _rename(int row);
    // Asks for a result's new name in a sheet on `window`; a name given (not empty) becomes its
    // custom title, both lists show it and `renamed` runs. Cancel changes nothing.
    static void renameResult(const std::shared_ptr<UGEDownloaderItem>& item, QWidget* window, std::function<void()> renamed = {});
    void _remove(int row);

    // Actions with nothing to act on beep; tests count them.
    static void setBeep(std::function<void()> beep);

    static constexpr int resultCountWorthAWarning = 10;
    static constexpr int sidebarWidth = 320;
    static constexpr const char* firstRunKey = "ZRGuidedExtractionFirstRun_T3_b2";

    // WebViewProviderDelegate
    void webViewDidCommitMainFrameLoad(const std::optional<QUrl>& url, const std::optional<QUrl>& previousURL) override;
    void webViewDidFinishMainFrameLoad() override;
    void updateLoadProgress(double progress) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Where the page is loaded; tests of the callers replace it.
    virtual void loadPage(const QUrl& url);

private:
    void windowDidLoad();
    void buildWindow();
    void windowWillClose();
    void refreshNavigationSegments();
    void showWelcomeAlertOnFirstRun();
    void didAddItem(const std::shared_ptr<UGEExtractedItem>& item);
    void didCollapseItem(const std::shared_ptr<UGEDownloaderItem>& item);
    void didRemoveItems(const QList<std::shared_ptr<UGEExtractedItem>>& items);
    void _updateExtractedLinksButtonBadges();
    // Slides when animated; the window sets it up without.
    void _updateSidebarVisibility(bool animated = false);
    bool _isMainWindowVisible() const;
    void handOffAsPlaylist(const QList<std::shared_ptr<UGEDownloaderItem>>& items);
    static QList<ZRDownloader*> takeDownloaders(const QList<std::shared_ptr<UGEDownloaderItem>>& items);
    void showFindBar();
    void buildExtractedLinksPopover();
    void connectResultsPane(ZRUGEResultsPane* pane);
    void buildOptionsControls(QHBoxLayout* toolbar, QVBoxLayout* windowLayout);
    void _restoreOptions();
    void _fillUserAgentPresets();
    void _setUserAgent(const QString& agent);
    void _updateMuteButton();
    void _setSupportedSiteWarningViewHidden(bool hidden);
    void _decideSupportedSiteWarning(const std::optional<QUrl>& url);
    static void beep();

    std::unique_ptr<QWidget> m_window;
    UGEResourceProcessor* m_resourceProcessor = nullptr;
    ZRWebEngineViewProvider* m_webViewProvider = nullptr;
    ZRUGELinksController* m_linksController = nullptr;
    ZRUGEAddressField* m_addressTextField = nullptr;
    QToolButton* m_bookmarksButton = nullptr;
    ZRPopover* m_bookmarksPopover = nullptr;
    QToolButton* m_backButton = nullptr;
    QToolButton* m_forwardButton = nullptr;
    QProgressBar* m_progressBar = nullptr;
    ZRBadgedButton* m_extractedLinksToolbarButton = nullptr;
    ZRBadgedButton* m_extractedImageItemsToolbarButton = nullptr;
    ZRBadgedButton* m_extractedSubtitleItemsToolbarButton = nullptr;
    QToolButton* m_toggleSidebarButton = nullptr;
    ZRUGEResultsPane* m_sidebar = nullptr;
    QLineEdit* m_searchField = nullptr;
    ZRUGEResultsList* m_sidebarList = nullptr;
    QWidget* m_webViewEnclosingView = nullptr;
    QWidget* m_findBar = nullptr;
    QLineEdit* m_findField = nullptr;
    ZRPopover* m_extractedLinksPopover = nullptr;
    QLineEdit* m_extractedLinksPopoverSearchField = nullptr;
    ZRUGEResultsList* m_extractedLinksPopoverTableView = nullptr;
    QPointer<ZRUGEImagesViewController> m_imagesPopover;
    // Kept between showings, so that the click on the button that closed it does not open it again.
    QPointer<ZRPopover> m_imagesPopoverWindow;
    ZRBadgedButton* m_muteButton = nullptr;
    QToolButton* m_optionsButton = nullptr;
    ZRUGEOptionsPopover* m_optionsPopover = nullptr;
    ZRUGESupportedSiteWarningView* m_supportedSiteWarningView = nullptr;
    QList<ZRUGEResultsTableMenu*> m_menuDelegates;
    bool m_closing = false;
    QUrl m_currentURL;
};
