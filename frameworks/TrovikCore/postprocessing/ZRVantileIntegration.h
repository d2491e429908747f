#pragma once

#include <QString>
#include <QStringList>

// The conversion program that finished files can be handed to: the executable file its path
// setting names or, while that is unset, the program its desktop entry ("vantile") starts or
// "vantile" on PATH. Its presets are the files of one folder.
class ZRVantileIntegration {
public:
    static ZRVantileIntegration& shared();

    bool isAvailable() const;
    // The program, empty when not installed.
    QString applicationPath() const;

    // $XDG_DATA_HOME/trovik/Vantile Presets unless the "vantilePresetsFolder" setting names another.
    QString presetsFolder() const;
    // Full paths of the preset files, sorted by name; empty when the program is not installed.
    QStringList presets() const;
};
