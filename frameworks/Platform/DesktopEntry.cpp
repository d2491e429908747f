/*
 * Reads desktop entry files, finds the applications that declare a MIME type and builds the
 * command that opens a file with one of them. A lookup goes from the file to its type, then
 * through the applications folders, where unusable entries are dropped while reading. The Exec
 * line is split into words and its field codes are filled in only when a command is needed. The
 * program is looked up again at that point, so an entry whose program has since gone yields no
 * command.
 */
#include "Platform/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

namespace Platform {

namespace {
// Entries are small; a larger file is no entry to read.
constexpr qint64 maximumEntrySize = 64 * 1024;

// For de_DE this tries Name[de_DE], then Name[de], then plain Name. An empty translation counts as
// absent.
QString localizedValue(const QHash<QString, QString>& group, const QString& key)
{
    const QString locale = QLocale().name();   // "de_DE"
    for (const QString& suffix : { locale, locale.section(QLatin1Char('_'), 0, 0) })
        if (const QString value = group.value(key + QLatin1Char('[') + suffix + QLatin1Char(']')); !value.isEmpty())
            return value;
    return group.value(key);
}
} // namespace

QHash<QString, QString> DesktopEntry::readGroup(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    // The size is tested before opening because readAll() below loads the whole file. isFile()
    // keeps out folders and pipes.
    if (!QFileInfo(path).isFile() || file.size() > maximumEntrySize || !file.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each header switches the flag, so keys of groups such as [Desktop Action new] stay
            // out; their own Name and Exec would otherwise replace the main ones.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Only the first equals sign splits the line: "Exec=env A=1 app" gives the value "env A=1
        // app". A line with no key before the sign is skipped, and a repeated key keeps its last
        // value.
        if (inGroup && equals > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

std::optional<QString> DesktopEntry::executable(const QString& program)
{
    if (program.isEmpty())
        return std::nullopt;
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        // A relative path such as bin/app is refused, because its meaning would depend on the
        // current directory.
        if (file.isAbsolute() && file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
        return std::nullopt;
    }
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found);
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& path)
{
    const QHash<QString, QString> group = readGroup(path);
    if (group.value(QStringLiteral("Type")) != QLatin1String("Application") || group.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return std::nullopt;
    // A missing TryExec is fine, but one that is present and empty rejects the entry, since
    // executable() finds nothing for an empty name.
    if (group.contains(QStringLiteral("TryExec")) && !executable(group.value(QStringLiteral("TryExec"))))
        return std::nullopt;
    DesktopEntry entry;
    entry.path = QFileInfo(path).absoluteFilePath();
    entry.exec = group.value(QStringLiteral("Exec"));
    // value(0) gives an empty string when Exec is missing or blank, so such an entry is dropped
    // here too.
    if (!executable(QProcess::splitCommand(entry.exec).value(0)))
        return std::nullopt;
    entry.name = localizedValue(group, QStringLiteral("Name"));
    if (entry.name.isEmpty())
        entry.name = QFileInfo(path).completeBaseName();
    entry.iconName = group.value(QStringLiteral("Icon"));
    entry.mimeTypes = group.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return entry;
}

QList<DesktopEntry> DesktopEntry::applicationsFor(const QString& mimeType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    QSet<QString> names { mimeType };
    if (type.isValid()) {
        // The asked name may itself be an alias, so the canonical name and its other aliases are
        // added; an entry may list any of them.
        names.insert(type.name());
        for (const QString& alias : type.aliases())
            names.insert(alias);
    }
    QList<DesktopEntry> found;
    QSet<QString> seenFiles;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QFileInfoList files = QDir(folder).entryInfoList({ QStringLiteral("*.desktop") }, QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            // The first entry of a name decides, as it does for the desktop.
            if (seenFiles.contains(file.fileName()))
                continue;
            // The name is marked before the entry is read. A user's file with Hidden=true
            // therefore also suppresses the system entry of that name, although read() returns
            // nothing for it.
            seenFiles.insert(file.fileName());
            const std::optional<DesktopEntry> entry = read(file.absoluteFilePath());
            if (entry && std::any_of(entry->mimeTypes.begin(), entry->mimeTypes.end(), [&](const QString& t) { return names.contains(t); }))
                found.append(*entry);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const DesktopEntry& a, const DesktopEntry& b) {
        return a.name.localeAwareCompare(b.name) < 0;
    });
    return found;
}

QList<DesktopEntry> DesktopEntry::applicationsForFile(const QString& filePath)
{
    return applicationsFor(QMimeDatabase().mimeTypeForFile(filePath).name());
}

std::optional<QStringList> DesktopEntry::commandFor(const QString& filePath) const
{
    const QStringList words = QProcess::splitCommand(exec);
    const std::optional<QString> program = executable(words.value(0));
    if (!program)
        return std::nullopt;
    QStringList command { *program };
    bool fileGiven = false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words[i];
        if (word == QLatin1String("%f") || word == QLatin1String("%F") || word == QLatin1String("%u") || word == QLatin1String("%U")) {
            command << filePath;
            fileGiven = true;
            continue;
        }
        if (word == QLatin1String("%i")) {
            if (!iconName.isEmpty())
                command << QStringLiteral("--icon") << iconName;
            continue;
        }
        // Field codes inside a word are filled in place; the file stays one argument.
        QString filled;
        // With the file /tmp/a b.txt, the word --file=%f becomes the single argument
        // "--file=/tmp/a b.txt", and 100%% becomes 100%. A percent sign at the very end is kept as
        // it is, and a code not handled below adds nothing.
        for (qsizetype c = 0; c < word.size(); ++c) {
            if (word[c] != QLatin1Char('%') || c + 1 == word.size()) {
                filled += word[c];
                continue;
            }
            const QChar code = word[++c];
            if (code == QLatin1Char('%'))
                filled += QLatin1Char('%');
            else if (code == QLatin1Char('f') || code == QLatin1Char('u')) {
                filled += filePath;
                fileGiven = true;
            } else if (code == QLatin1Char('c'))
                filled += name;
            else if (code == QLatin1Char('k'))
                filled += path;
        }
        // A word made up only of dropped codes disappears instead of reaching the program as an
        // empty argument.
        if (!filled.isEmpty() || word.isEmpty())
            command << filled;
    }
    // An Exec line without a file code still gets the file, as its last argument.
    if (!fileGiven)
        command << filePath;
    return command;
}

bool DesktopEntry::open(const QString& filePath) const
{
    std::optional<QStringList> command = commandFor(filePath);
    if (!command)
        return false;
    // Removing the program leaves just the arguments in the list, as startDetached() expects them.
    // The file's own folder becomes the working directory.
    const QString program = command->takeFirst();
    return QProcess::startDetached(program, *command, QFileInfo(filePath).absolutePath());
}

} // namespace Platform
