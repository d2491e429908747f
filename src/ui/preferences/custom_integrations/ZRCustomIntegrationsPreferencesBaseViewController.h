#pragma once

#include "TrovikCore/integration/CustomIntegrationsOnlineRegistry.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

#include <QColor>
#include <QUrl>
#include <functional>
#include <optional>

class CustomIntegration;
class CustomIntegrationOnlineRegistryBrowserViewController;
class CustomIntegrationRegistry;

// The custom-integrations settings pane; both of its forms share this identity, the save of
// the registry, the import of a file opened with the application and the export of one
// integration to a ".tkci" file.
class ZRCustomIntegrationsPreferencesBaseViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    class ConsoleViewController;

    // The shared registry unless a test gives its own.
    explicit ZRCustomIntegrationsPreferencesBaseViewController(CustomIntegrationRegistry* registry = nullptr, QWidget* parent = nullptr);

    QString paneName() const override;
    QIcon paneIcon() const override;
    QString paneIdentifier() const override { return identifier; }
    void savePreferences() override;
    bool supportsDynamicSize() const override { return true; }

    static inline const QString identifier = QStringLiteral("com.maroveld.preferences.custom.integration");

    // After an import through importIntegration(); nothing in the base.
    virtual void didImportIntegration(CustomIntegration* integration);
    // A ".tkci" file opened with the application or picked in the classic pane. A file that is
    // refused is answered with a modal alert and changes nothing.
    virtual void importIntegration(const QUrl& fileURL);
    // Shows the registry's integrations again; nothing in the base.
    virtual void reload() {}

    enum class Panel { Open, Save };
    // The path the user picked, or nothing. Tests put their own in place of the dialogs.
    using FilePanel = std::function<std::optional<QString>(QWidget* window, Panel panel, const QString& proposedName)>;
    static void setFilePanel(FilePanel panel);

    CustomIntegrationRegistry& registry() const { return *m_registry; }

    // The open panel for ".tkci" files, then the import; the imported integration or null
    // (cancelled, or refused with the alert shown).
    CustomIntegration* importFromFilePanel();
    // Imports one file, answering a refused one with the alert; the integration or null.
    CustomIntegration* importFile(const QString& path);
    // The save panel proposing the integration's name, then the file; a failed write is
    // answered with an alert and leaves any file already there whole.
    void exportIntegration(CustomIntegration* integration);
    // The file name the save panel proposes: the name as one file name with the extension.
    static QString proposedFileName(const QString& integrationName);

    // The community market as a sheet of this pane; its installs and removals rebuild the list.
    CustomIntegrationOnlineRegistryBrowserViewController* showRegistryBrowser();
    // The market with the row of a failed link's integration selected once it has loaded.
    void showCustomIntegrationImportSelecting(const CustomIntegrationsOnlineRegistry::Entry& entry);
    // The submission sheet is not built yet; it says so.
    void showSubmission(CustomIntegration* integration);
    static void showHelp();
    // How both forms show whether a pattern compiles: the system green darkened by 0.3, or red.
    static QColor validityColor(bool valid);

protected:
    // The window alerts of this pane sit on.
    QWidget* alertWindow();

private:
    CustomIntegrationRegistry* m_registry;
};
