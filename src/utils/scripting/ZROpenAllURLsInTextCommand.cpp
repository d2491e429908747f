#include "utils/scripting/ZROpenAllURLsInTextCommand.h"

#include "TrovikCore/queue/ZRStringURLs.h"
#include "utils/scripting/ZRScriptingEngine.h"

int ZROpenAllURLsInTextCommand::performDefaultImplementation() const
{
    const QVariant text = m_arguments.value(QStringLiteral("inText"));
    if (text.typeId() != QMetaType::QString)
        return 0;
    const QList<QUrl> links = allURLs(text.toString());
    if (links.isEmpty())
        return 0;
    // Every road but the intents leaves postprocessing to the settings.
    ZRScriptingEngine::shared().processLinks(links, std::nullopt, ZRDownloader::PostProcessingOption::AsSetInSettings);
    return 1;
}
