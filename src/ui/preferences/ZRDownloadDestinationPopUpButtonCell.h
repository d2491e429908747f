#pragma once

#include <QComboBox>
#include <QUrl>
#include <functional>
#include <optional>

class ZRDownloadsController;

// The download-folder pop-up: "Downloads", the folders chosen before (newest first) and
// "Choose folder...". The only writer of the download-folder setting; when downloads still
// wait in the queue it asks whether the change applies to them.
class ZRDownloadDestinationPopUpButtonCell : public QComboBox {
    Q_OBJECT
public:
    // The folder panel: no value when cancelled, an empty path when it chose nothing.
    using FolderPanel = std::function<std::optional<QString>(QWidget* window)>;

    // `queue` null: the shared queue, looked up when needed.
    explicit ZRDownloadDestinationPopUpButtonCell(ZRDownloadsController* queue = nullptr, QWidget* parent = nullptr);

    QUrl url() const { return _url; }
    // No value: the default downloads folder.
    void setURL(const std::optional<QUrl>& url);

    void clearPath();
    void folderHasBeenSelected(int index);
    void chooseFolder();

    void setFolderPanel(FolderPanel panel) { m_folderPanel = std::move(panel); }

private:
    enum class ItemKind { Downloads, Folder, ChooseFolder };

    void buildMenu();
    void insertFolderItem(const QUrl& folder);
    void updateSelection();
    bool saveSetting(const QUrl& folder, const QUrl& oldValue);
    void itemActivated(int index);
    ZRDownloadsController& queue() const;

    QUrl _url;
    ZRDownloadsController* m_queue = nullptr;
    FolderPanel m_folderPanel;
};
