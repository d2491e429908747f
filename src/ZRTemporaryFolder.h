#pragma once

#include <QString>

// The scratch folder of this running instance: private to the user (inside the user's 0700
// temporary folder) and to the process, so that no other instance ever empties it.
class ZRTemporaryFolder {
public:
    static QString path();
    // Removes the folder with its contents and makes it again, empty and private; errors are ignored.
    static void recreate();
    // Removes the folder with its contents; errors are ignored.
    static void remove();
};
