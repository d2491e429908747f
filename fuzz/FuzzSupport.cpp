/*
 * Sets up the process that fuzz targets run in and holds the checks they share. The first setUp()
 * call creates the private folder, points the XDG variables into it and makes the application
 * object; later calls do nothing. A failed check or file write ends in fail(), which prints the
 * reason and aborts.
 */
#include "FuzzSupport.h"

#include "ZRCore/ZRPropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {
// Made on first use and removed at normal exit; an abort leaves it behind.
QTemporaryDir& privateFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/trovik-fuzz-XXXXXX"));
    return dir;
}

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

namespace FuzzSupport {

void setUp()
{
    static const bool done = [] {
        const QString root = folder();
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" }) {
            // XDG_CONFIG_HOME, for example, becomes the subfolder xdg_config_home.
            const QString path = root + u'/' + QString::fromLatin1(name).toLower();
            QDir().mkpath(path);
            // Qt expects the runtime folder to be accessible to its owner alone.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv(name, QFile::encodeName(path));
        }
        qInstallMessageHandler(dropMessage);
        // QCoreApplication keeps references to these, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = { name, nullptr };
        new QCoreApplication(argc, argv); // lives as long as the process
        return true;
    }();
    (void)done;
}

QString folder() { return privateFolder().path(); }

void checkPropertyListRoundTrip(const QVariant& value)
{
    const std::optional<QByteArray> written = ZRPropertyList::xmlData(value);
    // A value that cannot be written as XML ends the check without a failure.
    if (!written)
        return;
    const ZRPropertyList::Result again = ZRPropertyList::read(*written);
    FUZZ_CHECK(again.ok(), again.error);
    const std::optional<QByteArray> rewritten = ZRPropertyList::xmlData(again.value);
    FUZZ_CHECK(rewritten == written, QString::fromUtf8(*written) + QStringLiteral("\n--- then ---\n")
        + QString::fromUtf8(rewritten.value_or("(none)")));
}

QString writeFile(const QString& fileName, const QByteArray& contents)
{
    const QString path = folder() + u'/' + fileName;
    QFile file(path);
    // A short write fails too, since the parser would otherwise see a truncated input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        fail("the input could not be written", path);
    return path;
}

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "==FUZZ CHECK FAILED== %s %s\n", what, qUtf8Printable(detail));
    std::fflush(stderr);
    std::abort();
}

} // namespace FuzzSupport
