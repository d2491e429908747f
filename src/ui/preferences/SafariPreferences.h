#pragma once

#include <QString>
#include <QVariantMap>

// The settings Trovik shares with its browser extensions: a property list in the data folder
// that the extensions' native-messaging host reads too. Loaded once per process; every change
// writes the whole file, which then holds only the keys changed through the settings.
class SafariPreferences {
public:
    enum class Keys {
        CloseTabAfterSendingLink,
        ZRSafariHidePostprocessingContextualMenuOptions,
        ZRSafariSendLinksWithoutActivation,
        ZRSafariPassCookiesToTrovik,
    };

    static QString rawValue(Keys key);
    // $XDG_DATA_HOME/trovik/SafariExtensionPreferences.plist
    static QString defaultsURL();

    // The stored Boolean, or the key's default when absent or of another type.
    static bool readValue(Keys key);
    // Stores the value and writes the file at once.
    static void setValue(Keys key, bool value);
    static void synchronize();

    // Forgets what was loaded, so the next use reads the file again (a test's fresh data folder).
    static void reload();

private:
    static QVariantMap& defaults();
};
