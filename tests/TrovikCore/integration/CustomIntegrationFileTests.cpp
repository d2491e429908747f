/*
 * Checks how a CustomIntegration travels through a property list file and which links and
 * resources it accepts. everyFieldSet gives a filled integration, whose dictionary is written as
 * XML and read back, either through a registry or straight from the bytes; changed alters one
 * entry of that same dictionary, mostly to make a file that must be refused. Each registry keeps
 * its own plist in a fresh folder, so the tests don't see each other's integrations. The matching
 * test touches no files.
 */
#include "TrovikCore/integration/CustomIntegration.h"
#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "ZRCore/ZRPropertyList.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
using Integration = CustomIntegration;

QString freshFolder()
{
    static int counter = 0;
    const QString path = TestEnvironment::current().root() + QStringLiteral("/integration-files-%1").arg(++counter);
    QDir().mkpath(path);
    return path;
}

// Opening for writing truncates, so one path can serve many cases; the data is flushed when file
// goes out of scope. A failed ASSERT leaves only this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Every field away from its default, and text a property list must escape.
std::unique_ptr<Integration> everyFieldSet()
{
    auto integration = std::make_unique<Integration>();
    // Dot, hyphen and underscore are all allowed in an identifier, unlike the slash that a later
    // test sees refused.
    integration->setIdentifier(QStringLiteral("community.example-video_2"));
    integration->setName(QStringLiteral("Vidéo <Site> & \"Friends\""));
    integration->setUrlRegex(QStringLiteral("^https?://(www\\.)?example\\.com/watch\\?v=[0-9]+$"));
    // XML readers turn a bare CR LF into LF, so the carriage return comes back only if it was
    // written as an escape. The quotes, backslash, tab and final newline must return unchanged as
    // well.
    integration->setCode(QStringLiteral("const a = \"x\\\"y\";\r\n// <tag> & more\n\treturn [document.querySelector('video').src];\n"));
    integration->setPostLoadDelay(7);
    integration->setExecutionType(Integration::ExecutionType::resourceDetection);
    integration->setResourceDetectionMatch(QStringLiteral("master\\.m3u8"));
    integration->setResourceDetectionMatching(Integration::ResourceDetectionMatching::literal);
    integration->setResourceDetectionScope(Integration::ResourceDetectionScope::lastPathComponent);
    integration->setMatchedResourceConnectionLimit(3);
    integration->setVersion(QVersionNumber(2, 10, 4));
    integration->setIsFromOnlineRegistry(true);
    return integration;
}

void expectSameFields(const Integration& read, const Integration& written)
{
    // EXPECT goes on after a mismatch, so one run names each field that was lost.
    EXPECT_EQ(read.identifier(), written.identifier());
    EXPECT_EQ(read.name(), written.name());
    EXPECT_EQ(read.urlRegex(), written.urlRegex());
    EXPECT_EQ(read.code(), written.code());
    EXPECT_EQ(read.postLoadDelay(), written.postLoadDelay());
    EXPECT_EQ(read.executionType(), written.executionType());
    EXPECT_EQ(read.resourceDetectionMatch(), written.resourceDetectionMatch());
    EXPECT_EQ(read.resourceDetectionMatching(), written.resourceDetectionMatching());
    EXPECT_EQ(read.resourceDetectionScope(), written.resourceDetectionScope());
    EXPECT_EQ(read.matchedResourceConnectionLimit(), written.matchedResourceConnectionLimit());
    EXPECT_EQ(read.version(), written.version());
    EXPECT_EQ(read.isFromOnlineRegistry(), written.isFromOnlineRegistry());
}

TEST(CustomIntegrationFile, EveryFieldSurvivesAFileWrittenAndImported)
{
    const std::unique_ptr<Integration> written = everyFieldSet();
    const QString folder = freshFolder();
    const QString path = folder + QStringLiteral("/Friends.tkci");
    ASSERT_TRUE(ZRPropertyList::writeXMLFile(path, written->dictionaryRepresentation()));

    CustomIntegrationRegistry registry(folder + QStringLiteral("/registry.plist"));
    QString error;
    CustomIntegration* imported = registry.importIntegration(path, &error);
    ASSERT_NE(imported, nullptr) << error.toStdString();
    expectSameFields(*imported, *written);
    // Compares pointers: the list holds the very object that importIntegration returned, and
    // nothing else.
    EXPECT_EQ(registry.availableIntegrations(), QList { imported });

    // The other values of the enumerations and the absent limit come through as well.
    written->setExecutionType(Integration::ExecutionType::script);
    written->setResourceDetectionMatching(Integration::ResourceDetectionMatching::regex);
    written->setResourceDetectionScope(Integration::ResourceDetectionScope::fullURL);
    written->setMatchedResourceConnectionLimit(std::nullopt);
    written->setIsFromOnlineRegistry(false);
    // No limit means no key at all in the file; reading then has to turn the missing key back into
    // nullopt.
    EXPECT_FALSE(written->dictionaryRepresentation().contains(QStringLiteral("matchedResourceConnectionLimit")));
    // This round goes straight from bytes to object, with no registry or file in between. The
    // result of xmlData is dereferenced at once, so the dictionary must be one it can write.
    const std::unique_ptr<Integration> again = Integration::fromPropertyListData(*ZRPropertyList::xmlData(written->dictionaryRepresentation()), &error);
    ASSERT_NE(again, nullptr) << error.toStdString();
    expectSameFields(*again, *written);
}

TEST(CustomIntegrationFile, AMinimalFileTakesTheDefaultsAndAFreshIdentifier)
{
    // Just three keys: name, urlRegex and executionType, the ones whose absence
    // ARefusedFileChangesNothing shows to be an error.
    const QByteArray minimal = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>name</key><string>Hand written</string>
<key>urlRegex</key><string>example\.org</string>
<key>executionType</key><integer>0</integer>
</dict></plist>)";
    QString error;
    // The same bytes are read twice, so the identifiers can differ only because each read makes a
    // new one.
    const std::unique_ptr<Integration> first = Integration::fromPropertyListData(minimal, &error);
    const std::unique_ptr<Integration> second = Integration::fromPropertyListData(minimal, &error);
    ASSERT_TRUE(first && second) << error.toStdString();
    EXPECT_EQ(first->name(), QStringLiteral("Hand written"));
    EXPECT_EQ(first->postLoadDelay(), 0);
    EXPECT_EQ(first->matchedResourceConnectionLimit(), std::nullopt);
    EXPECT_EQ(first->version(), QVersionNumber(1, 0, 0));
    EXPECT_FALSE(first->identifier().isEmpty());
    EXPECT_NE(first->identifier(), second->identifier());
}

// A valid file's dictionary with one change; a null value removes the key.
QByteArray changed(const QString& key, const QVariant& value)
{
    QVariantMap map = everyFieldSet()->dictionaryRepresentation();
    // Only an invalid QVariant, as {} gives, removes the key. A null QString still makes a valid
    // QVariant, so the empty identifier case stores an empty string and doesn't drop the key.
    if (value.isValid())
        map.insert(key, value);
    else
        map.remove(key);
    return *ZRPropertyList::xmlData(map);
}

TEST(CustomIntegrationFile, ARefusedFileChangesNothing)
{
    const QString folder = freshFolder();
    CustomIntegrationRegistry registry(folder + QStringLiteral("/registry.plist"));
    // One integration is there beforehand, so the test can tell an untouched registry from an
    // emptied one.
    CustomIntegration* kept = registry.addIntegration();
    const QByteArray registryBefore = fileHash(registry.filePath());

    const QByteArray valid = changed(QStringLiteral("name"), QStringLiteral("Valid"));
    // The changed cases start from a file with every field set and break one entry, so the refusal
    // can be traced to that entry. Beside the accepted 3 connections, 0 and 5000 are refused;
    // beside the accepted delay of 7, so are -1, 86400 and 1.5. In the last case the code alone is
    // as long as maxFileSize, so the markup around it takes the file over the limit.
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        { "empty file", QByteArray() },
        { "not a property list", "name = Friends\nurlRegex = .*\n" },
        { "cut short", valid.left(valid.size() / 2) },
        { "binary list of garbage", QByteArray("bplist00") + QByteArray(40, '\xff') },
        { "an array at the root", *ZRPropertyList::xmlData(QVariantList { everyFieldSet()->dictionaryRepresentation() }) },
        { "a string at the root", *ZRPropertyList::xmlData(QStringLiteral("integration")) },
        { "entity declarations", R"(<?xml version="1.0"?><!DOCTYPE plist [<!ENTITY e "x">]><plist><dict><key>name</key><string>&e;</string></dict></plist>)" },
        { "without a name", changed(QStringLiteral("name"), {}) },
        { "without a URL pattern", changed(QStringLiteral("urlRegex"), {}) },
        { "without an execution type", changed(QStringLiteral("executionType"), {}) },
        { "an unknown key", changed(QStringLiteral("runAsRoot"), true) },
        { "name as a number", changed(QStringLiteral("name"), qint64(5)) },
        { "code as data", changed(QStringLiteral("code"), QByteArray("return 1")) },
        { "execution type unknown", changed(QStringLiteral("executionType"), qint64(7)) },
        { "execution type as text", changed(QStringLiteral("executionType"), QStringLiteral("1")) },
        { "negative delay", changed(QStringLiteral("postLoadDelay"), qint64(-1)) },
        { "delay of days", changed(QStringLiteral("postLoadDelay"), qint64(86400)) },
        { "delay as a real", changed(QStringLiteral("postLoadDelay"), 1.5) },
        { "matching unknown", changed(QStringLiteral("resourceDetectionMatching"), QStringLiteral("glob")) },
        { "scope unknown", changed(QStringLiteral("resourceDetectionScope"), QStringLiteral("host")) },
        { "no connections", changed(QStringLiteral("matchedResourceConnectionLimit"), qint64(0)) },
        { "thousands of connections", changed(QStringLiteral("matchedResourceConnectionLimit"), qint64(5000)) },
        { "version of two numbers", changed(QStringLiteral("version"), QVariantList { qint64(1), qint64(2) }) },
        { "version as text", changed(QStringLiteral("version"), QStringLiteral("1.2.3")) },
        { "negative version", changed(QStringLiteral("version"), QVariantList { qint64(1), qint64(-2), qint64(0) }) },
        { "registry flag as text", changed(QStringLiteral("isFromOnlineRegistry"), QStringLiteral("yes")) },
        { "identifier with a slash", changed(QStringLiteral("identifier"), QStringLiteral("../../escape")) },
        { "empty identifier", changed(QStringLiteral("identifier"), QString()) },
        { "a name of a megabyte", changed(QStringLiteral("name"), QString(1 << 20, QLatin1Char('n'))) },
        { "larger than an integration file may be", changed(QStringLiteral("code"), QString(CustomIntegration::maxFileSize, QLatin1Char('c'))) },
    };
    for (const auto& testCase : cases) {
        const QString path = folder + QStringLiteral("/refused.tkci");
        writeFile(path, testCase.data);
        // New for each case, so a message left by the one before can't hide a silent refusal.
        QString error;
        EXPECT_EQ(registry.importIntegration(path, &error), nullptr) << testCase.what;
        EXPECT_FALSE(error.isEmpty()) << testCase.what;
        EXPECT_EQ(registry.availableIntegrations(), QList { kept }) << testCase.what;
    }
    // The hash covers the content on disk, where the list above covers only what the registry
    // holds in memory.
    EXPECT_EQ(fileHash(registry.filePath()), registryBefore) << "the stored integrations were not rewritten";
    EXPECT_EQ(registry.importIntegration(folder + QStringLiteral("/missing.tkci")), nullptr);

    // The control: a file built by the same helper is accepted, so the changed cases fail for
    // their one change and not for something they share.
    writeFile(folder + QStringLiteral("/valid.tkci"), valid);
    EXPECT_NE(registry.importIntegration(folder + QStringLiteral("/valid.tkci")), nullptr) << "the fixture itself is a good file";
}

TEST(CustomIntegrationMatching, LinksAndResources)
{
    CustomIntegration integration;
    integration.setUrlRegex(QStringLiteral("example\\.com/watch"));
    EXPECT_TRUE(integration.canHandleURL(QUrl(QStringLiteral("https://www.EXAMPLE.com/watch?v=1")))) << "case-insensitive, as the editor checks it";
    EXPECT_FALSE(integration.canHandleURL(QUrl(QStringLiteral("https://example.org/watch"))));
    // The path holds the text example.com/watch, so only the file scheme can be the reason for the
    // refusal.
    EXPECT_FALSE(integration.canHandleURL(QUrl(QStringLiteral("file:///srv/example.com/watch")))) << "web links only";
    // A pattern that doesn't compile matches nothing. The address holds its text literally, so
    // falling back to a plain search would show up here.
    integration.setUrlRegex(QStringLiteral("(unbalanced"));
    EXPECT_FALSE(integration.canHandleURL(QUrl(QStringLiteral("https://example.com/(unbalanced"))));
    // An empty regular expression would match any address, so it has to be ruled out on its own.
    integration.setUrlRegex(QString());
    EXPECT_FALSE(integration.canHandleURL(QUrl(QStringLiteral("https://example.com/")))) << "an empty pattern takes nothing";

    using Matching = CustomIntegration::ResourceDetectionMatching;
    using Scope = CustomIntegration::ResourceDetectionScope;
    // With fullURL the pattern sees the query too: \.m3u8$ matches an address ending in
    // master.m3u8 but not when ?token=1 follows. With lastPathComponent it sees only master.m3u8,
    // so cdn\.example finds nothing and ^master fits at the start. Literal matching ignores case
    // and takes the dot as a dot, so masterXm3u8 fails; %20 is decoded before the comparison.
    // Empty and broken patterns match nothing, and neither does a data: address, though its text
    // contains m3u8.
    const struct {
        const char* match;
        Matching matching;
        Scope scope;
        const char* resource;
        bool matches;
    } cases[] = {
        { "\\.m3u8$", Matching::regex, Scope::fullURL, "https://cdn.example.com/v/master.m3u8", true },
        { "\\.m3u8$", Matching::regex, Scope::fullURL, "https://cdn.example.com/v/master.m3u8?token=1", false },
        { "cdn\\.example", Matching::regex, Scope::lastPathComponent, "https://cdn.example.com/v/master.m3u8", false },
        { "^master", Matching::regex, Scope::lastPathComponent, "https://cdn.example.com/v/master.m3u8", true },
        { "master.m3u8", Matching::literal, Scope::fullURL, "https://cdn.example.com/v/masterXm3u8", false },
        { "MASTER.m3u8", Matching::literal, Scope::lastPathComponent, "https://cdn.example.com/v/master.m3u8", true },
        { "video file.mp4", Matching::literal, Scope::lastPathComponent, "https://cdn.example.com/v/video%20file.mp4", true },
        { "", Matching::literal, Scope::fullURL, "https://cdn.example.com/v/master.m3u8", false },
        { "([", Matching::regex, Scope::fullURL, "https://cdn.example.com/([", false },
        { "m3u8", Matching::literal, Scope::fullURL, "data:application/x-mpegurl,m3u8", false },
    };
    for (const auto& testCase : cases) {
        // All three settings are replaced each time, so no case depends on the one before.
        integration.setResourceDetectionMatch(QString::fromUtf8(testCase.match));
        integration.setResourceDetectionMatching(testCase.matching);
        integration.setResourceDetectionScope(testCase.scope);
        EXPECT_EQ(integration.matchesResource(QUrl(QString::fromUtf8(testCase.resource))), testCase.matches) << testCase.match << " " << testCase.resource;
    }
}
} // namespace
