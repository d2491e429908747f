/*
 * Splits WebVTT text into blocks at blank lines, keeps those with a timing line as cues, and
 * writes cue lists back out without repeats. Cue times stay on the document's own clock; the
 * offset from a timestamp map is only reported beside them, for the caller to apply. Damaged cues
 * are dropped one by one, so parsing as a whole does not fail.
 */
#include "TrovikCore/media/ZRWebVTTCues.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

constexpr double mpegTicksPerSecond = 90000;

QString timestamp(double seconds)
{
    // Rounded to whole milliseconds before it is split into fields, so 59.9996 becomes
    // 00:01:00.000 and not a seconds field of 60. Negative times are written as zero.
    const qint64 milliseconds = qMax<qint64>(0, qRound64(seconds * 1000));
    return QStringLiteral("%1:%2:%3.%4")
        .arg(milliseconds / 3600000, 2, 10, QLatin1Char('0'))
        .arg(milliseconds / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(milliseconds / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(milliseconds % 1000, 3, 10, QLatin1Char('0'));
}

std::optional<double> mappedOffset(const QString& line)
{
    static const QRegularExpression mpegts(QStringLiteral("MPEGTS:(\\d+)"));
    static const QRegularExpression local(QStringLiteral("LOCAL:([0-9:.]+)"));
    const QRegularExpressionMatch ticks = mpegts.match(line);
    const QRegularExpressionMatch start = local.match(line);
    if (!ticks.hasMatch())
        return std::nullopt;
    const double localSeconds = start.hasMatch() ? qMax(0.0, ZRWebVTTCues::secondsOf(start.captured(1))) : 0;
    // "MPEGTS:900000,LOCAL:00:00:04.000" gives 10 - 4 = 6 seconds. A missing or unreadable LOCAL
    // counts as 0.
    return ticks.captured(1).toDouble() / mpegTicksPerSecond - localSeconds;
}

} // namespace

double ZRWebVTTCues::secondsOf(QStringView text)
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
        // Each field shifts the earlier ones by a factor of 60, which serves both lengths:
        // "01:02:03.5" runs 1, 62, 3723.5.
        seconds = seconds * 60 + value;
    }
    return seconds;
}

ZRWebVTTCues::Document ZRWebVTTCues::parse(const QByteArray& data)
{
    Document document;
    // Line ends are unified first so that the lines split off below carry no trailing carriage
    // return.
    const QStringList blocks = QString::fromUtf8(data).remove(QChar(0xFEFF)).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                   .split(QRegularExpression(QStringLiteral("\n\\s*\n")), Qt::SkipEmptyParts);
    for (const QString& block : blocks) {
        QStringList lines = block.split(u'\n');
        if (lines.first().startsWith(QLatin1String("WEBVTT"))) {
            // The header block is searched for the map and then skipped. If the data holds several
            // headers with a map, the last one stands.
            for (const QString& line : std::as_const(lines))
                if (line.startsWith(QLatin1String("X-TIMESTAMP-MAP")))
                    document.mappedOffset = mappedOffset(line);
            continue;
        }
        // Lines before the timing line, such as a cue identifier, are left out of the text.
        const auto timing = std::find_if(lines.begin(), lines.end(), [](const QString& line) { return line.contains(QLatin1String("-->")); });
        if (timing == lines.end())
            continue; // NOTE, STYLE and REGION blocks
        const QString arrow = QStringLiteral("-->");
        const QString rest = timing->section(arrow, 1).trimmed();
        ZRSubtitleCue cue;
        cue.start = secondsOf(timing->section(arrow, 0, 0));
        cue.end = secondsOf(rest.section(u' ', 0, 0));
        cue.settings = rest.section(u' ', 1).trimmed();
        cue.text = QStringList(timing + 1, lines.end()).join(u'\n').trimmed();
        // An unreadable end is -1 and so falls below a valid start; this one test also drops it. A
        // cue of zero length is kept.
        if (cue.start < 0 || cue.end < cue.start || cue.text.isEmpty())
            continue;
        document.cues.append(cue);
    }
    return document;
}

QByteArray ZRWebVTTCues::write(const QList<ZRSubtitleCue>& cues)
{
    QString joined = QStringLiteral("WEBVTT\n\n");
    QSet<QString> written;
    for (const ZRSubtitleCue& cue : cues) {
        const QString timing = timestamp(cue.start) + QStringLiteral(" --> ") + timestamp(cue.end);
        const QString block = (cue.settings.isEmpty() ? timing : timing + u' ' + cue.settings) + u'\n' + cue.text + QStringLiteral("\n\n");
        // The key is the finished block, so repeats are recognised by times rounded to
        // milliseconds, settings and text together. The first one keeps its place.
        if (written.contains(block))
            continue;
        written.insert(block);
        joined += block;
    }
    return joined.toUtf8();
}
