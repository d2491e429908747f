/*
 * Checks that the catalogue of supported sites reflects the registered downloaders and the user's
 * integrations, and that an option picked there reaches the engine preferences. Both tests
 * register the built-in downloaders first, so either can run alone, then look entries up by name
 * in a list they keep.
 */
#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "TrovikCore/queue/ZRBuiltInDownloaders.h"
#include "TrovikCore/queue/ZRSupportedSites.h"
#include "TrovikCore/settings/ZREnginePreferences.h"

#include <gtest/gtest.h>

namespace {
// The pointer leads into the caller's list, so that list must be a named variable that outlives
// it. With equal names the first one wins.
const ZRSupportedSite* named(const QList<ZRSupportedSite>& sites, const QString& name)
{
    for (const ZRSupportedSite& site : sites)
        if (site.downloaderName == name)
            return &site;
    return nullptr;
}
} // namespace

TEST(SupportedSites, TheCatalogueHoldsTheKindsTheEngineReallyHasAndTheUsersIntegrations)
{
    registerBuiltInDownloaders();
    const QList<ZRSupportedSite> downloaders = ZRSupportedSites::availableDownloaders();
    for (const char* name : { "Direct Media Files", "HLS Streams", "DASH Streams", "Web Pages with Video or Audio" }) {
        const ZRSupportedSite* site = named(downloaders, QLatin1String(name));
        ASSERT_NE(site, nullptr) << name;
        EXPECT_TRUE(site->isDownloader) << name;
        EXPECT_FALSE(site->isAdultSite) << name;
    }

    CustomIntegration* integration = CustomIntegrationRegistry::shared().addIntegration();
    integration->setName(QStringLiteral("My Archive"));
    const QList<ZRSupportedSite> extractors = ZRSupportedSites::availableExtractors();
    const ZRSupportedSite* mine = named(extractors, QStringLiteral("My Archive"));
    ASSERT_NE(mine, nullptr);
    EXPECT_FALSE(mine->isDownloader);
    // The registry is shared by the whole process, so the integration is taken out again to keep
    // it from showing up in other tests.
    CustomIntegrationRegistry::shared().removeIntegration(integration);
}

TEST(SupportedSites, TheStreamPostprocessingOptionIsTheTwoSwitchesAsOneChoice)
{
    registerBuiltInDownloaders();
    const QList<ZRSupportedSite> downloaders = ZRSupportedSites::availableDownloaders();
    const ZRSupportedSite* hls = named(downloaders, QStringLiteral("HLS Streams"));
    ASSERT_NE(hls, nullptr);
    // The option is found by its kind, and the first enumerable one of the HLS entry is taken.
    const auto option = std::find_if(hls->options.cbegin(), hls->options.cend(),
        [](const ZRDownloaderOption& o) { return o.kind == ZRDownloaderOption::Kind::Enumerable; });
    ASSERT_NE(option, hls->options.cend());
    // Each key is followed by the expected "disabled" and "reencode" switches. No choice turns
    // both on, and "usual" comes last, so the loop ends with both off.
    const QList<std::tuple<QString, bool, bool>> choices {
        { QStringLiteral("never"), true, false }, { QStringLiteral("reencode"), false, true }, { QStringLiteral("usual"), false, false } };
    for (const auto& [key, disabled, reencode] : choices) {
        option->setValue(key);
        EXPECT_EQ(ZREnginePreferences::disableHLSAndDASHPostprocessing.get(), disabled) << key.toStdString();
        EXPECT_EQ(ZREnginePreferences::forceHLSAndDASHReencode.get(), reencode) << key.toStdString();
        EXPECT_EQ(option->value().toString(), key);
    }
}
