#pragma once

#include <QString>

// The partial files conversions are writing, noted in the data folder while they run. A run
// that ends by a kill or a crash cannot remove them itself; the next launch does.
class ZRConversionLeftovers {
public:
    // Notes `partialPath`; returns the note, for forget().
    static QString remember(const QString& partialPath);
    static void forget(const QString& note);
    // Removes the partial files left by earlier runs and their notes. Once per launch, before
    // any conversion starts.
    static void removeLeftovers();

    static QString notesDirectory();
};
