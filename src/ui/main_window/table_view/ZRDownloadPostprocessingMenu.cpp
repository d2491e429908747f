/*
 * Fills the postprocessing menus of a download row and applies what the user picks. Both entry
 * points, reload() for the hover pop-up and addPostprocessingMenu() for the context menu, build on
 * addOptionItems() and addPresetItem(). A chosen item goes through changeOption() or
 * changePreset(), which check the download's state again, and then runs the caller's callback.
 * Menus hold the download weakly, so an open menu may outlive it.
 */
#include "ZRDownloadPostprocessingMenu.h"

#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRMenuAdditions.h"

#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <algorithm>

namespace ZRDownloadPostprocessingMenu {

namespace {
using State = ZRDownloader::State;

QString audioTitle()
{
    switch (ZREnginePreferences::audioFormatPreference.get()) {
    case AudioFormatPreference::M4A: return QStringLiteral("M4A");
    case AudioFormatPreference::MP3: return QStringLiteral("MP3");
    // Without a fixed target format there is no format name to show, so the general word stands
    // in.
    default: return Localized("Audio");
    }
}

QString preferenceTitle(ZRPostprocessingPreference preference)
{
    switch (preference) {
    case ZRPostprocessingPreference::None: return Localized("No Postprocessing");
    case ZRPostprocessingPreference::MP4: return QStringLiteral("MP4");
    case ZRPostprocessingPreference::AudioOnly: return audioTitle();
    case ZRPostprocessingPreference::Vantile: return Localized("Send to Vantile");
    case ZRPostprocessingPreference::CustomScript: return Localized("Custom");
    }
    return QString();
}

// Checked at the moment of the change, not when the menu is built, because a download can finish
// or fail while its menu is open.
bool isChangeable(const ZRDownloader& downloader) { return downloader.state() != State::Finished && !downloader.error(); }
} // namespace

QString summaryTitle(const ZRDownloader& downloader) { return preferenceTitle(downloader.effectivePostprocessing()); }

bool offersVantile() { return ZRVantileIntegration::shared().isAvailable() && !ZRVantileIntegration::shared().presets().isEmpty(); }

// Uses the resolved value, so the item also appears when the download merely follows settings that
// choose this program.
bool showsPresetItem(const ZRDownloader& downloader) { return downloader.effectivePostprocessing() == ZRPostprocessingPreference::Vantile; }

QString presetItemTitle(const ZRDownloader& downloader)
{
    const std::optional<QString> preset = downloader.vantilePreset();
    return Localized("Preset") + QStringLiteral(" [") + (preset ? ZRVantileIntegration::presetName(*preset) : Localized("None"))
        + QLatin1Char(']');
}

void changeOption(ZRDownloader& downloader, Option option)
{
    if (!isChangeable(downloader))
        return;
    downloader.setPostprocessingOption(option);
    // Once a download has left the waiting state its quality stays as it was; only the option
    // changes.
    if (option != Option::AudioOnly || downloader.state() != State::WaitingToStart)
        return;
    QList<ZRVideoQuality> audio;
    for (const ZRVideoQuality& quality : downloader.qualities())
        if (quality.isAudioOnly())
            audio.append(quality);
    // Ascending order puts the highest-ranked quality last, and the stable sort lets the later of
    // two equal ones win. Without an audio-only quality the selection stays untouched.
    std::stable_sort(audio.begin(), audio.end());
    if (!audio.isEmpty())
        downloader.setSelectedQuality(audio.constLast());
}

void changePreset(ZRDownloader& downloader, const QString& presetPath)
{
    if (isChangeable(downloader))
        downloader.setVantilePreset(presetPath);
}

void addOptionItems(QMenu* menu, ZRDownloader& downloader, Changed changed)
{
    const QPointer<ZRDownloader> bound = &downloader;
    // The group makes the checks exclusive and is owned by the menu.
    auto* group = new QActionGroup(menu);
    for (const Option option : ZRDownloader::allPostProcessingOptions()) {
        QAction* item = menu->addAction(ZRDownloader::localizedName(option));
        item->setData(int(option));
        item->setCheckable(true);
        item->setChecked(option == downloader.postprocessingOption());
        group->addAction(item);
        // The item stays visible, and checked if it is the current option, but it is disabled and
        // gets no handler.
        if (option == Option::Vantile && !offersVantile()) {
            item->setEnabled(false);
            continue;
        }
        // With the menu as context, the connection ends when the menu is destroyed. The callback
        // runs even if changeOption() refused the change, so the caller can refresh its display.
        QObject::connect(item, &QAction::triggered, menu, [bound, option, changed] {
            if (!bound)
                return;
            changeOption(*bound, option);
            if (changed)
                changed();
        });
    }
}

QMenu* makePresetMenu(QWidget* parent, const std::optional<QString>& selectedPreset,
    std::function<void(const QString& presetPath)> chosen, const std::optional<QFont>& font)
{
    auto* menu = new QMenu(parent);
    if (font)
        menu->setFont(*font);
    for (const QString& preset : ZRVantileIntegration::shared().presets()) {
        QAction* item = menu->addAction(ZRVantileIntegration::presetName(preset));
        item->setData(preset);
        item->setCheckable(true);
        // Without a selected preset the comparison is false for each file, so nothing is checked.
        item->setChecked(selectedPreset == preset);
        // The callback is called without a test, so callers must pass a non-empty one.
        QObject::connect(item, &QAction::triggered, menu, [chosen, preset] { chosen(preset); });
    }
    return menu;
}

void addPresetItem(QMenu* menu, ZRDownloader& downloader, Changed changed)
{
    if (!showsPresetItem(downloader))
        return;
    QAction* item = menu->addAction(presetItemTitle(downloader));
    const QPointer<ZRDownloader> bound = &downloader;
    // setMenu() does not take ownership; the submenu is freed through its parent, the outer menu.
    item->setMenu(makePresetMenu(menu, downloader.vantilePreset(), [bound, changed](const QString& preset) {
        if (!bound)
            return;
        changePreset(*bound, preset);
        if (changed)
            changed();
    }, std::nullopt));
}

bool addPostprocessingMenu(QMenu* menu, ZRDownloader& downloader, std::optional<qreal> fontSize, Changed changed)
{
    const State state = downloader.state();
    // The state is tested before anything is added, so a false result leaves the menu unchanged.
    if (state != State::WaitingToStart && state != State::Paused && state != State::Downloading)
        return false;
    // The submenu names the download's own option, 0 included, not what it resolves to.
    QAction* item = ZRMenuAdditions::addItem(menu, Localized("Postprocessing") + QStringLiteral(" [")
        + ZRDownloader::localizedName(downloader.postprocessingOption()) + QLatin1Char(']'), nullptr, QStringLiteral("gearshape.2"));
    auto* submenu = new QMenu(menu);
    if (fontSize) {
        QFont font = submenu->font();
        font.setPointSizeF(*fontSize);
        submenu->setFont(font);
    }
    addOptionItems(submenu, downloader, changed);
    item->setMenu(submenu);
    // Added to the outer menu, so the preset item stands beside the postprocessing submenu, not
    // inside it.
    addPresetItem(menu, downloader, changed);
    return true;
}

void reload(QToolButton& popUp, ZRDownloader& downloader, Changed changed)
{
    if (QMenu* old = popUp.menu()) {
        popUp.setMenu(nullptr);
        // Deletion is deferred because reload() may be running from the callback of an item in
        // this very menu; deleting it at once would destroy the sender during its own signal.
        old->deleteLater();
    }
    popUp.setText(summaryTitle(downloader));
    popUp.setToolTip(popUp.text());   // the title may be elided
    auto* menu = new QMenu(&popUp);
    // Takes over the button's font so that the items match the title, compact look included.
    menu->setFont(popUp.font());
    addOptionItems(menu, downloader, changed);
    if (showsPresetItem(downloader)) {
        menu->addSeparator();
        addPresetItem(menu, downloader, changed);
    }
    popUp.setMenu(menu);
}

} // namespace ZRDownloadPostprocessingMenu
