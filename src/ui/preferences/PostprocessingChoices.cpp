/*
 * Supplies the titles, icon and preset list that a postprocessing form shows, and writes the
 * user's picks to the preference store. Nothing is cached here: presets() asks the integration on
 * each call, so two calls may give different lists. The choose methods write through store(); the
 * two that depend on a conversion preset look at presets() first and return false before anything
 * is written, which leaves the caller to show noPresetsAlert() and put its control back.
 */
#include "PostprocessingChoices.h"

#include "PlomtideUI/PTMediaAppsAppleScriptSupport.h"
#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

namespace {
using E = ZREnginePreferences;

// The lambdas passed in capture their caller's parameters by reference, so the change has to have
// run by the time perform returns and must not be kept for later.
void store(const std::function<void()>& change) { ZRPreferences::shared().perform(change); }
} // namespace

QIcon PostprocessingChoices::paneIcon()
{
    return QIcon::fromTheme(QStringLiteral("applications-multimedia"), QApplication::style()->standardIcon(QStyle::SP_MediaPlay));
}

QStringList PostprocessingChoices::optionTitles()
{
    return { Localized("None"), Localized("Convert to MP4"), Localized("Extract Audio Only"), Localized("Hand Off to Vantile"),
        Localized("Run Custom Script") };
}

QStringList PostprocessingChoices::audioFormatTitles() { return { Localized("M4A (AAC)"), Localized("MP3"), Localized("Original Format") }; }

QStringList PostprocessingChoices::mediaKindTitles()
{
    QStringList titles;
    for (const PTMediaAppsAppleScriptSupport::VideoKind kind : PTMediaAppsAppleScriptSupport::allCases())
        titles << PTMediaAppsAppleScriptSupport::label(kind);
    return titles;
}

QList<PostprocessingChoices::Preset> PostprocessingChoices::presets()
{
    QList<Preset> presets;
    // The title drops only the last suffix: "/a/Small.v2.xyz" is titled "Small.v2", while the path
    // is kept whole for storing.
    for (const QString& path : ZRVantileIntegration::shared().presets())
        presets.append({ QFileInfo(path).completeBaseName(), path });
    return presets;
}

int PostprocessingChoices::indexOfPreset(const QList<Preset>& presets, const std::optional<QString>& selected)
{
    if (!selected)
        return -1;
    // Folders are ignored, so a stored "/old/Small.xyz" still finds "/new/Small.xyz"; of two
    // presets with the same file name the first wins.
    const QString name = QFileInfo(*selected).fileName();
    for (int index = 0; index < presets.size(); ++index) {
        if (QFileInfo(presets.at(index).path).fileName() == name)
            return index;
    }
    return -1;
}

bool PostprocessingChoices::chooseOption(ZRPostprocessingPreference option)
{
    if (option == ZRPostprocessingPreference::Vantile && presets().isEmpty())
        return false;
    store([&] { E::postprocessingPreference.set(option); });
    return true;
}

void PostprocessingChoices::chooseAudioFormat(AudioFormatPreference format)
{
    store([&] { E::audioFormatPreference.set(format); });
}

void PostprocessingChoices::choosePreset(const std::optional<QString>& presetPath)
{
    // A missing path and an empty one both clear the stored preset, so an empty string is never
    // stored from here.
    store([&] { E::vantilePreset.set(presetPath && !presetPath->isEmpty() ? presetPath : std::nullopt); });
}

void PostprocessingChoices::chooseAddsToMediaLibrary(bool adds)
{
    store([&] { E::addsFileToiTunesWhenDone.set(adds); });
}

void PostprocessingChoices::chooseMediaKind(int kind)
{
    store([&] { E::iTunesMediaKind.set(kind); });
}

void PostprocessingChoices::chooseAV1InMP4(bool allowed)
{
    store([&] { E::allowAV1InMP4.set(allowed); });
}

bool PostprocessingChoices::chooseStitchMultiPartDownloads(bool stitch)
{
    // Switching the stitching off needs no preset, so it goes through even when the list is empty.
    if (stitch && presets().isEmpty())
        return false;
    store([&] { E::stitchMultiPartDownloadsWithVantile.set(stitch); });
    return true;
}

ZRAlert PostprocessingChoices::noPresetsAlert()
{
    ZRAlert alert;
    alert.messageText = Localized("There are no available presets.");
    alert.informativeText = Localized("If you have Vantile installed, open it for the presets to get updated and relaunch Trovik.");
    alert.addOKButton();
    return alert;
}
