#include "AlertSoundPlayer.h"

#include "Platform/SharedInstance.h"
#include "ZRCore/ZRLog.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>
#include <atomic>

namespace {
// Sounds handed over but not yet started; past this the output is taken as not answering.
constexpr int maximumWaitingSounds = 4;

QUrl soundUrl(const QString& location)
{
    return location.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + location) : QUrl::fromLocalFile(location);
}

// Lives on the sound thread and keeps one effect for the whole run: the effect plays straight to the
// sound server, with no media pipeline to build and tear down per sound.
class SoundEffectWorker final : public QObject {
public:
    void play(const QString& location)
    {
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull()) {
            ZRLog(QStringLiteral("Skipped sound '") + location + QStringLiteral("': there is no sound output."));
            return;
        }
        if (!m_effect) {
            m_effect = new QSoundEffect(output, this);
            QObject::connect(m_effect, &QSoundEffect::statusChanged, this, [this] {
                if (m_effect->status() == QSoundEffect::Error)
                    ZRLog(QStringLiteral("Skipped sound '") + m_effect->source().toString()
                        + QStringLiteral("': it could not be read."));
            });
        } else if (m_effect->audioDevice() != output) {
            m_effect->setAudioDevice(output);
        }
        const QUrl source = soundUrl(location);
        if (m_effect->source() != source) {
            m_effect->setSource(source);
        } else if (m_effect->status() == QSoundEffect::Error) {
            ZRLog(QStringLiteral("Skipped sound '") + location + QStringLiteral("': it could not be read."));
            return;
        }
        m_effect->play();
    }

private:
    QSoundEffect* m_effect = nullptr;
};

// Connecting to the sound server can hang (a server that never answers, a stale lock), so the
// effect lives on a thread of its own and the caller never waits for it.
class SoundEffectAlertSoundPlayer final : public AlertSoundPlayer {
public:
    SoundEffectAlertSoundPlayer()
    {
        m_thread->setObjectName(QStringLiteral("Alert sounds"));
        m_worker->moveToThread(m_thread);
        m_thread->start(QThread::LowPriority);
    }

    ~SoundEffectAlertSoundPlayer() override
    {
        m_thread->quit();
        if (m_thread->wait(QDeadlineTimer(2000))) {
            delete m_worker;
            delete m_thread;
            return;
        }
        // Still stuck in the sound server: leave the thread to the end of the process.
        ZRLog(QStringLiteral("The sound output did not answer; leaving it behind."));
    }

    bool play(const QString& location) override
    {
        if (m_waiting->load() >= maximumWaitingSounds) {
            ZRLog(QStringLiteral("Skipped sound '") + location + QStringLiteral("': the sound output is not answering."));
            return false;
        }
        ++*m_waiting;
        QMetaObject::invokeMethod(
            m_worker,
            [worker = m_worker, waiting = m_waiting, location] {
                worker->play(location);
                --*waiting;
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    // Owned by hand: a thread that never comes back must outlive this object.
    QThread* m_thread = new QThread;
    SoundEffectWorker* m_worker = new SoundEffectWorker;
    std::shared_ptr<std::atomic<int>> m_waiting = std::make_shared<std::atomic<int>>(0);
};

using SharedPlayer = Platform::SharedInstance<AlertSoundPlayer, SoundEffectAlertSoundPlayer>;
} // namespace

AlertSoundPlayer& AlertSoundPlayer::shared() { return SharedPlayer::get(); }

void AlertSoundPlayer::setShared(std::unique_ptr<AlertSoundPlayer> player) { SharedPlayer::set(std::move(player)); }
