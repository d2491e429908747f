/*
 * Takes a text from the command's arguments, extracts its links and passes them to the intake
 * engine, returning 1 when there were links and 0 otherwise.
 */
#include "utils/scripting/ZROpenAllURLsInTextCommand.h"

#include "TrovikCore/queue/ZRStringURLs.h"
#include "ZRCore/ZRLog.h"
#include "ui/util/ZRIntakeEngine.h"

std::optional<QString> ZROpenAllURLsInTextCommand::text() const
{
    const QVariant text = m_arguments.value(QStringLiteral("inText"));
    // A missing argument gives an invalid variant and fails this test as well.
    if (text.typeId() != QMetaType::QString)
        return std::nullopt;
    // A longer text is ignored as a whole, not cut; one of exactly the maximum length is read.
    if (text.toString().size() > maximumTextLength) {
        ZRLog(QStringLiteral("Ignoring a text of %1 characters handed over for its links; at most %2 are read")
                  .arg(text.toString().size())
                  .arg(maximumTextLength));
        return std::nullopt;
    }
    return text.toString();
}

int ZROpenAllURLsInTextCommand::openLinks(const QList<QUrl>& links)
{
    if (links.isEmpty())
        return 0;
    // Every road but the intents leaves postprocessing to the settings.
    ZRIntakeEngine::shared().processLinks(links);
    return 1;
}

int ZROpenAllURLsInTextCommand::performDefaultImplementation() const
{
    const std::optional<QString> found = text();
    return found ? openLinks(allURLs(*found)) : 0;
}
