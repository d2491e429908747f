/*
 * Keeps the browser's options in the preferences, and its history and bookmarks in two JSON files.
 * Both lists are read on first use and then served from memory. Bookmark changes go to disk at
 * once, while recorded visits stay in memory until save() is called. Clearing the history writes
 * straight away.
 */
#include "TrovikCore/guided/DIRUvuz.h"

#include "ZRCore/ZRAtomicFile.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPreferences.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

namespace {
QString historyFile() { return ZRStandardLocations::dataDirectory() + QStringLiteral("/guided-extraction-history.json"); }
QString bookmarksFile() { return ZRStandardLocations::dataDirectory() + QStringLiteral("/guided-extraction-bookmarks.json"); }

// Both files are small lists; one that does not read is started again.
constexpr qint64 maximumFileBytes = 8 * 1024 * 1024;

// A missing, oversized or malformed file gives an empty array, as does one whose top level is not
// an array, so callers need no error path.
QJsonArray readArray(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumFileBytes)
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

// What the user visited and kept is nobody else's to read.
void writeArray(const QString& path, const QJsonArray& array)
{
    QString error;
    if (!ZRAtomicFile::write(path, QJsonDocument(array).toJson(QJsonDocument::Compact), &error, ZRAtomicFile::Access::OwnerOnly))
        ZRLog(QStringLiteral("Could not save %1: %2").arg(path, error));
}
} // namespace

QJsonObject DIRUvuz::Options::toJson() const
{
    return { { QStringLiteral("collapsesHLSItems"), collapsesHLSItems }, { QStringLiteral("includesCompatibilityLayer"), includesCompatibilityLayer },
        { QStringLiteral("isMuted"), isMuted }, { QStringLiteral("showsSidebar"), showsSidebar }, { QStringLiteral("userAgent"), userAgent } };
}

// A missing key or one of the wrong type keeps the default from the struct, so options saved
// before a field existed still load.
std::optional<DIRUvuz::Options> DIRUvuz::Options::fromJson(const QJsonObject& object)
{
    Options options;
    options.collapsesHLSItems = object.value(QLatin1String("collapsesHLSItems")).toBool(options.collapsesHLSItems);
    options.includesCompatibilityLayer = object.value(QLatin1String("includesCompatibilityLayer")).toBool(options.includesCompatibilityLayer);
    options.isMuted = object.value(QLatin1String("isMuted")).toBool(options.isMuted);
    options.showsSidebar = object.value(QLatin1String("showsSidebar")).toBool(options.showsSidebar);
    options.userAgent = object.value(QLatin1String("userAgent")).toString();
    return options;
}

DIRUvuz::DIRUvuz() = default;

DIRUvuz& DIRUvuz::shared()
{
    static DIRUvuz instance;
    return instance;
}

DIRUvuz::Options DIRUvuz::options() const
{
    return ZRPreferences::shared().decode<Options>(QString::fromLatin1(optionsKey)).value_or(Options {});
}

void DIRUvuz::setOptions(const Options& options)
{
    ZRPreferences::shared().perform([&] { ZRPreferences::shared().encode(std::optional<Options>(options), QString::fromLatin1(optionsKey)); });
}

QList<DIRUvuz::HistoryItem> DIRUvuz::HistoryController::search(const QString& text, int maxCount) const
{
    // Searching may be the first use of the history, so this const method has to cast to let
    // load() fill the list.
    const_cast<HistoryController*>(this)->load();
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const auto matches = [&](const HistoryItem& item) {
        // Each word may match in either place: "qt docs" finds a page with "Qt" in its title and
        // "docs" in its address. With no words all_of is true, so every page matches.
        return std::all_of(words.begin(), words.end(), [&](const QString& word) {
            return item.pageTitle.contains(word, Qt::CaseInsensitive) || item.urlString.contains(word, Qt::CaseInsensitive);
        });
    };
    QList<HistoryItem> found;
    // Items are kept newest first, so stopping at maxCount leaves out the oldest matches.
    for (const HistoryItem& item : m_items) {
        if (found.size() >= maxCount)
            break;
        if (matches(item))
            found.append(item);
    }
    return found;
}

void DIRUvuz::HistoryController::recordVisit(const QUrl& url, const QString& pageTitle)
{
    // The stored pages must be in the list before the new one is put in front; save() also refuses
    // to write until they have been loaded.
    load();
    const QString address = url.toString(QUrl::FullyEncoded);
    // Dropping the old entry first keeps an address unique and lets the latest title replace the
    // earlier one. With 1000 pages stored, a new address makes 1001 and the resize drops the last,
    // which is the oldest.
    m_items.removeIf([&](const HistoryItem& item) { return item.urlString == address; });
    m_items.prepend({ pageTitle, address });
    if (m_items.size() > maximumCount)
        m_items.resize(maximumCount);
}

void DIRUvuz::HistoryController::load()
{
    if (m_loaded)
        return;
    // Set before reading, so the file is tried only once, even when it turns out empty or
    // unreadable.
    m_loaded = true;
    for (const QJsonValue& value : readArray(historyFile())) {
        const QString address = value[QLatin1String("url")].toString();
        // Entries without an address are skipped. The file is newest first, so the pages beyond
        // the limit are the oldest.
        if (!address.isEmpty() && m_items.size() < maximumCount)
            m_items.append({ value[QLatin1String("title")].toString(), address });
    }
}

void DIRUvuz::HistoryController::clearAll()
{
    m_items.clear();
    // Marks the empty list as the real one: save() would otherwise return early, and a later
    // load() would bring the old pages back.
    m_loaded = true;
    save();
}

void DIRUvuz::HistoryController::save()
{
    // Until the file has been loaded, the list in memory is empty, and writing it would wipe the
    // stored history.
    if (!m_loaded)
        return;
    QJsonArray array;
    for (const HistoryItem& item : std::as_const(m_items))
        array.append(QJsonObject { { QStringLiteral("title"), item.pageTitle }, { QStringLiteral("url"), item.urlString } });
    writeArray(historyFile(), array);
}

// Bypasses the cached list and leaves it untouched. Entries whose address is empty or invalid are
// left out.
QList<DIRUvuz::Bookmark> DIRUvuz::storedBookmarks()
{
    QList<Bookmark> stored;
    for (const QJsonValue& value : readArray(bookmarksFile())) {
        const QUrl url(value[QLatin1String("url")].toString());
        if (url.isValid() && !url.isEmpty())
            stored.append({ value[QLatin1String("name")].toString(), url, value[QLatin1String("id")].toString() });
    }
    return stored;
}

QList<DIRUvuz::Bookmark> DIRUvuz::bookmarks() const
{
    // The optional tells "not read yet" from "read, but empty", so an empty list is not read again
    // each time.
    if (!m_bookmarks)
        m_bookmarks = storedBookmarks();
    return *m_bookmarks;
}

void DIRUvuz::setBookmarks(const QList<Bookmark>& bookmarks)
{
    // The cached list has to be replaced first, because saveBookmarks() writes whatever
    // bookmarks() returns.
    m_bookmarks = bookmarks;
    saveBookmarks();
}

// Works on a copy of the list, so when no id matches, neither memory nor the file changes.
bool DIRUvuz::updateBookmark(const Bookmark& bookmark)
{
    QList<Bookmark> all = bookmarks();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Bookmark& kept) { return kept.id == bookmark.id; });
    if (found == all.end())
        return false;
    *found = bookmark;
    setBookmarks(all);
    return true;
}

// Going through bookmarks() loads the stored list if nothing has read it yet, so an early call
// writes back the same bookmarks rather than an empty list.
void DIRUvuz::saveBookmarks()
{
    QJsonArray array;
    for (const Bookmark& bookmark : bookmarks())
        array.append(QJsonObject { { QStringLiteral("name"), bookmark.name }, { QStringLiteral("url"), bookmark.url.toString(QUrl::FullyEncoded) },
            { QStringLiteral("id"), bookmark.id } });
    writeArray(bookmarksFile(), array);
}
