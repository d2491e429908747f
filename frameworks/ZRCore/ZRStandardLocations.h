#pragma once

#include <QString>

// Where Trovik keeps its state. Everything derives from the XDG folders, so pointing
// them elsewhere isolates a run completely.
class ZRStandardLocations {
public:
    // $XDG_CONFIG_HOME/trovik/trovik.conf
    static QString configurationFile();
    // $XDG_DATA_HOME/trovik, created on first use.
    static QString dataDirectory();
    // $XDG_CACHE_HOME/trovik, created on first use.
    static QString cacheDirectory();
    // A private (0700) folder of this user under $XDG_RUNTIME_DIR or the temp folder.
    static QString temporaryDirectory();
    // The desktop's download folder, created when missing.
    static QString downloadsDirectory();
    // Read-only files shipped with the application (help pages, sounds): $TROVIK_RESOURCES_DIR
    // when set, else share/trovik beside the executable's folder, else the first trovik folder
    // of $XDG_DATA_DIRS. Never the user's data folder.
    static QString resourcesDirectory();
};
