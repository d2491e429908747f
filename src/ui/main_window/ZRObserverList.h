#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

// Weakly held observers of one protocol, in registration order. Unlike ZRWeakArray it can
// hold the same observer twice (a row registered twice hears everything twice) and takes
// interface pointers, watching the QObject behind each one.
template <typename Observer>
class ZRObserverList {
public:
    // False when the observer is not also a QObject: it could not be held weakly.
    bool append(Observer* observer)
    {
        QObject* object = dynamic_cast<QObject*>(observer);
        if (!object)
            return false;
        m_entries.removeIf([](const Entry& entry) { return entry.object.isNull(); });
        m_entries.append(Entry { QPointer<QObject>(object), observer });
        return true;
    }

    bool appendIfAbsent(Observer* observer) { return contains(observer) || append(observer); }

    // Removes the first registration of the observer.
    void removeOne(const Observer* observer)
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (!m_entries[i].object.isNull() && m_entries[i].observer == observer) {
                m_entries.removeAt(i);
                return;
            }
        }
    }

    bool contains(const Observer* observer) const
    {
        for (const Entry& entry : m_entries)
            if (!entry.object.isNull() && entry.observer == observer)
                return true;
        return false;
    }

    // A snapshot of the live observers: callers may change the list while walking it.
    QList<Observer*> allValues() const
    {
        QList<Observer*> values;
        values.reserve(m_entries.size());
        for (const Entry& entry : m_entries)
            if (!entry.object.isNull())
                values.append(entry.observer);
        return values;
    }

    bool isEmpty() const { return allValues().isEmpty(); }

private:
    struct Entry {
        QPointer<QObject> object;
        Observer* observer = nullptr;
    };
    QList<Entry> m_entries;
};
