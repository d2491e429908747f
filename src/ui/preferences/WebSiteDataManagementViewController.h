#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSortFilterProxyModel;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class ZRWebsiteData;

// The manager of the built-in browser's website data: the sites its profile keeps cookies for,
// a search that ignores case and accents, and removal of the selected sites' cookies (at once)
// or of all data (after a confirmation), which also cleans the engine's own cookies.
class WebSiteDataManagementViewController : public QDialog {
    Q_OBJECT
public:
    enum class RemovalType { all, selected };

    explicit WebSiteDataManagementViewController(QWidget* parent = nullptr);

    void search(const QString& text);
    void removeAll(RemovalType type);
    void removeAllCookies(RemovalType type);

    // The sites the table shows now, in order.
    QStringList shownSites() const;
    void selectSites(const QStringList& sites);
    QMenu* removalOptionsMenu() const { return _removalOptionsMenu; }
    bool isLoading() const;
    QLabel* relaunchLabel() const { return _relaunchTrovikLabel; }

    // Lower case without accents, so that "Café" matches "cafe".
    static QString folded(const QString& text);
    // Whether any page of the browser is open: its stored data cannot be removed under it.
    static bool browserPagesAlive();

private:
    void reload();
    void showList();
    void remove(RemovalType type, bool storageToo);
    QStringList selectedSites() const;
    void updateRemovalMenu();

    ZRWebsiteData* m_data = nullptr;
    QStandardItemModel* m_model = nullptr;
    QSortFilterProxyModel* _arrayController = nullptr;
    QTableView* m_table = nullptr;
    QStackedWidget* _mainContentView = nullptr;
    QLineEdit* _searchField = nullptr;
    QMenu* _removalOptionsMenu = nullptr;
    QLabel* _relaunchTrovikLabel = nullptr;
    QLabel* m_storageNote = nullptr;
};
