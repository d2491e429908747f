#pragma once

#include "TrovikCore/settings/ZREngineValues.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QAction;
class QMenu;

// The settings menu: its items choose the postprocessing and the quality selection settings
// and show the current ones with a check. Postprocessing items carry the tags 101 to 105
// (setting plus 101); quality items carry the setting's raw value.
class ZRSettingsMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int firstPostprocessingTag = 101;
    static constexpr int lastPostprocessingTag = 105;
    static inline const QString postprocessingChangedIdentifier = QStringLiteral("postprocesssing.changed");
    static inline const QString qualitySelectionChangedIdentifier = QStringLiteral("quality.selection.changed");
    static inline const QString qualitySelectionPreferenceDidChangeNotification = QStringLiteral("ZRQualitySelectionPreferenceDidChange");

    explicit ZRSettingsMenu(QObject* parent = nullptr);
    ~ZRSettingsMenu() override;

    QMenu* menu() const { return m_menu.get(); }
    QAction* sendToVantilePostprocessingMenuItem() const { return m_sendToVantileItem; }
    // The item with this tag, or null.
    QAction* item(int tag) const;

    static std::optional<int> tag(const QAction* item);
    static void setTag(QAction* item, int tag);

    // Syncs once, enables the conversion item as the program is present and follows the
    // notifications that change either setting.
    void registerForUpdates();
    // Checks the items of the current settings.
    void updateMenu();
    // The menu, then the touch bar's postprocessing control.
    void updateMenuAndTouchBar();

    // False when refused: the hand-off to the conversion program needs a preset. A refusal
    // warns and leaves the setting, the menu and the touch bar as they were.
    bool setPostprocessingOption(ZRPostprocessingPreference value);
    // Menu actions; each confirms what changed with the item's title.
    void setPostprocessingOption(QAction* sender);
    void setQualitySelectionPreference(QAction* sender);

private:
    QAction* addItem(const QString& title, int tag, void (ZRSettingsMenu::*action)(QAction*));

    std::unique_ptr<QMenu> m_menu;
    QPointer<QAction> m_sendToVantileItem;
};
