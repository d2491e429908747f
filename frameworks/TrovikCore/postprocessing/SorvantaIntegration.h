#pragma once

// The video-library program. Only whether it is installed is known so far; its libraries
// are not read yet.
class SorvantaIntegration {
public:
    static SorvantaIntegration& shared();

    // Through its desktop entry ("sorvanta") or as "sorvanta" on PATH.
    bool isInstalled() const;
};
