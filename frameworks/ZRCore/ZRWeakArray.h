/*
 * Keeps QPointer entries in order of insertion, without duplicates and without owning the objects.
 * Readers skip entries whose object is gone, while append() and remove() also delete them from the
 * list.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <optional>

// A list of weak references: entries whose object is gone drop out by themselves.
template <typename T>
class ZRWeakArray {
public:
    void append(T* object)
    {
        compact();
        if (object && !contains(object))
            m_items.append(QPointer<T>(object));
    }

    void remove(const T* object)
    {
        // Dead entries go as well, so a null argument removes nothing but those.
        m_items.removeIf([object](const QPointer<T>& item) { return item.isNull() || item.data() == object; });
    }

    QList<T*> allValues() const
    {
        QList<T*> values;
        for (const QPointer<T>& item : m_items)
            if (!item.isNull())
                values.append(item.data());
        return values;
    }

    std::optional<qsizetype> index(const T* object) const
    {
        // Positions count live objects only, so they shift when an earlier object dies.
        const QList<T*> values = allValues();
        // The cast only satisfies indexOf(), which compares addresses.
        const qsizetype position = values.indexOf(const_cast<T*>(object));
        return position < 0 ? std::nullopt : std::optional<qsizetype>(position);
    }

    bool contains(const T* object) const { return index(object).has_value(); }
    bool isEmpty() const { return allValues().isEmpty(); }
    qsizetype count() const { return allValues().size(); }

private:
    void compact()
    {
        m_items.removeIf([](const QPointer<T>& item) { return item.isNull(); });
    }
    QList<QPointer<T>> m_items;
};
