#pragma once

#include "TrovikCore/guided/DIRUvuz.h"
#include "ZRCore/ZRLocalization.h"

#include <QString>
#include <variant>

// One row of the address field's suggestions: a page of the browsing history, or the text the
// user typed (the first row, which opens what was typed).
class ZRUGEAddressFieldHistoryItem {
public:
    explicit ZRUGEAddressFieldHistoryItem(const DIRUvuz::HistoryItem& item)
        : m_value(item)
    {
    }
    static ZRUGEAddressFieldHistoryItem query(const QString& searchQuery) { return ZRUGEAddressFieldHistoryItem(searchQuery); }

    bool isSearchQuery() const { return std::holds_alternative<QString>(m_value); }
    QString pageTitle() const
    {
        if (const auto* query = std::get_if<QString>(&m_value))
            return Localized("Open \"%1\"...").arg(*query);
        const QString& title = std::get<DIRUvuz::HistoryItem>(m_value).pageTitle;
        return title.isEmpty() ? Localized("Untitled") : title;
    }
    // Empty for the typed row.
    QString urlString() const
    {
        const auto* item = std::get_if<DIRUvuz::HistoryItem>(&m_value);
        return item ? item->urlString : QString();
    }

private:
    explicit ZRUGEAddressFieldHistoryItem(const QString& searchQuery)
        : m_value(searchQuery)
    {
    }

    std::variant<DIRUvuz::HistoryItem, QString> m_value;
};
