#pragma once

#include <QObject>

// Messages about the application itself; for now, whether this build has fallen several updates behind.
class ZRMessageCenter : public QObject {
    Q_OBJECT
public:
    static ZRMessageCenter& shared();

    // Kept in the settings; false until something says otherwise.
    bool isSeveralUpdatesBehind() const;
    void setSeveralUpdatesBehind(bool behind);

signals:
    void severalUpdatesBehindChanged(bool behind);

private:
    ZRMessageCenter() = default;
};
