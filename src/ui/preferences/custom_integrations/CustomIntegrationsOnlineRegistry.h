#pragma once

// The client of the online registry of community integrations.
class CustomIntegrationsOnlineRegistry {
public:
    // Reloads the registry in the background and updates the installed integrations it lists; returns at once.
    static void initialize();
};
