#pragma once

#include <QMenu>
#include <QPointer>
#include <memory>

class ZRDownloadCollectionViewItem;
class ZRDownloadRowActions;
class ZRDownloader;

// The row's context menu, built from the download's state, error, referer and metadata when it
// opens. Alternate items stand in for the item before them while Alt is held.
class ZRDownloadRowMenu : public QMenu {
    Q_OBJECT
public:
    ZRDownloadRowMenu(ZRDownloadCollectionViewItem* row, ZRDownloader* downloader, QWidget* parent = nullptr);
    ~ZRDownloadRowMenu() override;

    static bool isAlternate(const QAction* item);
    bool alternatesShown() const { return m_alternatesShown; }
    void setAlternatesShown(bool shown);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void build(ZRDownloader& downloader);
    void addStateItems(ZRDownloader& downloader);
    void addPriorityMenu(ZRDownloader& downloader);
    void addErrorItems(ZRDownloader& downloader);
    void addLinkItems(ZRDownloader& downloader);
    QAction* addItem(const QString& title, const QString& systemImageName, std::function<void()> action);
    void addAlternate(QAction* item);
    // Never two in a row, never first.
    void addSeparatorOnce();

    QPointer<ZRDownloadCollectionViewItem> m_row;
    std::shared_ptr<ZRDownloadRowActions> m_actions;
    bool m_alternatesShown = false;
};
