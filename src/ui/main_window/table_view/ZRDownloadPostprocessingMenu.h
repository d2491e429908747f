#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"

#include <functional>
#include <optional>

class QFont;
class QMenu;
class QToolButton;
class QWidget;

// What happens to a download's file afterwards, as the row's hover pop-up and its context menu
// offer it: the option items, the conversion program's preset item and the summary title.
namespace ZRDownloadPostprocessingMenu {

using Option = ZRDownloader::PostProcessingOption;
using Changed = std::function<void()>;

// What will really happen, option 0 resolved through the settings ("MP4", "M4A", "Custom").
QString summaryTitle(const ZRDownloader& downloader);
// The conversion program can be chosen: it is installed and offers a preset.
bool offersVantile();
// The preset item is due when the file goes to the conversion program.
bool showsPresetItem(const ZRDownloader& downloader);
QString presetItemTitle(const ZRDownloader& downloader);

// Sets the option; audio only on a waiting download also takes its best audio quality.
// Ignored once the download has finished or failed.
void changeOption(ZRDownloader& downloader, Option option);
void changePreset(ZRDownloader& downloader, const QString& presetPath);

// One item per option, the current one checked.
void addOptionItems(QMenu* menu, ZRDownloader& downloader, Changed changed);
// The conversion program's presets; choosing one runs `chosen` with its file.
QMenu* makePresetMenu(QWidget* parent, const std::optional<QString>& selectedPreset,
    std::function<void(const QString& presetPath)> chosen, const std::optional<QFont>& font);
void addPresetItem(QMenu* menu, ZRDownloader& downloader, Changed changed);

// The context menu's "Postprocessing [...]" submenu (states 1, 3 and 4); false when nothing was added.
bool addPostprocessingMenu(QMenu* menu, ZRDownloader& downloader, std::optional<qreal> fontSize, Changed changed);
// Rebuilds the hover pop-up: the summary as its title, the options and the preset item as its menu.
void reload(QToolButton& popUp, ZRDownloader& downloader, Changed changed);

} // namespace ZRDownloadPostprocessingMenu
