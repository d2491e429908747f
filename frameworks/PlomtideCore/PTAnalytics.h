#pragma once

#include "ZRCore/ZRPreference.h"

#include <QString>
#include <QVariantMap>
#include <memory>

// Usage events, kept in a local file only while the user allows it; nothing leaves the machine.
class PTAnalytics {
public:
    // Off until the user turns it on (the analytics privacy rule).
    static inline const ZRPreference<bool> isEnabledPreference { "PTAnalyticsEnabled", false };

    static PTAnalytics& shared();
    static void setShared(std::unique_ptr<PTAnalytics> analytics);

    // One JSON line per event in `filePath`.
    explicit PTAnalytics(QString filePath);
    virtual ~PTAnalytics() = default;

    // Does nothing while analytics is off; returns whether the event was recorded.
    virtual bool reportEvent(const QString& name, const QVariantMap& properties = {});

    bool isEnabled() const { return isEnabledPreference.get(); }
    QString filePath() const { return m_filePath; }

    // $XDG_DATA_HOME/trovik/analytics.jsonl
    static QString defaultFilePath();

private:
    QString m_filePath;
};
