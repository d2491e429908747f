#include "ui/quicklook/ZRQuickLookWindowController.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {
QPointer<ZRQuickLookWindowController>& current()
{
    static QPointer<ZRQuickLookWindowController> controller;
    return controller;
}

const QSize defaultVideoSize(640, 360);
const QSize largestVideoSize(1280, 800);
} // namespace

ZRQuickLookWindowController& ZRQuickLookWindowController::shared()
{
    if (!current()) {
        current() = new ZRQuickLookWindowController;
        current()->setParent(QCoreApplication::instance());
        // Windows must go before the application object does.
        static const bool cleanupInstalled = [] {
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
        m_player->stop();
        m_player->setVideoOutput(nullptr);
        delete m_player;
    }
}

void ZRQuickLookWindowController::loadWindow()
{
    m_window = std::make_unique<QWidget>();
    m_videoView = new QVideoWidget(m_window.get());
    m_errorLabel = new QLabel(m_window.get());
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_videoView, 1);
    layout->addWidget(m_errorLabel);

    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    m_player->setVideoOutput(m_videoView);
    // Failing to play is shown in the window and logged, never asked about.
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& message) {
        ZRLog(QStringLiteral("Quick Look cannot play %1: %2").arg(m_mediaURL.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo), message));
        m_errorLabel->setText(Localized("This file cannot be played here."));
        m_errorLabel->show();
    });
    m_window->installEventFilter(this);
}

QUrl ZRQuickLookWindowController::mediaURLForDownloader() const
{
    if (!downloader)
        return {};
    const QUrl file = downloader->fileURL();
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
    m_errorLabel->hide();
    m_mediaURL = mediaURLForDownloader();
    m_player->stop();
    m_player->setSource(m_mediaURL);
    if (m_mediaURL.isEmpty()) {
        m_errorLabel->setText(Localized("There is nothing to play yet."));
        m_errorLabel->show();
    } else {
        m_player->play();
    }

    QSize size = defaultVideoSize;
    if (const std::optional<ZRVideoQuality> quality = downloader ? downloader->qualityForQuickLook() : std::nullopt;
        quality && quality->width > 0 && quality->height > 0)
        size = QSize(quality->width, quality->height).boundedTo(largestVideoSize);
    m_window->resize(size);
    const QString title = downloader ? downloader->metadata().title.value_or(downloader->url().toString()) : QString();
    m_window->setWindowTitle(title.isEmpty() ? Localized("Quick Look") : title);
}

QString ZRQuickLookWindowController::errorText() const
{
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
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        // Closing ends playback and forgets the controller; the next Quick Look makes a fresh one.
        m_player->stop();
        current() = nullptr;
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}
