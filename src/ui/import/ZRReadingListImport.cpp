/*
 * Turns a bookmarks file picked by the user into a batch of web links for the intake engine. run
 * takes a path from the installed chooser or the open panel and hands it to importFile, which has
 * read parse the file and shows a message for each outcome. Parsing only returns a value, so
 * nothing is queued until the user answers the last question with OK. The installed chooser is the
 * one piece of state kept between calls.
 */
#include "ZRReadingListImport.h"

#include "ui/util/ZRIntakeEngine.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRPropertyList.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QDir>
#include <QFileDialog>
#include <QVariantList>
#include <QVariantMap>

namespace {
const QString readingListTitle = QStringLiteral("com.apple.ReadingList");

// Built on first use and empty until setFileChooser fills it; run takes an empty chooser as the
// request for the open panel.
ZRReadingListImport::FileChooser& fileChooser()
{
    static ZRReadingListImport::FileChooser chooser;
    return chooser;
}

// A list whose every element is a dictionary, or nullopt.
std::optional<QList<QVariantMap>> dictionaries(const QVariant& value)
{
    // The stored type is tested before converting, because toList gives an empty list for a value
    // it cannot convert, and that would pass for a well-formed empty list. A missing key arrives
    // as an invalid variant and fails here too.
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<QVariantMap> result;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        result.append(element.toMap());
    }
    return result;
}

std::optional<QUrl> webLink(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString || !value.toString().startsWith(QLatin1String("http")))
        return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    // Only http and https reach the queue, not every scheme that happens to begin so.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void tell(const QString& message, QWidget* window)
{
    ZRAlert alert;
    alert.messageText = message;
    alert.buttons = { Localized("OK") };
    ZRAlertPresenter::shared().present(alert, window, [](const ZRAlertResult&) {});
}
} // namespace

ZRReadingListImport::Reading ZRReadingListImport::read(const QString& path)
{
    const ZRPropertyList::Result plist = ZRPropertyList::readFile(path);
    // The empty braces keep Reading's default outcome, Unreadable.
    if (!plist.ok() || plist.value.typeId() != QMetaType::QVariantMap)
        return {};
    const std::optional<QList<QVariantMap>> children = dictionaries(plist.value.toMap().value(QStringLiteral("Children")));
    if (!children)
        return { Outcome::NoReadingList, {} };
    for (const QVariantMap& entry : *children) {
        const QVariant title = entry.value(QStringLiteral("Title"));
        if (title.typeId() != QMetaType::QString || title.toString() != readingListTitle)
            continue;
        // The first entry with the matching title decides the result: if its children are
        // malformed the search ends instead of trying later entries.
        const std::optional<QList<QVariantMap>> items = dictionaries(entry.value(QStringLiteral("Children")));
        if (!items)
            return { Outcome::NoReadingList, {} };
        // Items without a usable link are skipped, not treated as errors: three items of which one
        // lacks URLString give Links with two entries, while no usable item leaves NoLinks.
        Reading reading { Outcome::NoLinks, {} };
        for (const QVariantMap& item : *items)
            if (const std::optional<QUrl> link = webLink(item.value(QStringLiteral("URLString"))))
                reading.links.append(*link);
        if (!reading.links.isEmpty())
            reading.outcome = Outcome::Links;
        return reading;
    }
    return { Outcome::NoReadingList, {} };
}

void ZRReadingListImport::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

std::optional<QString> ZRReadingListImport::chooseFileWithOpenPanel(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(parent,
        Localized("Please select the Bookmarks.plist file to grant Trovik access to it:"), QDir::homePath(),
        Localized("Property Lists (*.plist)"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void ZRReadingListImport::run(QWidget* window)
{
    const FileChooser& chooser = fileChooser();
    const std::optional<QString> path = chooser ? chooser(window) : chooseFileWithOpenPanel(window);
    if (path)
        importFile(*path, window);
}

void ZRReadingListImport::importFile(const QString& path, QWidget* window)
{
    const Reading reading = read(path);
    switch (reading.outcome) {
    case Outcome::Unreadable:
        tell(Localized("Trovik is unable to locate or read Safari bookmarks."), window);
        return;
    case Outcome::NoReadingList:
        tell(Localized("Cannot find reading list in bookmark data."), window);
        return;
    case Outcome::NoLinks:
        tell(Localized("There are no links on the reading list."), window);
        return;
    case Outcome::Links:
        break;
    }
    ZRAlert alert;
    alert.messageText = Localized("There are %i links on the reading list. Do you want to open them?").replace(QLatin1String("%i"), QString::number(reading.links.size()));
    alert.informativeText = Localized("Trovik will now process them.");
    alert.buttons = { Localized("OK"), Localized("Cancel") };
    // The handler holds its own copy of the links, so it does not depend on the local reading
    // still existing when the answer comes.
    ZRAlertPresenter::shared().present(alert, window, [links = reading.links](const ZRAlertResult& result) {
        if (result.response == ZRAlertFirstButtonReturn)
            ZRIntakeEngine::shared().processLinks(links);
    });
}
