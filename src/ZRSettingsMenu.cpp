/*
 * Builds a checkable menu from two tables and keeps its checks in step with the stored
 * preferences. Each item carries an integer tag that says both which setting it belongs to and
 * which value it stands for. A click stores the value, refreshes the checks from the preferences
 * and shows a confirmation; changes made elsewhere arrive as notifications once registerForUpdates
 * has run. The checks are derived from the preferences each time, never the other way round.
 */
#include "ZRSettingsMenu.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"
#include "ZRTouchBarController.h"

#include <QMenu>
#include <QUuid>

namespace {
// The title is the untranslated source text; it is marked for translation in the tables and
// translated when the menu is built.
struct Choice {
    const char* title;
    int tag;
};

constexpr Choice postprocessingChoices[] = {
    { QT_TRANSLATE_NOOP("Trovik", "No Postprocessing"), 101 },
    { QT_TRANSLATE_NOOP("Trovik", "Convert to MP4"), 102 },
    { QT_TRANSLATE_NOOP("Trovik", "Audio Only"), 103 },
    { QT_TRANSLATE_NOOP("Trovik", "Send to Vantile"), 104 },
    { QT_TRANSLATE_NOOP("Trovik", "Run Custom Script"), 105 },
};

// The tags are cast straight to the quality preference. None may fall within 101 to 105, or
// updateMenu would take the item for a postprocessing one.
constexpr Choice qualityChoices[] = {
    { QT_TRANSLATE_NOOP("Trovik", "Best Quality"), 0 },
    { QT_TRANSLATE_NOOP("Trovik", "4K"), 4000 },
    { QT_TRANSLATE_NOOP("Trovik", "1080p"), 1080 },
    { QT_TRANSLATE_NOOP("Trovik", "720p"), 720 },
    { QT_TRANSLATE_NOOP("Trovik", "480p"), 480 },
    { QT_TRANSLATE_NOOP("Trovik", "360p"), 360 },
    { QT_TRANSLATE_NOOP("Trovik", "240p"), 240 },
    { QT_TRANSLATE_NOOP("Trovik", "144p"), 144 },
    { QT_TRANSLATE_NOOP("Trovik", "Ask Each Time"), -1 },
    { QT_TRANSLATE_NOOP("Trovik", "Custom Size Limit"), -2 },
};

bool isPostprocessingTag(int tag)
{
    return tag >= ZRSettingsMenu::firstPostprocessingTag && tag <= ZRSettingsMenu::lastPostprocessingTag;
}
} // namespace

ZRSettingsMenu::ZRSettingsMenu(QObject* parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>(Localized("Settings")))
{
    // The parameter type of addItem picks the overload of setPostprocessingOption that takes a
    // QAction.
    for (const Choice& choice : postprocessingChoices)
        addItem(Localized(choice.title), choice.tag, &ZRSettingsMenu::setPostprocessingOption);
    m_menu->addSeparator();
    for (const Choice& choice : qualityChoices)
        addItem(Localized(choice.title), choice.tag, &ZRSettingsMenu::setQualitySelectionPreference);
    // Looked up by tag, so this must come after the items were added.
    m_sendToVantileItem = item(firstPostprocessingTag + int(ZRPostprocessingPreference::Vantile));
    // Availability is asked again whenever the menu is about to open, as it can change while the
    // application runs.
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        m_sendToVantileItem->setEnabled(ZRVantileIntegration::shared().isAvailable());
        updateMenu();
    });
}

// Defined here because the header only forward-declares QMenu, and destroying the unique_ptr needs
// the complete type.
ZRSettingsMenu::~ZRSettingsMenu() = default;

QAction* ZRSettingsMenu::addItem(const QString& title, int tag, void (ZRSettingsMenu::*action)(QAction*))
{
    auto* item = m_menu->addAction(title);
    item->setCheckable(true);
    setTag(item, tag);
    connect(item, &QAction::triggered, this, [this, item, action] { (this->*action)(item); });
    return item;
}

// An empty result means a null item or one without a tag, such as the separator. Tag 0 is a real
// value, "Best Quality", so callers must test for presence and not for zero.
std::optional<int> ZRSettingsMenu::tag(const QAction* item)
{
    const QVariant value = item ? item->data() : QVariant();
    return value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
}

void ZRSettingsMenu::setTag(QAction* item, int tag) { item->setData(tag); }

QAction* ZRSettingsMenu::item(int wanted) const
{
    // An item without a tag compares unequal to every number, so the separator is never returned,
    // not even for 0.
    for (QAction* item : m_menu->actions())
        if (tag(item) == wanted)
            return item;
    return nullptr;
}

void ZRSettingsMenu::registerForUpdates()
{
    updateMenuAndTouchBar();
    m_sendToVantileItem->setEnabled(ZRVantileIntegration::shared().isAvailable());
    ZRNotificationCenter& center = ZRNotificationCenter::defaultCenter();
    for (const QString& name : { ZREnginePreferences::postprocessingOptionsDidChangeNotification, qualitySelectionPreferenceDidChangeNotification })
        center.addObserver(this, name, [this](const ZRNotification&) { updateMenuAndTouchBar(); });
}

// A stored postprocessing value of 1 checks the item tagged 102, since 102 - 101 = 1, and unchecks
// the other four. A quality of 1080 checks the item tagged 1080. Setting a check here does not
// emit triggered, so the menu actions do not run again.
void ZRSettingsMenu::updateMenu()
{
    const int postprocessing = int(ZREnginePreferences::postprocessingPreference.get());
    const int quality = int(ZREnginePreferences::qualitySelectionPreference.get());
    for (QAction* item : m_menu->actions()) {
        const std::optional<int> itemTag = tag(item);
        if (!itemTag)
            continue;
        // Postprocessing items are synced even while disabled, so the current choice stays visible
        // when its program is absent. A disabled quality item keeps the check it had.
        if (isPostprocessingTag(*itemTag))
            item->setChecked(*itemTag - firstPostprocessingTag == postprocessing);
        else if (item->isEnabled())
            item->setChecked(*itemTag == quality);
    }
}

void ZRSettingsMenu::updateMenuAndTouchBar()
{
    updateMenu();
    ZRTouchBarController::shared().updatePostprocessingControl();
}

bool ZRSettingsMenu::setPostprocessingOption(ZRPostprocessingPreference value)
{
    // A missing preset and an empty one are refused alike, before anything is stored.
    if (value == ZRPostprocessingPreference::Vantile && ZREnginePreferences::vantilePreset.get().value_or(QString()).isEmpty()) {
        ZRSystemNotificationCenter::shared().show(ZRSystemNotification::withSystemImage(QStringLiteral("exclamationmark.triangle"),
            Localized("No Vantile preset set."), std::nullopt, QUuid::createUuid().toString(QUuid::WithoutBraces)));
        // The pressed control already shows the refused choice; put it back.
        updateMenuAndTouchBar();
        return false;
    }
    ZREnginePreferences::postprocessingPreference.set(value);
    updateMenuAndTouchBar();
    return true;
}

void ZRSettingsMenu::setPostprocessingOption(QAction* sender)
{
    const std::optional<int> senderTag = tag(sender);
    // This also stops a null sender, which has no tag, before its text is read below.
    if (!senderTag || !isPostprocessingTag(*senderTag))
        return;
    if (setPostprocessingOption(ZRPostprocessingPreference(*senderTag - firstPostprocessingTag)))
        ZRSystemNotificationCenter::shared().show(
            ZRSystemNotification::confirmationMessage(sender->text(), std::nullopt, postprocessingChangedIdentifier));
}

void ZRSettingsMenu::setQualitySelectionPreference(QAction* sender)
{
    const std::optional<int> senderTag = tag(sender);
    if (!senderTag)
        return;
    ZRPreferences::shared().perform([&] { ZREnginePreferences::qualitySelectionPreference.set(ZRQualitySelectionPreference(*senderTag)); });
    // Qt has already toggled the clicked item, so picking the current quality again would leave it
    // unchecked without this. It also covers a menu that was never registered for the notification
    // posted below.
    updateMenu();
    ZRSystemNotificationCenter::shared().show(
        ZRSystemNotification::confirmationMessage(sender->text(), std::nullopt, qualitySelectionChangedIdentifier));
    ZRNotificationCenter::defaultCenter().post(qualitySelectionPreferenceDidChangeNotification);
}
