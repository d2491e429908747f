#include "ui/warnings/SiteWarningView.h"

#include "ZRApplicationPreferences.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <algorithm>

namespace {
QList<QList<QUrl>>& requests()
{
    static QList<QList<QUrl>> list;
    return list;
}
} // namespace

bool SiteWarningView::Configuration::matches(const QUrl& link) const
{
    const QString host = link.host().toLower();
    return std::any_of(hosts.cbegin(), hosts.cend(), [&host](const QString& domain) {
        return !domain.isEmpty() && (host == domain || host.endsWith(QLatin1Char('.') + domain));
    });
}

// No site needs a warning in this build.
QList<SiteWarningView::Configuration> SiteWarningView::builtInConfigurations() { return {}; }

void SiteWarningView::showIfNecessary(const QList<QUrl>& links) { showIfNecessary(links, builtInConfigurations()); }

void SiteWarningView::showIfNecessary(const QList<QUrl>& links, const QList<Configuration>& configurations)
{
    requests().append(links);
    for (const Configuration& configuration : configurations) {
        const bool matches = std::any_of(links.cbegin(), links.cend(), [&configuration](const QUrl& link) { return configuration.matches(link); });
        if (!matches || ZRApplicationPreferences::didShowWarning(configuration.name, configuration.version))
            continue;
        ZRAlert alert;
        alert.messageText = configuration.messageText;
        alert.informativeText = configuration.informativeText;
        alert.style = ZRAlert::Style::Informational;
        ZRAlertPresenter::shared().runModal(alert);
        ZRPreferences::shared().perform([&configuration] {
            ZRApplicationPreferences::setDidShowWarning(configuration.name, configuration.version);
        });
    }
}

QList<QList<QUrl>> SiteWarningView::requestedLinks() { return requests(); }

void SiteWarningView::clearRequestedLinks() { requests().clear(); }
