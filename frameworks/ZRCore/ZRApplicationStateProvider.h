#pragma once

#include <QList>
#include <QString>

// A named piece of the application's state, attached to support reports.
struct ZRApplicationStateItem {
    QString title;
    // The value spans several lines and is set apart from its title.
    bool isMultiline = false;
    QString value;

    friend bool operator==(const ZRApplicationStateItem&, const ZRApplicationStateItem&) = default;
};

class ZRBasicApplicationStateProvider {
public:
    virtual ~ZRBasicApplicationStateProvider() = default;
    virtual QList<ZRApplicationStateItem> stateItems() const;

    // Checksums of the application's binaries, which fingerprint the exact build.
    static ZRApplicationStateItem createBinaryMD5sApplicationStateItem();
};
