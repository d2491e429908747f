#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <optional>

// Opens help pages, plain files of a help book folder, with the desktop's handler.
// The application's own book is the "help" folder of its resources; other books are
// registered by identifier. Links of the form "help:<page>.html#<anchor>" (with an optional
// "?book=identifier") name a page too.
class HelpBookManager {
public:
    static HelpBookManager& shared();

    void registerBook(const QString& identifier, const QString& folder);
    // The book's folder; the application's own when no identifier is given.
    std::optional<QString> bookFolder(const std::optional<QString>& identifier = std::nullopt) const;

    bool canHandleURL(const QUrl& url) const;
    bool handleURL(const QUrl& url);
    // False when the page is not one file name inside the book or does not exist, or when
    // nothing could open it.
    bool openPage(const QString& named, const QString& pathExtension, const std::optional<QString>& in = std::nullopt,
        const QString& anchor = QString());
    std::optional<QString> pagePath(const QString& named, const QString& pathExtension,
        const std::optional<QString>& in = std::nullopt) const;

private:
    QHash<QString, QString> m_books;
};
