#pragma once

#include <QString>

class ZRPreferences;

// Once per installation: copies the support folder and the settings of the old edition into
// this one's places. Failures are logged; the migration is marked done either way.
class SandboxMigration {
public:
    struct Roots {
        QString legacyHome;            // the old edition's home folder (the user's home)
        QString applicationSupport;    // the folder that receives the support folder
        QString applicationIdentifier; // decides the edition
        static Roots current();
    };

    static void performIfNecessary(const Roots& roots = Roots::current());
    static void performIfNecessary(const Roots& roots, ZRPreferences& store);

private:
    // Each is false when the old edition left nothing of its kind, which is not worth a line in the log.
    static bool copySupportFolder(const Roots& roots, bool subscriptionEdition);
    static bool migratePreferences(const Roots& roots, ZRPreferences& store);
};
