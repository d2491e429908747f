#pragma once

#include "Updating/HVUpdateCheckResult.h"

#include <QByteArray>
#include <optional>

// The update feed: a small JSON object {"version": "1.2.3", "url": "https://…", "notes": "…"},
// optionally with "outdatedBelow": "1.1": builds older than that are several updates behind.
struct HVUpdateFeed {
    QVersionNumber version;
    QUrl url;
    QString notes;
    QVersionNumber outdatedBelow;

    // Feeds larger than this are refused unread.
    static constexpr qint64 maximumSize = 64 * 1024;

    // Absent when the text is no such object, the version does not parse or the link is not http(s).
    static std::optional<HVUpdateFeed> parse(const QByteArray& json);

    // The result of comparing this feed with the running version.
    HVUpdateCheckResult resultFor(const QVersionNumber& currentVersion) const;
};
