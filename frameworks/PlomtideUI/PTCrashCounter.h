#pragma once

#include <QString>

class ZRPreferences;

// Tells whether the previous run ended without a clean exit, and how many runs in a row did.
// A marker file exists while the application runs; finding it at launch means the last run crashed.
class PTCrashCounter {
public:
    // The marker lives in the data folder.
    static PTCrashCounter& shared();
    static QString defaultMarkerPath();

    PTCrashCounter(QString markerPath, ZRPreferences& store);

    // Once per run, before anything reads the counters. Returns false (and changes nothing)
    // when the marker belongs to another instance that is still running.
    bool recordLaunch();
    // At a clean exit.
    void recordCleanExit();

    bool lastLaunchDidCrash() const;
    int numberOfConsecutiveCrashes() const;

private:
    bool markerBelongsToAnotherRunningProcess() const;
    bool writeMarker() const;

    QString m_markerPath;
    ZRPreferences& m_store;
    bool m_recorded = false;
};
