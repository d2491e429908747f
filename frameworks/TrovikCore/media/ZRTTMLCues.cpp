/*
 * Turns TTML into a flat list of cues in one pass over the XML. A stack holds the resolved time
 * span of each open element, so a paragraph's times come out absolute, already shifted and clipped
 * by its ancestors. The root element must be seen first, because it both proves the format and
 * supplies the frame and tick rates every later time expression is converted with. Text is
 * gathered while a paragraph is open and becomes a cue when that paragraph closes.
 */
#include "TrovikCore/media/ZRTTMLCues.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// The resolved time span of one open element; without an end it is unbounded.
struct Span {
    double begin = 0;               // on the document's clock
    std::optional<double> end;
};

} // namespace

double ZRTTMLCues::secondsOf(const QString& expression, double frameRate, double tickRate)
{
    static const QRegularExpression clock(QStringLiteral("^(\\d+):(\\d{2}):(\\d{2}(?:\\.\\d+)?)(?::(\\d+(?:\\.\\d+)?))?$"));
    static const QRegularExpression offset(QStringLiteral("^(\\d+(?:\\.\\d+)?)(h|ms|m|s|f|t)$"));
    const QString text = expression.trimmed();
    if (const QRegularExpressionMatch match = clock.match(text); match.hasMatch()) {
        // The optional fourth field counts frames: "00:00:10:12" at 24 frames per second is 10.5
        // seconds.
        const double frames = match.captured(4).isEmpty() ? 0 : match.captured(4).toDouble() / frameRate;
        return match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 + match.captured(3).toDouble() + frames;
    }
    const QRegularExpressionMatch match = offset.match(text);
    if (!match.hasMatch())
        return -1;
    const double value = match.captured(1).toDouble();
    const QString metric = match.captured(2);
    if (metric == QLatin1String("h"))
        return value * 3600;
    if (metric == QLatin1String("m"))
        return value * 60;
    if (metric == QLatin1String("s"))
        return value;
    if (metric == QLatin1String("ms"))
        return value / 1000;
    if (metric == QLatin1String("f"))
        return value / frameRate;
    // The pattern admits six metrics and five are handled above, so this is "t": "50t" at a tick
    // rate of 10 is 5 seconds.
    return value / tickRate;
}

std::optional<QList<ZRSubtitleCue>> ZRTTMLCues::parse(const QByteArray& data)
{
    QXmlStreamReader reader(data);
    double frameRate = 30;
    double tickRate = 1;
    bool isTTML = false;
    QList<Span> spans;                  // one per open element
    QList<ZRSubtitleCue> cues;
    std::optional<ZRSubtitleCue> paragraph;
    int paragraphDepth = -1;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QXmlStreamAttributes attributes = reader.attributes();
            // Compares local names, so "ttp:frameRate" is found whatever prefix the document uses.
            // An absent attribute gives an empty string, which secondsOf turns into -1.
            const auto attribute = [&](QLatin1String name) {
                for (const QXmlStreamAttribute& candidate : attributes)
                    if (candidate.name() == name)
                        return candidate.value().toString();
                return QString();
            };
            if (spans.isEmpty()) {
                isTTML = reader.name() == QLatin1String("tt");
                if (!isTTML)
                    return std::nullopt;
                const double rate = attribute(QLatin1String("frameRate")).toDouble();
                frameRate = rate > 0 ? rate : frameRate;
                const double ticks = attribute(QLatin1String("tickRate")).toDouble();
                // Without a tick rate, a stated frame rate takes its place: at frameRate 25 a tick
                // is 1/25 second. With neither, a tick is one second.
                tickRate = ticks > 0 ? ticks : (rate > 0 ? rate : tickRate);
            }
            const Span outer = spans.isEmpty() ? Span {} : spans.last();
            Span span = outer;
            const double begin = secondsOf(attribute(QLatin1String("begin")), frameRate, tickRate);
            const double end = secondsOf(attribute(QLatin1String("end")), frameRate, tickRate);
            const double duration = secondsOf(attribute(QLatin1String("dur")), frameRate, tickRate);
            // A missing begin arrives as -1 and is clamped to 0, so the element starts with its
            // parent.
            span.begin = outer.begin + qMax(0.0, begin);
            // An end counts from the parent's begin, a duration from the element's own. Inside a
            // parent starting at 10, begin 2 with end 5 gives 12 to 15, while begin 2 with dur 5
            // gives 12 to 17. When both are present, end wins.
            if (end >= 0)
                span.end = outer.begin + end;
            else if (duration >= 0)
                span.end = span.begin + duration;
            // A child never outlasts its parent, and one without an end of its own takes the
            // parent's.
            if (outer.end && (!span.end || *span.end > *outer.end))
                span.end = outer.end;
            spans.append(span);
            if (reader.name() == QLatin1String("p") && !paragraph) {
                // An unbounded paragraph gets the end -1, which fails the end-after-start test at
                // its close, so it yields no cue.
                paragraph = ZRSubtitleCue { span.begin, span.end.value_or(-1), {}, {} };
                // Recorded after the element's own span was pushed. The end branch must therefore
                // compare before it pops, or the paragraph would be closed by the wrong tag.
                paragraphDepth = int(spans.size());
            } else if (paragraph && reader.name() == QLatin1String("br")) {
                paragraph->text += u'\n';
            }
        } else if (reader.isEndElement()) {
            if (paragraph && int(spans.size()) == paragraphDepth) {
                QStringList lines = paragraph->text.split(u'\n');
                for (QString& line : lines)
                    line = line.trimmed();
                paragraph->text = lines.join(u'\n').trimmed();
                if (paragraph->end > paragraph->start && !paragraph->text.isEmpty())
                    cues.append(*paragraph);
                paragraph.reset();
            }
            if (!spans.isEmpty())
                spans.removeLast();
        } else if (paragraph && reader.isCharacters()) {
            // Layout white space is one space; lines break only at <br/>.
            static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
            paragraph->text += reader.text().toString().replace(whiteSpace, QStringLiteral(" "));
        }
    }
    // A document cut off early keeps the paragraphs that were closed before the cut; any other XML
    // error rejects all of it.
    if (!isTTML || (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError))
        return std::nullopt;
    return cues;
}
