/*
 * Decrypts one complete piece of AES-128-CBC data in a single call through OpenSSL's EVP
 * interface. Sizes are checked before the cipher is set up, and a failing step returns no value,
 * so partly decrypted bytes do not reach the caller.
 */
#include "TrovikCore/hls/ZRHLSDecryptor.h"

#include <memory>
#include <openssl/evp.h>

std::optional<QByteArray> ZRHLSDecryptor::decrypt(const QByteArray& data, const QByteArray& key, const QByteArray& iv)
{
    constexpr int blockSize = 16;
    if (key.size() != blockSize || iv.size() != blockSize || data.isEmpty() || data.size() % blockSize != 0)
        return std::nullopt;
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!context)
        return std::nullopt;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.constData());
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, keyBytes, ivBytes) != 1)
        return std::nullopt;

    // Decrypting may need up to one block beyond the input size, hence the extra 16 bytes. For 20
    // plain bytes the input is 32 and the buffer 48: the update writes 16, the final step checks
    // the padding and writes 4, and truncate leaves 20.
    QByteArray plain(data.size() + blockSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    int written = 0;
    int finalWritten = 0;
    if (EVP_DecryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) != 1
        || EVP_DecryptFinal_ex(context.get(), out + written, &finalWritten) != 1)
        return std::nullopt;
    plain.truncate(written + finalWritten);
    return plain;
}
