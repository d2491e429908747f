#pragma once

#include "Platform/LauncherEntry.h"

#include <QList>
#include <optional>

// Keeps what the launcher entry would show: the last progress and count, with
// nullopt while hidden, and every change in order.
class FakeLauncherEntry : public Platform::LauncherEntry {
public:
    bool setProgress(double progress, bool visible) override;
    bool setCount(qint64 count, bool visible) override;

    std::optional<double> progress;
    std::optional<qint64> count;
    QList<std::optional<double>> progressChanges;
    QList<std::optional<qint64>> countChanges;

    static FakeLauncherEntry* install();
};
