#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QTreeWidget;

// The bookmarks popover's content: the engine's bookmarks in their order, or a note while there
// are none; the page on show is bookmarked under a name the user types; a row's menu renames
// it, changes its address or removes it, Delete removes it and a double click opens it.
// Every change goes to the engine's list at once and the rows are rebuilt from it.
class ZRGuidedExtractionBookmarksViewController : public QWidget {
    Q_OBJECT
public:
    // What the bookmarks need of the browser window.
    struct Browser {
        // The title of the page on show, if it has one.
        std::function<std::optional<QString>()> pageTitle;
        std::function<void(const QUrl&)> loadURL;
    };

    explicit ZRGuidedExtractionBookmarksViewController(Browser browser, QWidget* parent = nullptr);

    void addCurrentURL();
    // Loads the bookmark of the row in the window; a row that is none does nothing.
    void _openBookmark(int row);
    void _renameBookmark(const QString& id);
    void _changeURL(const QString& id);
    void _removeBookmark(const QString& id);
    // Rename..., Change URL... and Remove... for the bookmark of the row; the caller owns the menu.
    QMenu* menuForRow(int row, QWidget* parent);

    // The address typed for a bookmark: a web address (non-ASCII escaped) or a "javascript:"
    // link (its script escaped when it does not read as it stands); none for anything else.
    static std::optional<QUrl> bookmarkURL(const QString& text);

    QTreeWidget* tableView() const { return m_tableView; }
    QWidget* noBookmarksView() const { return m_noBookmarksView; }

Q_SIGNALS:
    // A bookmark was opened in the window: the popover has done its job.
    void didOpenBookmark();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reloadRows();
    void _updateNoBookmarksView();
    void showMenuForRow(int row, const QPoint& globalPosition);
    QString idOfRow(int row) const;
    // The popover lost the focus to the alert; it takes it back so it still closes when left.
    void reactivate();

    Browser m_browser;
    QTreeWidget* m_tableView = nullptr;
    QWidget* m_noBookmarksView = nullptr;
};
