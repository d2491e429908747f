#pragma once

#include "TrovikCore/queue/ZRSupportedSites.h"
#include "ZRCoreUI/ZRPreferencePaneViewController.h"

#include <QList>
#include <QPixmap>
#include <QVariant>
#include <memory>
#include <optional>

class PTOptionsBaseViewController;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;

// One row of the supported-sites list.
class ZRDownloaderClassWrapper {
public:
    explicit ZRDownloaderClassWrapper(ZRSupportedSite site)
        : downloaderClass(std::move(site))
    {
    }
    const ZRSupportedSite downloaderClass;

    QString downloaderName() const { return downloaderClass.downloaderName; }
    QString urlHost() const { return downloaderClass.urlHost; }
    bool isAdultSite() const { return downloaderClass.isAdultSite; }
    // Sites the list never shows, whatever is searched; worked out once.
    bool isHidden() const;

private:
    mutable std::optional<bool> _isHidden;
};

// The mark of an adult site in the list: a true value becomes the mark, anything else none.
class ZRAdultSiteTransformer {
public:
    static QPixmap transformedValue(const QVariant& value);
};

// The Supported Sites settings pane: the engine's sites and kinds of link, searched by name and
// host, adult sites only when asked for (and never under the parental lock), and the per-site
// options of the selected one. The first time it appears it explains once what the list means.
class ZRSupportedSitesViewController : public ZRPreferencePaneViewController {
    Q_OBJECT
public:
    using Catalogue = std::function<QList<ZRSupportedSite>()>;
    // The engine's downloaders, then its extractors, unless a test hands in others.
    explicit ZRSupportedSitesViewController(Catalogue downloaders = {}, Catalogue extractors = {}, QWidget* parent = nullptr);
    ~ZRSupportedSitesViewController() override;

    QString paneName() const override;
    QIcon paneIcon() const override;
    bool supportsDynamicSize() const override { return true; }

    // The rows listed now, in order.
    QList<const ZRDownloaderClassWrapper*> arrangedObjects() const { return m_arranged; }
    QString filterPredicate() const { return m_filterPredicate; }
    std::optional<int> selectedRow() const;
    void selectRow(int row);
    PTOptionsBaseViewController* currentSettingsController() const { return _currentSettingsController; }

    void search();
    void toggleAdultSites();
    void showHelp();
    void followLink(int row);
    void requestSiteSupport();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _refilter();
    void _updateSettingsView();
    void _updateAdultSites();
    void askForAge();

    PTOptionsBaseViewController* _currentSettingsController = nullptr;
    QCheckBox* _includeAdultSitesButton = nullptr;
    QLabel* _noSelectionOrSettingsLabel = nullptr;
    QLineEdit* _searchField = nullptr;
    QGroupBox* _settingsBox = nullptr;
    QLabel* _supportedSitesCountTextField = nullptr;
    QTableView* _tableView = nullptr;

    std::vector<std::unique_ptr<ZRDownloaderClassWrapper>> m_content;
    QList<const ZRDownloaderClassWrapper*> m_arranged;
    QString m_filterPredicate;
    QStandardItemModel* m_rows = nullptr;
    bool m_askingForAge = false;
};
