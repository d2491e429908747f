/*
 * Resolves a help page name to a file inside a book folder and hands that file to the desktop. A
 * help link goes through handleURL, which splits it into page, extension, book and anchor, then
 * openPage, which relies on pagePath for the checks. Books are looked up in a shared table filled
 * by registerBook.
 */
#include "ZRCore/HelpBookManager.h"

#include "Platform/Workspace.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QUrlQuery>

namespace {
const QString helpScheme = QStringLiteral("help");
}

HelpBookManager& HelpBookManager::shared()
{
    static HelpBookManager manager;
    return manager;
}

// Registering an identifier again replaces its folder.
void HelpBookManager::registerBook(const QString& identifier, const QString& folder) { m_books.insert(identifier, folder); }

std::optional<QString> HelpBookManager::bookFolder(const std::optional<QString>& identifier) const
{
    if (!identifier)
        return ZRStandardLocations::resourcesDirectory() + QStringLiteral("/help");
    // An unknown identifier gives nothing instead of falling back to the application's own book.
    const auto found = m_books.constFind(*identifier);
    if (found == m_books.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QString> HelpBookManager::pagePath(const QString& named, const QString& pathExtension, const std::optional<QString>& in) const
{
    const std::optional<QString> folder = bookFolder(in);
    const QString fileName = pathExtension.isEmpty() ? named : named + QLatin1Char('.') + pathExtension;
    // A page is one file name: links from outside must not reach other files.
    if (!folder || named.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QChar(0)) || fileName.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QFileInfo page(QDir(*folder).filePath(fileName));
    // Canonical paths resolve symbolic links, so a link in the book that leads elsewhere is
    // refused. The added slash keeps a sibling such as "help-old" from matching "help". A missing
    // folder has an empty canonical path.
    const QString book = QFileInfo(*folder).canonicalFilePath();
    if (!page.isFile() || book.isEmpty() || !page.canonicalFilePath().startsWith(book + QLatin1Char('/')))
        return std::nullopt;
    return page.canonicalFilePath();
}

bool HelpBookManager::openPage(const QString& named, const QString& pathExtension, const std::optional<QString>& in, const QString& anchor)
{
    const std::optional<QString> path = pagePath(named, pathExtension, in);
    if (!path) {
        ZRLog(QStringLiteral("Help page not found: ") + named + QLatin1Char('.') + pathExtension);
        return false;
    }
    QUrl url = QUrl::fromLocalFile(*path);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return Platform::Workspace::shared().open(url);
}

bool HelpBookManager::canHandleURL(const QUrl& url) const { return url.scheme() == helpScheme && !url.path().isEmpty(); }

bool HelpBookManager::handleURL(const QUrl& url)
{
    if (!canHandleURL(url))
        return false;
    // For "help:intro.html#setup" the dot is at 5, giving page "intro", extension "html" and
    // anchor "setup"; "help:intro" has no dot and gets "html".
    const QString file = url.path();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString book = QUrlQuery(url).queryItemValue(QStringLiteral("book"), QUrl::FullyDecoded);
    return openPage(dot > 0 ? file.left(dot) : file, dot > 0 ? file.mid(dot + 1) : QStringLiteral("html"),
        book.isEmpty() ? std::nullopt : std::optional<QString>(book), url.fragment(QUrl::FullyDecoded));
}
