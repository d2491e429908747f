#pragma once

#include "../ZRDownloaderProgressObserver.h"
#include "ZRDownloadRowStatus.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QMenu;
class QBoxLayout;
class PTTooltipButton;
class ZRDownloadCollectionViewItemBackgroundView;
class ZRDownloadCollectionViewItemButton;
class ZRDownloadCollectionViewItemPullDownButton;
class ZRDownloadCollectionViewItemProgressIndicator;
class ZRDownloadProgressView;
class ZRDownloadRowMenu;
class ZRDownloadSubtitlesMenu;
class ZRDownloadTitleTextField;
class ZRGlassEffectView;
class ZRProgressManager;
class ZRThumbnailImageView;
class ZRView;

// One download in a queue view. Bound by setDownloader(), it follows that download through
// the hub: title, details line, status line, thumbnail, bar, spinner and the start and stop
// buttons. Rows are reused: binding another download moves the single hub registration.
class ZRDownloadCollectionViewItem : public QWidget, public ZRDownloaderProgressObserver {
    Q_OBJECT
public:
    static inline const QString reuseIdentifier = QStringLiteral("ZRDownloadCollectionViewItem");
    // Posted by the Destination settings pane after the file-name format changed.
    static inline const QString fileNameFormatDidChangeNotification
        = QStringLiteral("ZRFilePreferencesViewController.fileNameFormatDidChangeNotification");
    static inline const QString destinationPaneIdentifier = QStringLiteral("com.maroveld.destination.settings.pane");
    static constexpr int announcementInterval = 10;   // seconds between unforced announcements

    explicit ZRDownloadCollectionViewItem(QWidget* parent = nullptr);
    ~ZRDownloadCollectionViewItem() override;

    ZRDownloader* downloader() const { return m_downloader; }
    void setDownloader(ZRDownloader* downloader);
    // The hub later bindings register with; by default the services' hub (the shared one).
    void setProgressManager(ZRProgressManager* hub) { m_preferredHub = hub; }
    // Before the queue view binds the next download: the row fades in again.
    void prepareForReuse();

    void reloadTitle();
    void reloadDetailsLabel();
    void updateStartButtonImage();
    void updateDownloaderProgressAndState();
    ZRDownloadRowStatus::Progress progress() const;
    void toggleThumbnail();
    void updateAppearance();

    void startButtonAction();
    void stopButtonAction();

    // The context menu of the bound download, built afresh; shown at the options button.
    ZRDownloadRowMenu* makeContextMenu();
    void showMenu();
    void renameDownload();
    // The subtitle menu, built afresh; shown at the subtitles button.
    ZRDownloadSubtitlesMenu* makeSubtitlesMenu();
    void showSubtitlesMenu();

    // The hover options (quality and postprocessing) replace the status line while the pointer
    // is inside the row, unless the download has finished or failed.
    void mouseEntered();
    void showStatusLine();
    bool areHoverOptionsVisible() const;
    void _reloadQualitiesPopUpButton();
    void _reloadPostprocessingPopUpButton();
    // The context menu's postprocessing submenu; false when the state offers none.
    bool _addPostprocessingMenu(QMenu* menu, std::optional<qreal> fontSize);

    QString accessibilityLabel() const { return m_accessibilityLabel; }
    std::optional<QString> currentStartButtonImageName() const { return m_currentStartButtonImageName; }

    // The row's parts, for the hover options, the context menu, the subtitle choice and tests.
    ZRDownloadCollectionViewItemBackgroundView* rootView() const { return m_rootView; }
    ZRThumbnailImageView* thumbnailView() const { return m_backgroundImageView; }
    ZRDownloadTitleTextField* titleLabel() const { return m_titleLabel; }
    QLabel* detailsLabel() const { return m_detailsLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    ZRDownloadProgressView* progressView() const { return m_progressView; }
    ZRDownloadCollectionViewItemProgressIndicator* activityIndicator() const { return m_activityIndicator; }
    PTTooltipButton* startButton() const { return m_startButton; }
    ZRDownloadCollectionViewItemButton* stopButton() const { return m_stopButton; }
    PTTooltipButton* optionsButton() const { return m_optionsButton; }
    PTTooltipButton* subtitlesButton() const { return m_subtitlesButton; }
    QWidget* mouseOverOptionsView() const { return m_mouseOverOptionsView; }
    ZRDownloadCollectionViewItemPullDownButton* qualitiesPopUpButton() const { return m_qualitiesPopUpButton; }
    ZRDownloadCollectionViewItemPullDownButton* postprocessingPopUpButton() const { return m_postprocessingPopUpButton; }
    ZRView* statusBarView() const { return m_statusBarView; }

    void downloaderDidBegin(ZRDownloader* downloader) override;
    void downloaderDidFinish(ZRDownloader* downloader) override;
    void downloaderDidUpdateMetadata(ZRDownloader* downloader, const ZRDownloader::Metadata& metadata) override;
    void downloaderDidUpdateProgress(ZRDownloader* downloader, const ZRDownloader::Progress& progress) override;
    void downloaderDidUpdateState(ZRDownloader* downloader, ZRDownloader::State state) override;

    QSize sizeHint() const override { return QSize(320, 180); }

Q_SIGNALS:
    // A double click on the title.
    void renameDownloadRequested();
    // The pointer entered the row: show the hover options.
    void hoverOptionsRequested();
    // A state change while the hover options show: rebuild the quality choice.
    void qualitiesPopUpButtonNeedsReload();
    // The context menu button.
    void optionsButtonClicked();
    void subtitlesButtonClicked();
    // The row asks screen readers to read its label out (also sent as an accessibility alert).
    void accessibilityAnnouncementRequested(const QString& announcement);

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void viewDidLoad();
    void buildStatusBar(QBoxLayout* rootLayout);
    void applyDarkAppearance(QWidget* view);
    void observeNotifications();
    void updateThumbnailNameArea();
    void _updatePreviewImage(const ZRDownloader::Metadata& metadata);
    void _updateAccessibility(bool forceAnnouncements);
    void setProgressBarLooks(bool error, bool cancelled);
    void reloadForState();
    void applyStartButtonLook(const ZRDownloadRowStatus::StartButtonLook& look);
    void retry();
    void explainUnavailableDestination();
    bool isBoundTo(const ZRDownloader* downloader) const { return downloader && downloader == m_downloader; }

    QString m_accessibilityLabel;
    QDateTime m_accessibilityLabelLastAnnouncement = QDateTime::currentDateTime();
    ZRDownloadCollectionViewItemBackgroundView* m_rootView = nullptr;
    ZRDownloadCollectionViewItemProgressIndicator* m_activityIndicator = nullptr;
    ZRThumbnailImageView* m_backgroundImageView = nullptr;
    QLabel* m_detailsLabel = nullptr;
    QWidget* m_mouseOverOptionsView = nullptr;
    PTTooltipButton* m_optionsButton = nullptr;
    ZRDownloadCollectionViewItemPullDownButton* m_qualitiesPopUpButton = nullptr;
    ZRDownloadCollectionViewItemPullDownButton* m_postprocessingPopUpButton = nullptr;
    ZRDownloadProgressView* m_progressView = nullptr;
    PTTooltipButton* m_startButton = nullptr;
    QLabel* m_statusLabel = nullptr;
    ZRView* m_statusBarView = nullptr;
    ZRGlassEffectView* m_glassView = nullptr;
    ZRDownloadCollectionViewItemButton* m_stopButton = nullptr;
    PTTooltipButton* m_subtitlesButton = nullptr;
    ZRDownloadTitleTextField* m_titleLabel = nullptr;
    std::optional<QString> m_currentStartButtonImageName;
    QPointer<ZRDownloader> m_downloader;
    // The hub the row is registered with, so that it leaves the same one.
    ZRProgressManager* m_hub = nullptr;
    ZRProgressManager* m_preferredHub = nullptr;
};
