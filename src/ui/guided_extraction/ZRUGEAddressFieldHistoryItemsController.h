#pragma once

#include "ui/guided_extraction/ZRUGEAddressFieldHistoryItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QListView;
class QStandardItemModel;
class QWidget;

// The list of suggestions hanging below the address field: a window that never takes the focus
// (typing goes on in the field), as wide as the field and as high as its rows. The field moves
// the selection; a click or Return chooses a row.
class ZRUGEAddressFieldHistoryItemsController : public QObject {
    Q_OBJECT
public:
    explicit ZRUGEAddressFieldHistoryItemsController(QObject* parent = nullptr);
    ~ZRUGEAddressFieldHistoryItemsController() override;

    // Made on first use, as a window of the parent view's window.
    QWidget* window();
    bool isWindowLoaded() const { return !m_window.isNull(); }
    void showWindow();
    // Hides the list and takes it off the parent's window.
    void orderOut();
    bool isShown() const;

    // The view the list hangs below; its window's moves and resizes carry the list along.
    void setParentView(QWidget* view);
    QWidget* parentView() const { return m_parentView; }
    // Called with the row the user clicks.
    std::function<void(const ZRUGEAddressFieldHistoryItem&)> selectionHandler;

    const QList<ZRUGEAddressFieldHistoryItem>& items() const { return m_items; }
    // New rows, the first one selected, and the list placed for them.
    void reload(const QList<ZRUGEAddressFieldHistoryItem>& items);
    // Neither wraps around.
    void selectNext();
    void selectPrevious();
    std::optional<ZRUGEAddressFieldHistoryItem> selectedItem() const;
    std::optional<int> selectedRow() const;

    // A page row shows its title and address; the typed row only its line.
    static int rowHeight(const ZRUGEAddressFieldHistoryItem& item) { return item.urlString().isEmpty() ? 24 : 40; }
    // The list window's height for `rows` rows, whether or not one is the typed row.
    static int height(int rows) { return (rows - 1) * (40 + intercellSpacing) + 24 + 16 + 20; }
    static constexpr int intercellSpacing = 0;
    // Between the window's top edge and the first row.
    static constexpr int topMargin = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _select(int row);
    void selectRow(int row);
    void _reposition();
    void _postAccessibilityNotification();

    QPointer<QWidget> m_window;
    QListView* m_tableView = nullptr;
    QStandardItemModel* m_model = nullptr;
    QPointer<QWidget> m_parentView;
    QPointer<QWidget> m_observedWindow;
    QList<ZRUGEAddressFieldHistoryItem> m_items;
};
