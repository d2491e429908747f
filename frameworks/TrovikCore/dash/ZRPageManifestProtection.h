#pragma once

#include <QByteArray>

// Whether a streaming manifest asks for a key system (DRM), which rules out saving it.
class ZRPageManifestProtection {
public:
    // SAMPLE-AES, a KEYFORMAT other than "identity" or a key-delivery link.
    static bool isProtectedHLS(const QByteArray& playlist);
    // A ContentProtection element or a Common Encryption attribute.
    static bool isProtectedDASH(const QByteArray& manifest);
};
