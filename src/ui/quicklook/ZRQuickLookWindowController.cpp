/*
 * Plays one download at a time in a single dark window. Callers get the controller from shared(),
 * set its downloader and call _reloadMedia(), which chooses an address, feeds the player and sets
 * size and title; showWindow() brings the window to the front. Whichever of those two runs first
 * builds the window. The step buttons swap the downloader for its neighbour in the queue and
 * reload. An event filter on the window, video view and title bar drives fading, dragging, overlay
 * layout and teardown. Closing the window schedules the controller's deletion, so a reference from
 * shared() must not be kept beyond that.
 */
#include "ui/quicklook/ZRQuickLookWindowController.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCoreUI/ZRViewAnimation.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMediaFormat>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {
// The one slot behind shared() and _shared(). As a QPointer it turns null by itself when the
// controller is deleted, so neither can return a dangling one.
QPointer<ZRQuickLookWindowController>& current()
{
    static QPointer<ZRQuickLookWindowController> controller;
    return controller;
}

const QSize defaultVideoSize(640, 360);
constexpr int titleBarHeight = 28;
constexpr int halvingWidth = 2048;

bool hasVideoDecoders()
{
    // A default QMediaFormat lists the containers the media backend can decode; an empty list
    // means it can decode nothing.
    return !QMediaFormat().supportedFileFormats(QMediaFormat::Decode).isEmpty();
}
} // namespace

ZRQuickLookWindowController& ZRQuickLookWindowController::shared()
{
    if (!current()) {
        current() = new ZRQuickLookWindowController;
        current()->setParent(QCoreApplication::instance());
        // Windows must go before the application object does.
        static const bool cleanupInstalled = [] {
            // The static makes this register once, however many controllers come and go. The
            // routine looks the controller up at exit, so it deletes whichever exists then, and
            // deleting null does nothing.
            qAddPostRoutine([] { delete current().data(); });
            return true;
        }();
        Q_UNUSED(cleanupInstalled);
    }
    return *current();
}

ZRQuickLookWindowController* ZRQuickLookWindowController::_shared() { return current().data(); }

ZRQuickLookWindowController::ZRQuickLookWindowController() = default;

ZRQuickLookWindowController::~ZRQuickLookWindowController()
{
    // The player lets go of the video view before the window goes.
    if (m_player) {
        // The player is a child of this object, so left alone it would be deleted in the QObject
        // destructor, after m_window had already taken the video view with it.
        m_player->stop();
        m_player->setVideoOutput(nullptr);
        delete m_player;
    }
}

void ZRQuickLookWindowController::loadWindow()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(defaultVideoSize);
    QPalette dark = m_window->palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, QColor(242, 242, 247));
    dark.setColor(QPalette::Button, QColor(58, 58, 60));
    dark.setColor(QPalette::ButtonText, QColor(242, 242, 247));
    m_window->setPalette(dark);
    m_window->setAutoFillBackground(true);
    m_videoView = new QVideoWidget(m_window.get());
    // Without tracking, move events arrive only while a button is held, and resting then moving
    // the mouse would not bring the title bar back.
    m_videoView->setMouseTracking(true);
    m_window->setMouseTracking(true);
    m_errorLabel = new QLabel(m_window.get());
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_videoView, 1);
    layout->addWidget(m_errorLabel);

    // The title bar lies over the video and fades while the mouse rests.
    m_titleBar = new QWidget(m_window.get());
    m_titleBar->setAutoFillBackground(true);
    QPalette bar = dark;
    bar.setColor(QPalette::Window, QColor(28, 28, 30, 220));
    m_titleBar->setPalette(bar);
    m_titleLabel = new QLabel(m_titleBar);
    m_previousButton = new QPushButton(Localized("Previous"), m_titleBar);
    m_nextButton = new QPushButton(Localized("Next"), m_titleBar);
    connect(m_previousButton, &QPushButton::clicked, this, [this] { previous(m_previousButton); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { next(m_nextButton); });
    auto* barLayout = new QHBoxLayout(m_titleBar);
    barLayout->setContentsMargins(10, 2, 6, 2);
    barLayout->addWidget(m_titleLabel, 1);
    barLayout->addWidget(m_previousButton);
    barLayout->addWidget(m_nextButton);
    m_titleBarTimer = new QTimer(this);
    m_titleBarTimer->setSingleShot(true);
    connect(m_titleBarTimer, &QTimer::timeout, this, &ZRQuickLookWindowController::hideTitleBar);
    m_titleBarTimer->start(titleBarHideDelay);

    m_player = new QMediaPlayer(this);
    // In Qt 6 a media player has no audio output of its own and would play silently without this
    // one.
    m_player->setAudioOutput(new QAudioOutput(m_player));
    m_player->setVideoOutput(m_videoView);
    // Failing to play is shown in the window and logged, never asked about.
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& message) {
        // The query and user info are cut from the logged address because they can carry tokens or
        // passwords.
        ZRLog(QStringLiteral("Quick Look cannot play %1: %2").arg(m_mediaURL.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo), message));
        m_errorLabel->setText(Localized("This file cannot be played here."));
        m_errorLabel->show();
    });
    m_window->installEventFilter(this);
    m_videoView->installEventFilter(this);
    m_titleBar->installEventFilter(this);
    layOutOverlay();
}

void ZRQuickLookWindowController::layOutOverlay()
{
    // No layout manages the bar, so its width must be set again after each window resize, and it
    // must be raised to stay above the video.
    m_titleBar->setGeometry(0, 0, m_window->width(), titleBarHeight);
    m_titleBar->raise();
}

void ZRQuickLookWindowController::showTitleBar()
{
    if (m_titleBar->isHidden())
        ZRViewAnimation::of(m_titleBar)->showWithFadeIn();
    // Each call restarts the single-shot timer: moves at 0, 500 and 1000 ms hide the bar at 2500
    // ms.
    m_titleBarTimer->start(titleBarRehideDelay);
}

void ZRQuickLookWindowController::hideTitleBar()
{
    ZRViewAnimation::of(m_titleBar)->hideWithFadeOut();
}

std::optional<QSize> ZRQuickLookWindowController::contentSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // 3840x2160 gives 1920x1080, while a width of exactly 2048 is kept. Only the width decides,
    // and odd sides round down.
    if (width > halvingWidth)
        return QSize(width / 2, height / 2);
    return QSize(width, height);
}

void ZRQuickLookWindowController::next(QWidget* sender) { step(1, sender); }

void ZRQuickLookWindowController::previous(QWidget* sender) { step(-1, sender); }

void ZRQuickLookWindowController::step(int direction, QWidget* sender)
{
    if (!downloader)
        return;
    const QList<ZRDownloader*> queue = ZRDownloadsController::shared().downloaders();
    // The queue is read afresh on each step; a download that is no longer in it has no neighbours,
    // so the step does nothing.
    const qsizetype position = queue.indexOf(downloader.data());
    if (position < 0)
        return;
    const qsizetype target = position + direction;
    // With three downloads and the last one playing, next gives target 3, equal to the size, and
    // is refused. The current media plays on, and shook is emitted even when there is no sender to
    // wobble.
    if (target < 0 || target >= queue.size()) {
        if (sender)
            ZRViewAnimation::of(sender)->wobble();
        Q_EMIT shook(sender);
        return;
    }
    downloader = queue.at(target);
    _reloadMedia();
}

QUrl ZRQuickLookWindowController::mediaURLForDownloader() const
{
    if (!downloader)
        return {};
    const QUrl file = downloader->fileURL();
    // A file on disk wins over the network. isFile() also turns down a folder or a path where
    // nothing exists yet, and then the web rendition is tried.
    if (file.isLocalFile() && QFileInfo(file.toLocalFile()).isFile())
        return file;
    const std::optional<ZRVideoQuality> quality = downloader->qualityForQuickLook();
    if (quality && (quality->url.scheme() == QStringLiteral("http") || quality->url.scheme() == QStringLiteral("https")))
        return quality->url;
    return {};
}

void ZRQuickLookWindowController::_reloadMedia()
{
    if (!m_window)
        loadWindow();
    // The old message goes before the new source is set, so an error raised by that source stays
    // visible.
    m_errorLabel->hide();
    m_mediaURL = mediaURLForDownloader();
    m_player->stop();
    // The source is set even when the address is empty, which makes the player drop the previous
    // download's media.
    m_player->setSource(m_mediaURL);
    if (m_mediaURL.isEmpty()) {
        m_errorLabel->setText(Localized("There is nothing to play yet."));
        m_errorLabel->show();
    } else if (!hasVideoDecoders()) {
        // Without the media framework's decoders nothing would ever play; say why.
        m_errorLabel->setText(Localized("This system has no media decoders, so nothing can be played here. "
                                        "Installing the GStreamer plugins adds them."));
        m_errorLabel->show();
    } else {
        m_player->play();
    }

    // The size comes from the Quick Look quality even when the local file is played. Without a
    // quality or known sides the window keeps its present size.
    const std::optional<ZRVideoQuality> quality = downloader ? downloader->qualityForQuickLook() : std::nullopt;
    if (const std::optional<QSize> size = quality ? contentSize(quality->width, quality->height) : std::nullopt)
        m_window->resize(*size);
    const QString title = downloader ? downloader->metadata().title.value_or(QString()) : QString();
    m_titleLabel->setText(title);
    m_window->setWindowTitle(title.isEmpty() ? Localized("Quick Look") : title);
}

QString ZRQuickLookWindowController::errorText() const
{
    // isHidden() tells only whether the label itself was hidden, so the text is reported even
    // before the window is shown. Before loadWindow() there is no label and the result is empty.
    return m_errorLabel && !m_errorLabel->isHidden() ? m_errorLabel->text() : QString();
}

void ZRQuickLookWindowController::showWindow()
{
    if (!m_window)
        loadWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool ZRQuickLookWindowController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        showTitleBar();
        break;
    // On the title bar a press counts as a drag only over the title or empty space, where
    // childAt() gives null.
    case QEvent::MouseButtonPress:
        // A drag anywhere but on a button moves the window.
        if (watched != m_titleBar || m_titleBar->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()) == m_titleLabel
            || !m_titleBar->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
            if (QWindow* handle = m_window->windowHandle())
                handle->startSystemMove();
        break;
    case QEvent::Resize:
        if (watched == m_window.get())
            layOutOverlay();
        break;
    default:
        break;
    }
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        // Closing ends playback and forgets the controller; the next Quick Look makes a fresh one.
        m_player->stop();
        m_player->setSource(QUrl());
        current() = nullptr;
        // Deletion is deferred because this runs inside an event of a window the controller owns;
        // deleting at once would destroy that window while it is still handling the close.
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}
