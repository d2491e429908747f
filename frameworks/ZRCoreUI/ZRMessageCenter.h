#pragma once

#include <QObject>

// Messages about the application itself; for now, whether this build has fallen several updates behind.
class ZRMessageCenter : public QObject {
    Q_OBJECT
public:
    static ZRMessageCenter& shared();

    // The latest answer of the update provider in this run; false until one says otherwise,
    // so without an update feed it stays false.
    bool isSeveralUpdatesBehind() const { return m_severalUpdatesBehind; }
    void setSeveralUpdatesBehind(bool behind);

signals:
    void severalUpdatesBehindChanged(bool behind);

private:
    ZRMessageCenter() = default;

    bool m_severalUpdatesBehind = false;
};
