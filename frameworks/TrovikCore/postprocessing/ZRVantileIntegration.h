#pragma once

#include <QString>
#include <QStringList>
#include <optional>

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
    // What a preset is called in menus: its file's name without the extension.
    static QString presetName(const QString& presetPath);

    // The program's arguments for one file, with the preset when it is a file.
    static QStringList arguments(const QString& filePath, const std::optional<QString>& presetPath);
    // Hands a finished file to the program, which runs on its own; false when it could not start.
    bool convertFile(const QString& filePath, const std::optional<QString>& presetPath) const;
};
