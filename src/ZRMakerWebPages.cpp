/*
 * Opens a page named by a setting, but only if the stored text strictly parses as an http or https
 * address; otherwise it logs the setting's key and returns false.
 */
#include "ZRMakerWebPages.h"

#include "Platform/Workspace.h"
#include "ZRCore/ZRLog.h"

bool ZRMakerWebPages::open(const ZRPreference<QString>& page)
{
    const QUrl url(page.get(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        ZRLog(QStringLiteral("Not opening the web page of ") + page.key() + QStringLiteral(": not a web address"));
        return false;
    }
    return Platform::Workspace::shared().open(url);
}
