/*
 * Turns symbol names into icons from the desktop's theme. icon() passes its argument through
 * themeIconName(), which looks it up in one constant table and falls back on the name it was
 * given, and then asks QIcon::fromTheme() for the result. Nothing on the way reports a name the
 * theme lacks; it shows only as a null QIcon, which callers have to expect.
 */
#include "ZRCoreUI/ZRSystemImage.h"

#include <QHash>

namespace ZRSystemImage {

namespace {

// The table is built on the first call and lives until the program ends, so returning a reference
// to it is sound. C++ runs the initialisation of a local static once even if several threads
// arrive together, and the table is only read after that.
const QHash<QString, QString>& themeNames()
{
    // Keys match as whole strings, so a filled variant needs its own entry: "trash.fill" is not
    // found through "trash". Keys should stay unique, since a QHash holds one value for each.
    // Values may repeat, as with "plus" and "plus.circle", which both give "list-add", so a theme
    // name cannot be traced back to one symbol.
    static const QHash<QString, QString> names {
        { QStringLiteral("xmark.circle"), QStringLiteral("edit-clear") },
        { QStringLiteral("xmark.circle.fill"), QStringLiteral("edit-clear") },
        { QStringLiteral("trash"), QStringLiteral("edit-delete") },
        { QStringLiteral("gearshape.2"), QStringLiteral("preferences-system") },
        { QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning") },
        { QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning") },
        { QStringLiteral("exclamationmark.arrow.triangle.2.circlepath"), QStringLiteral("view-refresh") },
        { QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok") },
        { QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok") },
        { QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh") },
        { QStringLiteral("arrow.right"), QStringLiteral("go-next") },
        { QStringLiteral("arrow.right.circle"), QStringLiteral("go-next") },
        { QStringLiteral("chevron.right"), QStringLiteral("go-next") },
        { QStringLiteral("play.circle"), QStringLiteral("media-playback-start") },
        { QStringLiteral("play.rectangle"), QStringLiteral("video-x-generic") },
        { QStringLiteral("film"), QStringLiteral("video-x-generic") },
        { QStringLiteral("music.note.tv"), QStringLiteral("multimedia-player") },
        { QStringLiteral("speaker.wave.2"), QStringLiteral("audio-volume-medium") },
        { QStringLiteral("speaker.wave.3"), QStringLiteral("audio-volume-high") },
        { QStringLiteral("speaker.slash"), QStringLiteral("audio-volume-muted") },
        { QStringLiteral("microphone.dynamic.on.stand"), QStringLiteral("audio-input-microphone") },
        { QStringLiteral("captions.bubble"), QStringLiteral("media-view-subtitles") },
        { QStringLiteral("folder"), QStringLiteral("folder") },
        { QStringLiteral("document.on.document"), QStringLiteral("edit-copy") },
        { QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy") },
        { QStringLiteral("square.and.arrow.up"), QStringLiteral("document-export") },
        { QStringLiteral("desktopcomputer.and.arrow.down"), QStringLiteral("document-save") },
        { QStringLiteral("pencil"), QStringLiteral("document-edit") },
        { QStringLiteral("plus"), QStringLiteral("list-add") },
        { QStringLiteral("plus.circle"), QStringLiteral("list-add") },
        { QStringLiteral("minus"), QStringLiteral("list-remove") },
        { QStringLiteral("tag"), QStringLiteral("tag") },
        { QStringLiteral("network"), QStringLiteral("network-workgroup") },
        { QStringLiteral("link"), QStringLiteral("insert-link") },
        { QStringLiteral("key"), QStringLiteral("dialog-password") },
        { QStringLiteral("ladybug"), QStringLiteral("tools-report-bug") },
        { QStringLiteral("apple.terminal"), QStringLiteral("utilities-terminal") },
        { QStringLiteral("books.vertical"), QStringLiteral("accessories-dictionary") },
        { QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("view-filter") },
        { QStringLiteral("ellipsis"), QStringLiteral("view-more") },
        { QStringLiteral("app.grid"), QStringLiteral("view-app-grid") },
        { QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent") },
        { QStringLiteral("safari"), QStringLiteral("applications-internet") },
        { QStringLiteral("square.and.arrow.down"), QStringLiteral("document-import") },
        { QStringLiteral("pause.circle"), QStringLiteral("media-playback-pause") },
        { QStringLiteral("clock"), QStringLiteral("appointment-soon") },
        { QStringLiteral("macwindow"), QStringLiteral("window-new") },
        { QStringLiteral("questionmark.circle"), QStringLiteral("help-contents") },
        { QStringLiteral("doc.text"), QStringLiteral("text-x-generic") },
        { QStringLiteral("lifepreserver"), QStringLiteral("help-faq") },
        { QStringLiteral("info.circle"), QStringLiteral("help-about") },
        { QStringLiteral("power"), QStringLiteral("application-exit") },
    };
    return names;
}

} // namespace

QString themeIconName(const QString& systemImageName)
{
    // The second argument is the default for a name without an entry. "pencil" becomes
    // "document-edit", while "edit-copy", which is no key, comes back unchanged, so a caller may
    // also pass a theme name directly.
    return themeNames().value(systemImageName, systemImageName);
}

QIcon icon(const QString& systemImageName)
{
    // An empty name has no entry and would come back empty from the table, so the theme is not
    // asked at all.
    if (systemImageName.isEmpty())
        return {};
    // No icon is cached here: each call asks the theme anew, so a call after a theme change is
    // answered from the new theme.
    return QIcon::fromTheme(themeIconName(systemImageName));
}

} // namespace ZRSystemImage
