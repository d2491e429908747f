#pragma once

#include "Platform/PowerManagement.h"

#include <QMap>
#include <QStringList>

// Records which inhibitions are held and how often sleep was asked for; can be
// told to refuse both, as a machine without logind would.
class FakePowerManagement : public Platform::PowerManagement {
public:
    std::optional<quint64> inhibit(const QString& name) override;
    void release(quint64 token) override;
    bool suspend() override;

    // Names of the inhibitions still held, in the order they were taken.
    QStringList heldNames() const { return m_held.values(); }
    QStringList releasedNames;
    int suspendCount = 0; // every request, refused ones too
    bool refuses = false;

    static FakePowerManagement* install();

private:
    QMap<quint64, QString> m_held;
    quint64 m_nextToken = 1;
};
