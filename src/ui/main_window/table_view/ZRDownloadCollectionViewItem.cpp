/*
 * Binds one row widget to one download at a time and keeps its title, buttons, progress, thumbnail
 * and accessible name in step with it. setDownloader() registers the row with a progress hub and
 * fills in the widgets; after that the downloader callbacks refresh them, each one first dropping
 * calls about a download the row is not bound to. Most refreshes read the download's current state
 * again and not a stored copy, so they can be repeated freely. The row must leave the hub before
 * it is bound again or destroyed.
 */
#include "ZRDownloadCollectionViewItem.h"
#include "ZRDownloadCollectionViewItemSubviews.h"
#include "ZRDownloadDetailsLine.h"
#include "ZRDownloadProgressView.h"
#include "ZRDownloadRowServices.h"
#include "ZRRowSymbolIcon.h"
#include "ZRDownloadTitleTextField.h"
#include "ZRThumbnailImageView.h"

#include "../ZRProgressManager.h"
#include "Platform/SystemVersion.h"
#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCoreUI/ZRViewAnimation.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>

namespace {
using State = ZRDownloader::State;
using ErrorType = ZRError::ErrorType;
} // namespace

ZRDownloadCollectionViewItem::ZRDownloadCollectionViewItem(QWidget* parent)
    : QWidget(parent)
{
    viewDidLoad();
}

// The hub and the notification center both know the row by its address, so both registrations end
// here. The hub is skipped when no download is bound or it no longer exists.
ZRDownloadCollectionViewItem::~ZRDownloadCollectionViewItem()
{
    if (m_hub && m_downloader)
        m_hub->removeDownloaderProgressObserver(this, m_downloader);
    ZRNotificationCenter::defaultCenter().removeObserver(this);
}

void ZRDownloadCollectionViewItem::setDownloader(ZRDownloader* downloader)
{
    // The old registration is removed before m_downloader changes, and from the hub that took it.
    // m_hub remembers that hub because m_preferredHub may have been set to another one since.
    if (m_hub && m_downloader)
        m_hub->removeDownloaderProgressObserver(this, m_downloader);
    m_downloader = downloader;
    m_hub = nullptr;
    // Null only unbinds the row: the widgets keep what they last showed.
    if (!downloader)
        return;
    m_hub = m_preferredHub ? m_preferredHub : &ZRDownloadRowServices::shared().progressManager();
    m_hub->addDownloaderProgressObserver(this, downloader);
    m_progressView->setVisible(ZRDownloadRowStatus::showsProgressBar(*downloader));
    reloadTitle();
    updateStartButtonImage();
    _updatePreviewImage(downloader->metadata());
    updateDownloaderProgressAndState();
}

void ZRDownloadCollectionViewItem::prepareForReuse()
{
    // Fades the row in. The root view owns the effect and the effect owns the animation, so a
    // second call during a fade replaces the effect and discards the running animation with it.
    // The bound download is not touched.
    auto* effect = new QGraphicsOpacityEffect(m_rootView);
    m_rootView->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(ZRViewAnimation::defaultDuration);
    connect(fade, &QPropertyAnimation::finished, m_rootView, [this] { m_rootView->setGraphicsEffect(nullptr); });
    fade->start();
}

ZRDownloadRowStatus::Progress ZRDownloadCollectionViewItem::progress() const
{
    // An unbound row yields a default progress, so _updateAccessibility() can ask without checking
    // for a download.
    return m_downloader ? ZRDownloadRowStatus::progress(*m_downloader) : ZRDownloadRowStatus::Progress {};
}

void ZRDownloadCollectionViewItem::reloadTitle()
{
    if (!m_downloader)
        return;
    // A missing title shows as an empty line here; only the spoken label in _updateAccessibility()
    // falls back to "Untitled".
    const std::optional<QString> title = m_downloader->metadata().title;
    m_titleLabel->setText(title.value_or(QString()));
    m_titleLabel->setToolTip(title.value_or(QString()));
    m_rootView->setAccessibleName(title.value_or(QString()));
    m_subtitlesButton->setHidden(m_downloader->subtitleQualities().isEmpty());
    reloadDetailsLabel();
}

void ZRDownloadCollectionViewItem::reloadDetailsLabel()
{
    if (m_downloader)
        m_detailsLabel->setText(ZRDownloadDetailsLine::text(*m_downloader));
}

void ZRDownloadCollectionViewItem::updateStartButtonImage()
{
    m_stopButton->setAccessibleName(Localized("Cancel"));
    if (!m_downloader)
        return;
    // No look means there is nothing to start or pause at the moment, and the spinning indicator
    // takes the button's place.
    const std::optional<ZRDownloadRowStatus::StartButtonLook> look = ZRDownloadRowStatus::startButtonLook(*m_downloader);
    if (!look) {
        m_startButton->hide();
        m_activityIndicator->show();
        m_activityIndicator->startAnimation();
        return;
    }
    applyStartButtonLook(*look);
}

void ZRDownloadCollectionViewItem::applyStartButtonLook(const ZRDownloadRowStatus::StartButtonLook& look)
{
    // The same symbol on a visible button is left alone, so repeated refreshes do not restart the
    // fade. The hidden test matters because the indicator path hides the button but keeps the
    // remembered name: going from play to the indicator and back to play would otherwise leave the
    // button hidden.
    const bool sameSymbol = m_currentStartButtonImageName == look.symbol && !m_startButton->isHidden();
    if (!sameSymbol) {
        m_activityIndicator->stopAnimation();
        m_activityIndicator->hide();
        ZRViewAnimation::of(m_startButton)->showWithFadeIn();
        m_startButton->setIcon(ZRRowSymbolIcon::icon(look.symbol));
        m_startButton->setAccessibleName(look.title);
    }
    // Set outside the test above because the title can change while the symbol stays the same.
    m_startButton->setToolTip(look.title);
    m_startButton->setText(look.title);
    m_startButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_currentStartButtonImageName = look.symbol;
}

void ZRDownloadCollectionViewItem::updateDownloaderProgressAndState()
{
    if (!m_downloader)
        return;
    const ZRDownloader& downloader = *m_downloader;
    m_progressView->setVisible(ZRDownloadRowStatus::showsProgressBar(downloader));
    m_statusLabel->setText(ZRDownloadRowStatus::statusText(downloader));
    // A preparing download shows an empty bar in its normal colours, which also clears an error
    // look left from an earlier attempt or another download. The status text has already been set
    // by then.
    if (ZRDownloadRowStatus::isPreparing(downloader)) {
        m_progressView->setProgress(0);
        m_progressView->setIndeterminate(false);
        setProgressBarLooks(false, false);
        return;
    }
    m_progressView->setProgress(progress().barValue);
    const std::optional<ZRError>& error = downloader.error();
    // A cancellation is itself an error, so a cancelled download sets both flags, while any other
    // error sets only the first.
    setProgressBarLooks(error.has_value(), error && error->type == ErrorType::Cancelled);
    const bool recordingLive = ZRDownloadRowStatus::isRecordingLiveStream(downloader);
    m_progressView->setIndeterminate(recordingLive);
    // The details line is otherwise reloaded only with the title; a recording with an automatic
    // stop date has it reloaded at every refresh.
    if (recordingLive && downloader.automaticStopDate())
        reloadDetailsLabel();
}

void ZRDownloadCollectionViewItem::setProgressBarLooks(bool error, bool cancelled)
{
    // This runs with every progress update, so unchanged looks return early and cause no extra
    // repaint.
    if (m_progressView->isDisplayingErrorState == error && m_progressView->isDisplayingCancelledState == cancelled)
        return;
    m_progressView->isDisplayingErrorState = error;
    m_progressView->isDisplayingCancelledState = cancelled;
    m_progressView->update();
    m_progressView->_updateTahoe();
}

void ZRDownloadCollectionViewItem::_updatePreviewImage(const ZRDownloader::Metadata& metadata)
{
    m_backgroundImageView->setDownloader(m_downloader);
    if (ZRApplicationPreferences::disableThumbnails.get()) {
        m_backgroundImageView->setImage(QImage());
        return;
    }
    ZRDownloadRowServices& services = ZRDownloadRowServices::shared();
    const QImage image = services.previewImage(metadata);
    // Set even when the image is null, so the previous download's picture does not stay on the row
    // while the new one loads.
    m_backgroundImageView->setImage(image);
    if (!image.isNull() || !metadata.previewImageURL)
        return;
    // The row may be bound to another download by the time the image arrives.
    const QPointer<ZRDownloader> requestedFor = m_downloader;
    // The download is tested for null as well as for equality, because two null pointers compare
    // equal: a late image for a destroyed download would otherwise land on an unbound row.
    services.loadPreviewImage(metadata, this, [this, requestedFor](const QImage& loaded) {
        if (requestedFor && requestedFor == m_downloader)
            m_backgroundImageView->setImage(loaded);
    });
}

void ZRDownloadCollectionViewItem::toggleThumbnail()
{
    if (m_downloader)
        _updatePreviewImage(m_downloader->metadata());
}

void ZRDownloadCollectionViewItem::_updateAccessibility(bool forceAnnouncements)
{
    const QString title = m_downloader ? m_downloader->metadata().title.value_or(Localized("Untitled")) : Localized("Untitled");
    const QString label = Localized("Download") + QLatin1Char(' ') + title + QStringLiteral(". ") + progress().text;
    const QDateTime now = QDateTime::currentDateTime();
    const bool focused = QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget());
    // An announcement needs the focus on a widget inside the row and a changed label. Unless
    // forced, it also waits until announcementInterval seconds have passed since the last one, so
    // quick progress updates do not flood a screen reader.
    if (focused && label != m_accessibilityLabel
        && (forceAnnouncements || m_accessibilityLabelLastAnnouncement.secsTo(now) >= announcementInterval)) {
        m_accessibilityLabelLastAnnouncement = now;
        QAccessibleEvent announcement(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&announcement);
        Q_EMIT accessibilityAnnouncementRequested(label);
    }
    // Stored even when nothing was announced, so the next call compares with the latest label and
    // not with the last one spoken.
    m_accessibilityLabel = label;
    setAccessibleName(label);
}

void ZRDownloadCollectionViewItem::mouseEntered()
{
    Q_EMIT hoverOptionsRequested();
    // The signal goes out in every case, but a finished or failed download keeps its status line,
    // since it has no choices left to offer here.
    if (!m_downloader || m_downloader->state() == State::Finished || m_downloader->error())
        return;
    // Both pop-ups are filled just before they appear, so they need no updating while hidden.
    _reloadPostprocessingPopUpButton();
    _reloadQualitiesPopUpButton();
    m_statusLabel->hide();
    m_mouseOverOptionsView->show();
}

void ZRDownloadCollectionViewItem::showStatusLine()
{
    m_mouseOverOptionsView->hide();
    m_statusLabel->show();
}

// Asks for the widget's own hidden flag, not its visibility, so the answer holds even while the
// window is not on screen.
bool ZRDownloadCollectionViewItem::areHoverOptionsVisible() const { return !m_mouseOverOptionsView->isHidden(); }

void ZRDownloadCollectionViewItem::downloaderDidBegin(ZRDownloader* downloader)
{
    if (!isBoundTo(downloader))
        return;
    ZRViewAnimation::of(m_progressView)->showWithFadeIn();
    updateStartButtonImage();
    updateDownloaderProgressAndState();
}

void ZRDownloadCollectionViewItem::downloaderDidUpdateMetadata(ZRDownloader* downloader, const ZRDownloader::Metadata& metadata)
{
    if (!isBoundTo(downloader))
        return;
    // The preview uses the metadata passed in, while reloadTitle() reads the download's own.
    _updatePreviewImage(metadata);
    reloadTitle();
}

void ZRDownloadCollectionViewItem::downloaderDidUpdateProgress(ZRDownloader* downloader, const ZRDownloader::Progress&)
{
    if (!isBoundTo(downloader))
        return;
    updateDownloaderProgressAndState();
    // Progress arrives often, so its announcements are limited by the interval; state changes and
    // the finish force theirs.
    _updateAccessibility(false);
}

void ZRDownloadCollectionViewItem::reloadForState()
{
    updateStartButtonImage();
    updateDownloaderProgressAndState();
    reloadTitle();
}

void ZRDownloadCollectionViewItem::downloaderDidUpdateState(ZRDownloader* downloader, ZRDownloader::State)
{
    if (!isBoundTo(downloader))
        return;
    reloadForState();
    // Hidden options are skipped because mouseEntered() reloads them anyway.
    if (areHoverOptionsVisible())
        Q_EMIT qualitiesPopUpButtonNeedsReload();
    _updateAccessibility(true);
}

void ZRDownloadCollectionViewItem::downloaderDidFinish(ZRDownloader* downloader)
{
    if (!isBoundTo(downloader))
        return;
    reloadForState();
    // The options do not apply to a finished download, so the status line returns even if the
    // pointer is still over the row.
    if (areHoverOptionsVisible())
        showStatusLine();
    _updateAccessibility(true);
}
