/*
 * Builds short, unlocalised texts that describe a download: a name for its state, a one-line
 * identity and a summary of its main fields.
 */
#include "TrovikCore/downloader/ZRDownloader.h"

#include <QFileInfo>

QString ZRDownloader::stateName(State state)
{
    // There is no default case, so a compiler can warn when a state is added without a name. A
    // value outside the enumeration, such as 42, falls through to "state42".
    switch (state) {
    case State::Preparing: return QStringLiteral("preparing");
    case State::WaitingToStart: return QStringLiteral("waitingToStart");
    case State::QueuedForPreparation: return QStringLiteral("queuedForPreparation");
    case State::Paused: return QStringLiteral("paused");
    case State::Downloading: return QStringLiteral("downloading");
    case State::Postprocessing: return QStringLiteral("postprocessing");
    case State::Finished: return QStringLiteral("finished");
    }
    return QStringLiteral("state%1").arg(int(state));
}

QString ZRDownloader::printedDescription() const
{
    return QLatin1Char('<') + downloaderClassName() + QStringLiteral(": ") + m_uuid + QLatin1Char('>');
}

QString ZRDownloader::downloadDebugInfo() const
{
    QStringList lines;
    lines.append(QStringLiteral("Title: ") + m_metadata.title.value_or(QStringLiteral("none")));
    // An unknown total is negative and is printed as it stands, as in "Received: 500 of -1 bytes".
    lines.append(QStringLiteral("Received: %1 of %2 bytes").arg(m_sizeInformation.received).arg(m_sizeInformation.total));
    // Only the file's name: the folder may name the user.
    lines.append(QStringLiteral("File: ") + (m_fileURL.isEmpty() ? QStringLiteral("none") : QFileInfo(m_fileURL.toLocalFile()).fileName()));
    lines.append(QStringLiteral("Qualities: %1, subtitles: %2").arg(m_qualities.videoQualities.size()).arg(m_qualities.subtitleQualities.size()));
    return lines.join(QStringLiteral("; "));
}
