#pragma once

#include "ui/guided_extraction/ZRUGEAddressFieldHistoryItem.h"

#include <QLineEdit>
#include <optional>

class QMenu;
class ZRUGEAddressFieldHistoryItemsController;

// The browser's address field. While it has the focus, every change of its text lists the
// typed text and up to ten pages of the browsing history below it; the arrow keys move through
// the list, and Return, Enter or a click commits: a chosen page's address becomes the text,
// and `action` is sent once. Its context menu has "Paste and Go".
class ZRUGEAddressField : public QLineEdit {
    Q_OBJECT
public:
    explicit ZRUGEAddressField(QWidget* parent = nullptr);
    ~ZRUGEAddressField() override;

    // The suggestion list, made on first use.
    ZRUGEAddressFieldHistoryItemsController* itemsController();
    bool isSuggesting() const { return m_suggesting; }
    // Puts "Paste and Go" after the menu's Paste, or at its end when it has none.
    QMenu* addPasteAndGo(QMenu* menu);
    void _pasteAndGo();

    static constexpr int maximumSuggestions = 10;

Q_SIGNALS:
    // The address is committed: the window loads the field's text.
    void action();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void startSuggesting();
    void stopSuggesting();
    void _refilter();
    void _load(const std::optional<ZRUGEAddressFieldHistoryItem>& item);
    void hideList();

    ZRUGEAddressFieldHistoryItemsController* m_itemsController = nullptr;
    bool m_suggesting = false;
};
