#pragma once

#include "ZRCore/ZRPreference.h"

#include <QString>
#include <QUrl>

// The maker's web pages that menus and alerts open, each a setting with one default, so that
// a test run can point them at the loopback address.
class ZRMakerWebPages {
public:
    static inline const ZRPreference<QString> eula { "ZRWebPageEULA", QStringLiteral("https://www.maroveld.com/trovik/eula") };
    static inline const ZRPreference<QString> socialPage { "ZRWebPageSocial", QStringLiteral("https://www.facebook.com/maroveld") };
    static inline const ZRPreference<QString> releaseNotes { "ZRWebPageReleaseNotes", QStringLiteral("https://www.maroveld.com/trovik/release-notes") };
    static inline const ZRPreference<QString> firefoxExtension { "ZRWebPageFirefoxExtension", QStringLiteral("https://addons.mozilla.org/firefox/addon/trovik/") };
    static inline const ZRPreference<QString> chromeManualInstallation { "ZRWebPageChromeManualInstallation", QStringLiteral("https://www.maroveld.com/trovik/help/chrome-extension") };
    // The Chromium-family extension's archive; the guided installation fetches it over HTTPS only.
    static inline const ZRPreference<QString> chromeExtensionArchive { "ZRChromeExtensionArchiveURL", QStringLiteral("https://www.maroveld.com/trovik/extensions/trovik-chrome.zip") };
    static inline const ZRPreference<QString> whatsNewArticle { "ZRWebPageWhatsNew", QStringLiteral("https://www.maroveld.com/trovik/whats-new") };
    static inline const ZRPreference<QString> vantileProductPage { "ZRWebPageVantileProduct", QStringLiteral("https://www.maroveld.com/vantile") };
    static inline const ZRPreference<QString> vantilePurchasePage { "ZRWebPageVantilePurchase", QStringLiteral("https://www.maroveld.com/vantile/buy") };
    static inline const ZRPreference<QString> vantileTrialPage { "ZRWebPageVantileTrial", QStringLiteral("https://www.maroveld.com/vantile/download") };
    static inline const ZRPreference<QString> solidarityArticle { "ZRWebPageSolidarityArticle", QStringLiteral("https://www.maroveld.com/trovik/solidarity-with-ukraine") };
    static inline const ZRPreference<QString> supportedSitesArticle { "ZRWebPageSupportedSitesArticle", QStringLiteral("https://www.maroveld.com/trovik/help/supported-sites") };
    static inline const ZRPreference<QString> drmArticle { "ZRWebPageDRMArticle", QStringLiteral("https://www.maroveld.com/trovik/help/drm") };

    // Opens the page in the default browser; an address that is not http or https is refused.
    static bool open(const ZRPreference<QString>& page);
};
