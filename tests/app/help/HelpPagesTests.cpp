/*
 * Checks that the help book and the code that points into it agree. One test scans the source
 * folders with regular expressions for named pages and anchors and looks each up through the
 * help-book manager, another follows the links between the pages, and the last compares the pages
 * beside the built application with their sources. The fixture directs the manager to the build's
 * share folder through an environment variable and puts the old value back afterwards.
 */
#include "ZRCore/HelpBookManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {
struct HelpReference {
    QString page;      // with its extension
    QString anchor;    // empty: the page itself
    QString namedIn;   // source file, for the failure message

    // The source file is left out on purpose of comparing, so the same page and anchor named in
    // two files count as equal.
    bool operator==(const HelpReference& other) const { return page == other.page && anchor == other.anchor; }
};

// A file that cannot be opened reads as empty text, so a scan of it simply finds no match.
QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every help page and anchor the code names: pages opened through the help-book manager or the
// queue's help service, and "help:" links.
QList<HelpReference> referencesInSources()
{
    // Captures the page name, its extension and, if the call ends in a further string literal, the
    // anchor. Literals may be bare or wrapped in QStringLiteral. Arguments may stand between
    // extension and anchor, but the search does not cross a semicolon into the next statement. For
    // example openPage("import", "html") gives import.html without an anchor.
    static const QRegularExpression opened(
        QStringLiteral(R"re((?:openPage|openHelpPage)\(\s*(?:QStringLiteral\()?"([^"]+)"\)?\s*,\s*(?:QStringLiteral\()?"([^"]+)"\)?(?:[^;]*?,\s*(?:QStringLiteral\()?"([^"]*)"\)?\s*\))?)re"));
    // Here the page is written with its extension already: "help:index.html#top" gives index.html
    // and top, and without a # the second capture is empty.
    static const QRegularExpression linked(QStringLiteral(R"re("help:([A-Za-z0-9_.-]+)(?:#([A-Za-z0-9_-]+))?)re"));
    QList<HelpReference> found;
    for (const char* folder : { "src", "frameworks" }) {
        QDirIterator files(QStringLiteral(TROVIK_SOURCE_DIR) + QLatin1Char('/') + QLatin1String(folder),
            { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString text = read(path);
            for (auto match = opened.globalMatch(text); match.hasNext();) {
                const QRegularExpressionMatch m = match.next();
                // The name and extension are joined to the same form that "help:" links use, so
                // both kinds of reference can be checked alike.
                found.append({ m.captured(1) + QLatin1Char('.') + m.captured(2), m.captured(3), path });
            }
            for (auto match = linked.globalMatch(text); match.hasNext();) {
                const QRegularExpressionMatch m = match.next();
                found.append({ m.captured(1), m.captured(2), path });
            }
        }
    }
    return found;
}

// Looks for the literal text id="..." with double quotes, so the pages must write their anchors in
// just that form.
bool hasAnchor(const QString& pageText, const QString& anchor)
{
    return pageText.contains(QStringLiteral("id=\"%1\"").arg(anchor));
}

class HelpPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = qgetenv("TROVIK_RESOURCES_DIR");
        qputenv("TROVIK_RESOURCES_DIR", TROVIK_BUILD_SHARE_DIR);
    }
    void TearDown() override
    {
        // qgetenv() gives an empty value both for an unset variable and for an empty one, and
        // either is restored as unset.
        if (m_previous.isEmpty())
            qunsetenv("TROVIK_RESOURCES_DIR");
        else
            qputenv("TROVIK_RESOURCES_DIR", m_previous);
    }

    static QString bookFolder() { return *HelpBookManager::shared().bookFolder(); }

private:
    QByteArray m_previous;
};
} // namespace

TEST_F(HelpPages, EveryPageAndAnchorTheCodeNamesIsInTheBook)
{
    const QList<HelpReference> references = referencesInSources();
    QSet<QString> pages;
    // Collected first because the loop further down would pass without checking anything if the
    // expressions stopped matching.
    for (const HelpReference& reference : references)
        pages.insert(reference.page);
    // The scan itself must see the pages it is known to name.
    for (const char* known : { "reporting.html", "import.html", "index.html" })
        EXPECT_TRUE(pages.contains(QString::fromLatin1(known))) << known;

    for (const HelpReference& reference : references) {
        // Splits at the last dot, as pagePath() takes name and extension apart: import.html
        // becomes "import" and "html".
        const qsizetype dot = reference.page.lastIndexOf(QLatin1Char('.'));
        const std::optional<QString> path
            = HelpBookManager::shared().pagePath(reference.page.left(dot), reference.page.mid(dot + 1));
        // Has to end the test on failure, since the path is dereferenced for the anchor check.
        ASSERT_TRUE(path.has_value()) << reference.page.toStdString() << " named in " << reference.namedIn.toStdString();
        if (!reference.anchor.isEmpty()) {
            EXPECT_TRUE(hasAnchor(read(*path), reference.anchor))
                << reference.page.toStdString() << "#" << reference.anchor.toStdString() << " named in " << reference.namedIn.toStdString();
        }
    }
}

TEST_F(HelpPages, LinksBetweenPagesResolve)
{
    // Excluding the colon leaves out links with a scheme, such as https:, and excluding a leading
    // # leaves out links within the same page. What remains is a file name with an optional
    // anchor.
    static const QRegularExpression link(QStringLiteral(R"re(href="([^"#:]+)(?:#([^"]+))?")re"));
    const QDir book(bookFolder());
    const QStringList pages = book.entryList({ QStringLiteral("*.html") }, QDir::Files);
    // An empty folder would otherwise let the loop pass with no link checked.
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& page : pages) {
        for (auto match = link.globalMatch(read(book.filePath(page))); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            const QString target = book.filePath(m.captured(1));
            ASSERT_TRUE(QFileInfo::exists(target)) << page.toStdString() << " links to " << m.captured(1).toStdString();
            if (!m.captured(2).isEmpty()) {
                // The anchor is searched in the page linked to, not in the one that holds the
                // link.
                EXPECT_TRUE(hasAnchor(read(target), m.captured(2))) << page.toStdString() << " links to " << m.captured(0).toStdString();
            }
        }
    }
}

TEST_F(HelpPages, TheBuiltApplicationFindsEverySourcePage)
{
    // The application looks one level above its own folder, as it does when installed.
    const QDir beside(QStringLiteral(TROVIK_APP_DIR "/../share/trovik/help"));
    const QDir sources(QStringLiteral(TROVIK_SOURCE_DIR "/resources/help"));
    const QStringList pages = sources.entryList(QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& page : pages) {
        ASSERT_TRUE(beside.exists(page)) << page.toStdString();
        // Comparing the text catches an outdated copy as well as a missing one. The check runs
        // from the sources outwards, so an extra file beside the application is not noticed.
        EXPECT_EQ(read(beside.filePath(page)), read(sources.filePath(page))) << page.toStdString();
    }
}
