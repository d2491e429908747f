/*
 * Parses a command line into a download intent, runs it through DownloadURLsHandler and logs the
 * request and its answer. open() recognises the verb, parseOptions() separates switches from
 * operands, and the operands become either a list of links or one joined text. The result of
 * open() tells only whether the verb was recognised, so a refused command line still returns true.
 */
#include "utils/scripting/ZRIntentCommandLine.h"

#include "ZRCore/ZRLog.h"
#include "utils/scripting/DownloadURLsHandler.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString downloadVerb = QStringLiteral("download");
const QString downloadTextVerb = QStringLiteral("download-text");
const QString postprocessingSwitch = QStringLiteral("--postprocessing");
const QString destinationSwitch = QStringLiteral("--destination");

void refuse(const QString& verb, const QString& reason)
{
    ZRLog(QStringLiteral("Refusing \"") + verb + QStringLiteral("\": ") + reason);
}

// The defaults stand for switches that were not given.
struct IntentOptions {
    ZRPostprocessing postprocessing = 0;
    std::optional<QUrl> destination;
    QStringList operands;
};

// The options may stand anywhere after the verb; everything else is an operand.
std::optional<IntentOptions> parseOptions(const QString& verb, const QStringList& arguments, const QString& workingDirectory)
{
    IntentOptions options;
    // Argument 0 is the verb.
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        // An unknown switch is an operand too: "download" later leaves it out as not being a link,
        // while "download-text" makes it part of the text.
        if (argument != postprocessingSwitch && argument != destinationSwitch) {
            options.operands.append(argument);
            continue;
        }
        if (index + 1 >= arguments.size()) {
            refuse(verb, argument + QStringLiteral(" needs a value"));
            return std::nullopt;
        }
        // Advancing the index consumes the value, whatever it looks like: in "--destination
        // --postprocessing 2" the second word is taken as the folder. A repeated switch overrides
        // the earlier one.
        const QString& value = arguments[++index];
        if (argument == postprocessingSwitch) {
            bool isNumber = false;
            options.postprocessing = value.toInt(&isNumber);
            // toInt() gives 0 on failure, which is itself a valid choice, so the flag is needed
            // besides the range check.
            if (!isNumber || !isKnownPostprocessing(options.postprocessing)) {
                refuse(verb, QStringLiteral("postprocessing must be a number from 0 to 5, not \"") + value + QLatin1Char('"'));
                return std::nullopt;
            }
        } else {
            // A relative folder is resolved against the directory passed in, not the process's
            // own: "out" with /home/me gives /home/me/out. An absolute one is kept.
            const QFileInfo folder(QDir(workingDirectory).absoluteFilePath(value));
            // An empty value would resolve to the working directory itself and pass as a folder.
            if (value.isEmpty() || !folder.isDir()) {
                refuse(verb, QStringLiteral("destination \"") + value + QStringLiteral("\" is not an existing folder"));
                return std::nullopt;
            }
            options.destination = QUrl::fromLocalFile(folder.absoluteFilePath());
        }
    }
    return options;
}

// Response cannot be deduced from the arguments, so callers name it; Intent is deduced.
template <typename Response, typename Intent>
ZRDownloadURLsIntentResponseCode answer(const Intent& intent)
{
    ZRLog(QStringLiteral("Received intent: ") + intent.description());
    ZRDownloadURLsIntentResponseCode code {};
    // The lambda writes to a local variable, so the completion must run before handle() returns.
    DownloadURLsHandler().handle(intent, [&code](const Response& response) { code = response.code; });
    ZRLog(QStringLiteral("Intent answered with code %1").arg(static_cast<int>(code)));
    return code;
}
} // namespace

ZRDownloadURLsIntentResponseCode ZRIntentCommandLine::handleIntent(const ZRDownloadURLsIntent& intent)
{
    return answer<ZRDownloadURLsIntentResponse>(intent);
}

ZRDownloadURLsInTextIntentResponseCode ZRIntentCommandLine::handleIntent(const ZRDownloadURLsInTextIntent& intent)
{
    return answer<ZRDownloadURLsInTextIntentResponse>(intent);
}

bool ZRIntentCommandLine::open(const QStringList& arguments, const QString& workingDirectory)
{
    // value() yields an empty string for an empty list, which matches neither verb.
    const QString verb = arguments.value(0);
    if (verb != downloadVerb && verb != downloadTextVerb)
        return false;
    const std::optional<IntentOptions> options = parseOptions(verb, arguments, workingDirectory);
    if (!options)
        return true;
    if (verb == downloadTextVerb) {
        ZRDownloadURLsInTextIntent intent { options->operands.join(QLatin1Char(' ')), options->postprocessing, options->destination };
        // Joining no operands gives an empty but present text; clearing it lets the handler answer
        // Failure.
        if (options->operands.isEmpty())
            intent.text.reset();
        handleIntent(intent);
        return true;
    }
    QList<QUrl> links;
    for (const QString& operand : options->operands) {
        const QUrl link(operand, QUrl::StrictMode);
        // Strict parsing rejects malformed text instead of repairing it. An operand without a
        // scheme, such as "example.com/a", counts as relative and is left out.
        if (link.isValid() && !link.isRelative())
            links.append(link);
        else
            refuse(verb, QStringLiteral("\"") + operand + QStringLiteral("\" is not a link; left out"));
    }
    // If no operand was a link, the list is empty and the handler answers Failure.
    handleIntent(ZRDownloadURLsIntent { links, options->postprocessing, options->destination });
    return true;
}
