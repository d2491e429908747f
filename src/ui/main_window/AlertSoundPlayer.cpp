#include "AlertSoundPlayer.h"

#include "Platform/SharedInstance.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace {
// One player per sound, released when playback ends or fails.
class MediaAlertSoundPlayer final : public AlertSoundPlayer {
public:
    bool play(const QString& location) override
    {
        auto* player = new QMediaPlayer;
        auto* output = new QAudioOutput(player);
        player->setAudioOutput(output);
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [player](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                player->deleteLater();
        });
        QObject::connect(player, &QMediaPlayer::errorOccurred, player, [player] { player->deleteLater(); });
        const QUrl source = location.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + location)
                                                                  : QUrl::fromLocalFile(location);
        player->setSource(source);
        player->play();
        return true;
    }
};

using SharedPlayer = Platform::SharedInstance<AlertSoundPlayer, MediaAlertSoundPlayer>;
} // namespace

AlertSoundPlayer& AlertSoundPlayer::shared() { return SharedPlayer::get(); }

void AlertSoundPlayer::setShared(std::unique_ptr<AlertSoundPlayer> player) { SharedPlayer::set(std::move(player)); }
