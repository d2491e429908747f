#include "TrovikCore/hls/ZRHLSSubtitleJoiner.h"

#include "TrovikCore/hls/ZRHLSPlaylist.h"
#include "TrovikCore/media/ZRSubtitleSaver.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLocalization.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <memory>

namespace {

constexpr qint64 playlistLimit = 4 * 1024 * 1024;
constexpr qint64 segmentLimit = 2 * 1024 * 1024;
constexpr qint64 joinedLimit = 8 * 1024 * 1024;
constexpr double mpegTicksPerSecond = 90000;

// "HH:MM:SS.mmm" or "MM:SS.mmm"; negative when it is no timestamp.
double secondsOf(QStringView text)
{
    const QList<QStringView> fields = text.trimmed().split(u':');
    if (fields.size() < 2 || fields.size() > 3)
        return -1;
    double seconds = 0;
    for (const QStringView field : fields) {
        bool ok = false;
        const double value = field.toDouble(&ok);
        if (!ok || value < 0)
            return -1;
        seconds = seconds * 60 + value;
    }
    return seconds;
}

QString timestamp(double seconds)
{
    const qint64 milliseconds = qMax<qint64>(0, qRound64(seconds * 1000));
    return QStringLiteral("%1:%2:%3.%4")
        .arg(milliseconds / 3600000, 2, 10, QLatin1Char('0'))
        .arg(milliseconds / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(milliseconds / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(milliseconds % 1000, 3, 10, QLatin1Char('0'));
}

// Seconds to add to a segment's cue times to put them on the stream's clock; none without a map.
std::optional<double> mappedOffset(const QString& line)
{
    static const QRegularExpression mpegts(QStringLiteral("MPEGTS:(\\d+)"));
    static const QRegularExpression local(QStringLiteral("LOCAL:([0-9:.]+)"));
    const QRegularExpressionMatch ticks = mpegts.match(line);
    const QRegularExpressionMatch start = local.match(line);
    if (!ticks.hasMatch())
        return std::nullopt;
    const double localSeconds = start.hasMatch() ? qMax(0.0, secondsOf(start.captured(1))) : 0;
    return ticks.captured(1).toDouble() / mpegTicksPerSecond - localSeconds;
}

struct Cue {
    double start = 0;
    double end = 0;
    QString settings;
    QString text;
};

struct Segment {
    std::optional<double> offset;
    QList<Cue> cues;
};

Segment parseSegment(const QByteArray& data)
{
    Segment segment;
    const QStringList blocks = QString::fromUtf8(data).remove(QChar(0xFEFF)).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                   .split(QRegularExpression(QStringLiteral("\n\\s*\n")), Qt::SkipEmptyParts);
    for (const QString& block : blocks) {
        QStringList lines = block.split(u'\n');
        if (lines.first().startsWith(QLatin1String("WEBVTT"))) {
            for (const QString& line : std::as_const(lines))
                if (line.startsWith(QLatin1String("X-TIMESTAMP-MAP")))
                    segment.offset = mappedOffset(line);
            continue;
        }
        const auto timing = std::find_if(lines.begin(), lines.end(), [](const QString& line) { return line.contains(QLatin1String("-->")); });
        if (timing == lines.end())
            continue; // NOTE, STYLE and REGION blocks
        const QString arrow = QStringLiteral("-->");
        const QString startText = timing->section(arrow, 0, 0);
        const QString rest = timing->section(arrow, 1).trimmed();
        Cue cue;
        cue.start = secondsOf(startText);
        cue.end = secondsOf(rest.section(u' ', 0, 0));
        cue.settings = rest.section(u' ', 1).trimmed();
        cue.text = QStringList(timing + 1, lines.end()).join(u'\n').trimmed();
        if (cue.start < 0 || cue.end < cue.start || cue.text.isEmpty())
            continue;
        segment.cues.append(cue);
    }
    return segment;
}

} // namespace

QByteArray ZRHLSSubtitleJoiner::join(const QList<QByteArray>& segments)
{
    QString joined = QStringLiteral("WEBVTT\n\n");
    std::optional<double> firstOffset;
    QSet<QString> written;
    for (const QByteArray& data : segments) {
        const Segment segment = parseSegment(data);
        if (!firstOffset)
            firstOffset = segment.offset;
        const double shift = segment.offset && firstOffset ? *segment.offset - *firstOffset : 0;
        for (const Cue& cue : segment.cues) {
            const QString timing = timestamp(cue.start + shift) + QStringLiteral(" --> ") + timestamp(cue.end + shift);
            const QString block = (cue.settings.isEmpty() ? timing : timing + u' ' + cue.settings) + u'\n' + cue.text + QStringLiteral("\n\n");
            if (written.contains(block))
                continue;
            written.insert(block);
            joined += block;
        }
    }
    return joined.toUtf8();
}

void ZRHLSSubtitleJoiner::load(QNetworkAccessManager* network, const QUrl& url, const QByteArray& referer, const QObject* context,
    std::function<void(const ZRResourceFetchResult&)> completion)
{
    ZRResourceFetch::fetch(network, url, referer, context, [network, referer, context, completion](const ZRResourceFetchResult& result) {
        const std::optional<ZRHLSPlaylist> playlist = result.ok ? ZRHLSPlaylist::parse(result.body, result.finalURL) : std::nullopt;
        if (!result.ok || !playlist || playlist->isMaster || playlist->segments.isEmpty()) {
            ZRResourceFetchResult failed = result;
            failed.ok = false;
            if (result.ok)
                failed.errorMessage = Localized("The subtitle playlist could not be read.");
            completion(failed);
            return;
        }
        // One segment after the other: subtitle segments are small and few.
        struct State {
            QList<QUrl> links;
            QList<QByteArray> bodies;
            qint64 size = 0;
            ZRResourceFetchResult whole;
        };
        auto state = std::make_shared<State>();
        for (const ZRHLSPlaylist::Segment& segment : playlist->segments)
            state->links.append(segment.uri);
        state->whole = result;
        auto step = std::make_shared<std::function<void()>>();
        *step = [network, referer, context, completion, state, step] {
            ZRResourceFetch::fetch(network, state->links.at(state->bodies.size()), referer, context,
                [completion, state, step](const ZRResourceFetchResult& piece) {
                    state->size += piece.body.size();
                    if (!piece.ok || state->size > joinedLimit) {
                        ZRResourceFetchResult failed = piece;
                        failed.ok = false;
                        if (piece.ok)
                            failed.errorMessage = Localized("The subtitles are too large.");
                        completion(failed);
                        *step = nullptr;
                        return;
                    }
                    state->bodies.append(piece.body);
                    if (state->bodies.size() < state->links.size()) {
                        (*step)();
                        return;
                    }
                    state->whole.body = join(state->bodies);
                    state->whole.contentType = QStringLiteral("text/vtt");
                    *step = nullptr; // ends the cycle between the step and itself
                    completion(state->whole);
                }, segmentLimit);
        };
        (*step)();
    }, playlistLimit);
}

void ZRHLSSubtitleJoiner::registerWithSubtitleSaver()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    ZRSubtitleSaver::registerLoader(
        [](const ZRSubtitleQuality& track) { return QFileInfo(track.url.path()).suffix().compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0; },
        [](QNetworkAccessManager* network, const ZRSubtitleQuality& track, const QByteArray& referer, const QObject* context,
            std::function<void(const ZRResourceFetchResult&)> completion) { load(network, track.url, referer, context, std::move(completion)); });
}
