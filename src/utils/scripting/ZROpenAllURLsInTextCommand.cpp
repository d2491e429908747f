#include "utils/scripting/ZROpenAllURLsInTextCommand.h"

#include "TrovikCore/queue/ZRStringURLs.h"
#include "ui/util/ZRIntakeEngine.h"

int ZROpenAllURLsInTextCommand::performDefaultImplementation() const
{
    const QVariant text = m_arguments.value(QStringLiteral("inText"));
    if (text.typeId() != QMetaType::QString)
        return 0;
    const QList<QUrl> links = allURLs(text.toString());
    if (links.isEmpty())
        return 0;
    // Every road but the intents leaves postprocessing to the settings.
    ZRIntakeEngine::shared().processLinks(links);
    return 1;
}
