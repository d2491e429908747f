#pragma once

#include <QDateTime>
#include <QString>

// A start that PTDelayedStartController will run at `fireDate`.
struct PTScheduledTask {
    QString identifier;
    QDateTime fireDate;
};
