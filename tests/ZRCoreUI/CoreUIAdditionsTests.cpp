/*
 * Checks small interface helpers one by one: menu items that run a handler, icon names for
 * symbols, the search for an enclosing widget of a given type, and a shared flag that announces
 * its changes. Much of it concerns what happens when something is absent, such as an empty
 * handler, an unknown symbol or no matching parent.
 */
#include "ZRCore/ZRPreferences.h"
#include "ZRCoreUI/ZRMenuAdditions.h"
#include "ZRCoreUI/ZRMenuItem.h"
#include "ZRCoreUI/ZRMessageCenter.h"
#include "ZRCoreUI/ZRSystemImage.h"
#include "ZRCoreUI/ZRViewAdditions.h"

#include <QFrame>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(MenuItem, RunsItsHandlerWhenChosen)
{
    QMenu menu;
    int cleared = 0;
    QAction* item = ZRMenuAdditions::addItem(&menu, QStringLiteral("Clear Finished Downloads"), [&] { ++cleared; },
                                             QStringLiteral("xmark.circle"));
    QAction* holder = ZRMenuAdditions::addItem(&menu, QStringLiteral("Priority"), {}, QStringLiteral("line.3.horizontal.decrease"));
    EXPECT_EQ(menu.actions(), (QList<QAction*> { item, holder }));
    item->trigger();
    // This item has an empty handler. Triggering it must do nothing, so the count stays at 1.
    holder->trigger();
    EXPECT_EQ(cleared, 1);

    ZRMenuItem plain(QStringLiteral("High"), QString(), [&] { cleared += 10; });
    plain.trigger();
    // One run of the second handler takes the count from 1 to 11.
    EXPECT_EQ(cleared, 11);
    EXPECT_TRUE(plain.icon().isNull());
}

TEST(SystemImage, NamesThemeIconsForKnownSymbols)
{
    EXPECT_EQ(ZRSystemImage::themeIconName(QStringLiteral("exclamationmark.triangle")), QStringLiteral("dialog-warning"));
    EXPECT_EQ(ZRSystemImage::themeIconName(QStringLiteral("trash")), QStringLiteral("edit-delete"));
    // A symbol without a mapping comes back unchanged as the icon name.
    EXPECT_EQ(ZRSystemImage::themeIconName(QStringLiteral("no.such.symbol")), QStringLiteral("no.such.symbol"));
    EXPECT_TRUE(ZRSystemImage::icon(QString()).isNull());
}

TEST(EnclosingView, FindsTheNearestHolderOfTheType)
{
    QWidget window;
    auto* outer = new QFrame(&window);
    auto* inner = new QFrame(outer);
    auto* leaf = new QWidget(inner);
    EXPECT_EQ(enclosingView<QFrame>(leaf), inner);
    // The search starts at the parent, so a frame does not find itself. The window is a plain
    // QWidget, which leaves the outermost frame without a match.
    EXPECT_EQ(enclosingView<QFrame>(inner), outer);
    EXPECT_EQ(enclosingView<QFrame>(outer), nullptr);
}

TEST(MessageCenter, HoldsTheLatestAnswerForThisRunOnly)
{
    ZRMessageCenter& center = ZRMessageCenter::shared();
    QSignalSpy changes(&center, &ZRMessageCenter::severalUpdatesBehindChanged);
    EXPECT_FALSE(center.isSeveralUpdatesBehind());
    center.setSeveralUpdatesBehind(true);
    // Setting the same value again must not signal, hence the single change counted below.
    center.setSeveralUpdatesBehind(true);
    EXPECT_TRUE(center.isSeveralUpdatesBehind());
    EXPECT_EQ(changes.size(), 1);
    // A stale answer must not gate a later run, whose feed may say otherwise or be gone.
    EXPECT_TRUE(ZRPreferences::shared().storedValues().isEmpty() || !ZRPreferences::shared().contains(QStringLiteral("ZRMessageCenterIsSeveralUpdatesBehind")));
    center.setSeveralUpdatesBehind(false);
}
