/*
 * Builds the ffprobe command line, turns its JSON reply into an Info, and can derive a thinner
 * Info from the text ffmpeg leaves after a write. arguments() and parse() belong together, as
 * parse() reads the JSON those options ask for. Both makers of an Info return nothing when the
 * input does not support one. An Info from fromWriteReport() knows kinds, positions and length,
 * while codec, size and channels keep their defaults.
 */
#include "TrovikCore/postprocessing/ZRMediaProbe.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// A file whose only video stream is cover art, such as a song with a picture, gives nothing here,
// so the planner treats it as audio only.
std::optional<ZRMediaProbe::Stream> ZRMediaProbe::Info::video() const
{
    for (const Stream& stream : streams) {
        if (stream.type == QLatin1String("video") && !stream.isAttachedPicture)
            return stream;
    }
    return std::nullopt;
}

std::optional<ZRMediaProbe::Stream> ZRMediaProbe::Info::audio() const
{
    for (const Stream& stream : streams) {
        if (stream.type == QLatin1String("audio"))
            return stream;
    }
    return std::nullopt;
}

QStringList ZRMediaProbe::arguments(const QString& filePath)
{
    // "file:" and an absolute path: a name never reads as an option or another protocol.
    return { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
             QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
             QStringLiteral("file:") + QFileInfo(filePath).absoluteFilePath() };
}

std::optional<ZRMediaProbe::Info> ZRMediaProbe::parse(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonObject format = root.value(QLatin1String("format")).toObject();
    Info info;
    info.formatName = format.value(QLatin1String("format_name")).toString();
    info.duration = format.value(QLatin1String("duration")).toString().toDouble();
    for (const QJsonValue& value : root.value(QLatin1String("streams")).toArray()) {
        const QJsonObject object = value.toObject();
        Stream stream;
        stream.index = object.value(QLatin1String("index")).toInt();
        stream.type = object.value(QLatin1String("codec_type")).toString();
        stream.codec = object.value(QLatin1String("codec_name")).toString();
        stream.width = object.value(QLatin1String("width")).toInt();
        stream.height = object.value(QLatin1String("height")).toInt();
        stream.channels = object.value(QLatin1String("channels")).toInt();
        stream.isAttachedPicture = object.value(QLatin1String("disposition")).toObject().value(QLatin1String("attached_pic")).toInt() == 1;
        // Used while the container has named no length: streams with no duration, "12.5" and
        // "13.0" give 0, then 12.5, and the third is not asked. qMax() also lifts a negative
        // length to 0.
        if (info.duration <= 0)
            info.duration = qMax(info.duration, object.value(QLatin1String("duration")).toString().toDouble());
        info.streams.append(stream);
    }
    // An empty object is valid JSON but describes no file, so it counts as unreadable.
    if (info.formatName.isEmpty() && info.streams.isEmpty())
        return std::nullopt;
    return info;
}

std::optional<ZRMediaProbe::Info> ZRMediaProbe::fromWriteReport(const QByteArray& standardError, const QByteArray& progress,
    const QString& formatName)
{
    // "video:26327kB audio:10504kB subtitle:0kB other streams:..."; newer versions say "KiB".
    static const QRegularExpression sizes(QStringLiteral(R"(video:\s*(\d+)K?i?B\s+audio:\s*(\d+)K?i?B\s+subtitle:\s*(\d+)K?i?B)"),
        QRegularExpression::CaseInsensitiveOption);
    // A later matching line replaces an earlier one, so the closing report wins over similar text
    // before it.
    QRegularExpressionMatch last;
    for (const QByteArray& line : standardError.split('\n')) {
        const QRegularExpressionMatch match = sizes.match(QString::fromUtf8(line));
        if (match.hasMatch())
            last = match;
    }
    // The block that ends with "progress=end" is the final one; its time is where writing stopped.
    std::optional<double> duration;
    bool ended = false;
    // Each time overwrites the one before: out_time_us=12500000 gives 12.5 seconds. A value that
    // is negative or not a number, such as "N/A", clears the earlier time instead of leaving a
    // stale one.
    for (const QByteArray& raw : progress.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("out_time_us=")) {
            bool ok = false;
            const qint64 microseconds = line.mid(line.indexOf('=') + 1).toLongLong(&ok);
            duration = ok && microseconds >= 0 ? std::optional<double>(double(microseconds) / 1e6) : std::nullopt;
        } else if (line == "progress=end") {
            ended = true;
        }
    }
    if (!last.hasMatch() || !ended || !duration)
        return std::nullopt;
    Info info;
    info.formatName = formatName;
    info.duration = *duration;
    const QStringList kinds { QStringLiteral("video"), QStringLiteral("audio"), QStringLiteral("subtitle") };
    // Groups 1 to 3 of the pattern stand in the order of kinds. Sizes 26327, 10504 and 0 give
    // video at index 0 and audio at index 1; with no video, audio gets index 0.
    for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
        if (last.captured(int(kind) + 1).toLongLong() <= 0)
            continue;
        Stream stream;
        stream.index = int(info.streams.size());
        stream.type = kinds.at(kind);
        info.streams.append(stream);
    }
    return info;
}
