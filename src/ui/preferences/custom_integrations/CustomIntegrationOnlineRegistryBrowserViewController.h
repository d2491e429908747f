#pragma once

#include "TrovikCore/integration/CustomIntegrationsOnlineRegistry.h"

#include <QDialog>
#include <QIcon>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class RegistryRowsModel;

// The sheet over the settings window where the community registry is browsed, searched, and
// its integrations installed or uninstalled. It loads the registry once, when it opens.
class CustomIntegrationOnlineRegistryBrowserViewController : public QDialog {
    Q_OBJECT
public:
    explicit CustomIntegrationOnlineRegistryBrowserViewController(QWidget* parent = nullptr,
        CustomIntegrationsOnlineRegistry& registry = CustomIntegrationsOnlineRegistry::shared(),
        CustomIntegrationRegistry& store = CustomIntegrationRegistry::shared());
    ~CustomIntegrationOnlineRegistryBrowserViewController() override;

    // Selected as soon as the registry has loaded, then forgotten.
    void setSelectEntryAfterRefresh(const CustomIntegrationsOnlineRegistry::Entry& entry) { m_selectEntryAfterRefresh = entry; }

    // What a row shows for its installed state.
    static QString installedStatusText(bool installed);
    static QString installButtonTitle(bool installed);
    static QIcon statusIcon(bool installed);

    // Installs or uninstalls the selected row.
    void install();
    void search(const QString& text);
    void done();
    void showHelp();

    QTableView* tableView() const { return m_table; }
    QPushButton* installButton() const { return m_installButton; }

signals:
    // An integration was installed or removed here.
    void integrationsChanged();

private:
    void load();
    void loaded(const CustomIntegrationsOnlineRegistry::Loaded& result);
    void setInstalling(bool installing);
    void updateSelectionDetails();
    std::optional<int> selectedRow() const;

    CustomIntegrationsOnlineRegistry& m_registry;
    CustomIntegrationRegistry& m_store;
    RegistryRowsModel* m_rows;
    QSortFilterProxyModel* m_filter;
    std::optional<CustomIntegrationsOnlineRegistry::Entry> m_selectEntryAfterRefresh;
    QList<QWidget*> m_shownWhenLoaded;
    QLineEdit* m_searchField = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_statusIcon = nullptr;
    QPushButton* m_installButton = nullptr;
    QPushButton* m_doneButton = nullptr;
    QProgressBar* m_mainProgress = nullptr;
    QProgressBar* m_installationProgress = nullptr;
};
