#pragma once

#include "ZRTouchBarControl.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// A touch bar as a model: the identifiers it shows in order and the items made for them on
// first request. This platform has no touch bar unless a test switches one on.
class ZRTouchBar {
public:
    static inline const QString flexibleSpaceIdentifier = QStringLiteral("flexibleSpace");

    struct Item {
        QString identifier;
        std::unique_ptr<ZRTouchBarControl> view;
    };
    // Gives no item for an identifier it does not know.
    using ItemFactory = std::function<std::unique_ptr<Item>(const QString& identifier)>;

    explicit ZRTouchBar(ItemFactory factory);

    QStringList defaultItemIdentifiers() const { return m_defaultItemIdentifiers; }
    void setDefaultItemIdentifiers(const QStringList& identifiers) { m_defaultItemIdentifiers = identifiers; }

    // Made once and kept; null for spaces and identifiers the factory does not know.
    Item* item(const QString& identifier);
    ZRTouchBarControl* control(const QString& identifier);

    static bool isAvailable();
    static void setAvailable(bool available);

private:
    ItemFactory m_factory;
    QStringList m_defaultItemIdentifiers;
    QHash<QString, std::shared_ptr<Item>> m_items;
};
