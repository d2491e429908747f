/*
 * Fixture and helpers for running real HTTP downloads inside a test process. TransferTest starts a
 * loopback server and a temporary folder; options() aims a transfer at one of the server's routes
 * and at a partial file in that folder, and run() starts it and hands it to waitFor(), which spins
 * the event loop until finished arrives. The other helpers make repeatable file content, hash
 * files, supply an address nobody listens on and turn result kinds into text.
 */
#pragma once

#include "LoopbackHttpServer.h"
#include "ZRCore/ZRLog.h"
#include "TrovikCore/transfer/ZRHTTPTransfer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A transfer against the loopback server, waited for on the event loop.
namespace TransferTestSupport {

// The file is hashed as a stream. One that cannot be opened gives an empty array, which differs
// from each real 32-byte digest.
inline QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Reproducible content, so a failure can be replayed byte for byte.
inline void writeRandomFile(const QString& path, qint64 size, quint32 seed = 20240611)
{
    QRandomGenerator generator(seed);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray block(1 << 16, Qt::Uninitialized);
    // Whole 64 KiB blocks are generated and the last write is cut to size: for 100000 bytes, 65536
    // and then 34464.
    for (qint64 written = 0; written < size; written += block.size()) {
        // fillRange counts 32-bit words, not bytes, hence the division by 4.
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
}

// A loopback address whose port was just free and is closed again.
inline QUrl unreachableUrl()
{
    // The URL is built before this local server is destroyed, so it keeps the port number while
    // the listener goes away.
    LoopbackHttpServer closed;
    EXPECT_TRUE(closed.listen());
    return closed.url(QStringLiteral("/gone"));
}

inline ZRHTTPTransfer::Result waitFor(ZRHTTPTransfer& transfer, int timeoutMs = 60000)
{
    // The spy sees only signals emitted from here on, so a transfer that had already finished
    // would run into the timeout.
    QSignalSpy spy(&transfer, &ZRHTTPTransfer::finished);
    if (spy.isEmpty())
        spy.wait(timeoutMs);
    if (spy.isEmpty()) {
        ADD_FAILURE() << "the transfer did not finish";
        // ADD_FAILURE does not leave the function, so the caller still gets a result to compare;
        // the test is marked failed either way.
        return {ZRHTTPTransfer::Result::Kind::Cancelled, 0, QStringLiteral("timeout")};
    }
    return spy.takeFirst().at(0).value<ZRHTTPTransfer::Result>();
}

inline const char* kindName(ZRHTTPTransfer::Result::Kind kind)
{
    using Kind = ZRHTTPTransfer::Result::Kind;
    // With no default label, compilers that warn about unhandled enumerators point here when a
    // kind is added.
    switch (kind) {
    case Kind::Success: return "Success";
    case Kind::ConnectionFailure: return "ConnectionFailure";
    case Kind::RetryableServerError: return "RetryableServerError";
    case Kind::HTTPError: return "HTTPError";
    case Kind::LocalWriteError: return "LocalWriteError";
    case Kind::Cancelled: return "Cancelled";
    }
    return "?";
}

// Members are destroyed in reverse order: the network manager first, then the server, then the
// folder with its files.
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.listen());
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // The partial file has the same name each time, so a test that runs two transfers at once must
    // give one of them another path.
    ZRHTTPTransfer::Options options(const QString& route, int connections = 1) const
    {
        ZRHTTPTransfer::Options options;
        options.url = server.url(route);
        options.partialFilePath = path(QStringLiteral("download.part"));
        options.maximumConnections = connections;
        // Split at once and into small ranges, so files of a few MiB exercise several connections.
        options.minimumSplitBytes = 1 << 20;
        options.minimumSplitRemainingMs = 0;
        options.retryDelayMs = 20;
        return options;
    }

    ZRHTTPTransfer::Result run(const ZRHTTPTransfer::Options& options, ZRBandwidthThrottle* throttle = nullptr)
    {
        ZRHTTPTransfer transfer(options, &network, throttle);
        transfer.start();
        return waitFor(transfer);
    }

    QTemporaryDir folder;
    LoopbackHttpServer server;
    QNetworkAccessManager network;
};

} // namespace TransferTestSupport
