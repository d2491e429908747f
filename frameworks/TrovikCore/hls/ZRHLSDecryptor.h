#pragma once

#include <QByteArray>
#include <optional>

// AES-128-CBC with PKCS#7 padding, as HLS encrypts whole segments.
class ZRHLSDecryptor {
public:
    // No value when the key or IV is not 16 bytes, the data is no whole number of
    // blocks or the padding is wrong (a wrong key shows that way).
    static std::optional<QByteArray> decrypt(const QByteArray& data, const QByteArray& key, const QByteArray& iv);
};
