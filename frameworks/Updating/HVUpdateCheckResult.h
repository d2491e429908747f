#pragma once

#include <QString>
#include <QUrl>
#include <QVersionNumber>

// What one update check found.
struct HVUpdateCheckResult {
    enum class Status {
        NoUpdate,        // this build is current
        NoUpdateSource,  // no feed is configured: updates come with the system's packages
        UpdateAvailable, // the feed offers a newer version
        Failed,          // the feed could not be read
    };

    Status status = Status::NoUpdate;
    bool userInitiated = false;
    QVersionNumber currentVersion;
    QVersionNumber availableVersion; // set with UpdateAvailable
    QUrl downloadURL;                // the page or file offering the update
    QString releaseNotes;
    QString errorDescription;        // set with Failed
    // The feed marks this build as fallen several updates behind.
    bool isCurrentBuildOutdated = false;

    bool isUpdateAvailable() const { return status == Status::UpdateAvailable; }
};
