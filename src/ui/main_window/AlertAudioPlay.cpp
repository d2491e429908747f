/*
 * Turns a sound's name into a readable WAV location and hands it to the shared player, unless Do
 * Not Disturb is on. The lookup goes from the built-in resources to the folders on disk and stops
 * at the first match; a name with no match ends without a sound.
 */
#include "AlertAudioPlay.h"

#include "AlertSoundPlayer.h"
#include "ZRDoNotDisturb.h"

#include "ZRCore/ZRLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares a function in the scope
// around it and would not link from inside one.
static void initSoundResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(sounds);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {
// The player reads WAV only; it needs no decoder of the media framework.
const QStringList extensions { QStringLiteral("wav") };

// For "bell" in /usr/share/sounds this tries bell.wav there, then freedesktop/stereo/bell.wav and
// the other themes by name. A missing folder lists no themes and so gives none.
std::optional<QString> findIn(const QString& folder, const QString& name)
{
    for (const QString& extension : extensions) {
        const QFileInfo direct(folder + QLatin1Char('/') + name + QLatin1Char('.') + extension);
        if (direct.isFile() && direct.isReadable())
            return direct.canonicalFilePath();
    }
    // Sound themes keep their files in <theme>/stereo/.
    const QDir themes(folder);
    for (const QString& theme : themes.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        for (const QString& extension : extensions) {
            const QFileInfo themed(themes.filePath(theme + QStringLiteral("/stereo/") + name + QLatin1Char('.') + extension));
            if (themed.isFile() && themed.isReadable())
                return themed.canonicalFilePath();
        }
    }
    return std::nullopt;
}

// A name from the settings is a file name, never a path.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..") && name != QLatin1String(".");
}
} // namespace

std::optional<QString> AlertSoundLocation(const QString& name)
{
    if (!isPlainName(name))
        return std::nullopt;
    // Has to come before the ":/sounds/" test: resources linked from a static library are not
    // registered until then.
    initSoundResources();
    const QString resource = QStringLiteral(":/sounds/") + name + QStringLiteral(".wav");
    if (QFileInfo::exists(resource))
        return resource;
    QStringList folders { QCoreApplication::applicationDirPath() + QStringLiteral("/sounds") };
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(data + QStringLiteral("/sounds"));
    // Each folder is searched with its themes before the next one, so a themed file in an earlier
    // folder wins over a direct file in a later one.
    for (const QString& folder : folders)
        if (const std::optional<QString> found = findIn(folder, name))
            return found;
    return std::nullopt;
}

void AlertAudioPlay(const QString& name)
{
    if (ZRDoNotDisturb::isEnabled()) {
        ZRLog(QStringLiteral("Not playing any sound as DND mode is enabled."));
        return;
    }
    ZRLog(QStringLiteral("Will try to play sound with name '") + name + QStringLiteral("'."));
    if (const std::optional<QString> location = AlertSoundLocation(name))
        AlertSoundPlayer::shared().play(*location);
}
