/*
 * Checks how text typed into the login prompt becomes a web address, and when that address reaches
 * the caller. One test feeds a table of texts straight to the parser; the other drives the whole
 * dialog through a scripted presenter, where an answer has to be queued before the dialog runs.
 * The record of alerts and the list of opened addresses grow across its three runs, so later
 * counts include earlier ones.
 */
#include "ZRLoginDialog.h"

#include "ScriptedAlertPresenter.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(URLHandlingLoginAddress, TextIsCompletedToAWebAddress)
{
    struct Case {
        QString typed;
        QString expected; // empty: no address
    };
    const Case cases[] = {
        { QStringLiteral("//example.com/login"), QStringLiteral("http://example.com/login") },
        { QStringLiteral("example.com/login"), QStringLiteral("http://example.com/login") },
        { QStringLiteral("  example.com "), QStringLiteral("http://example.com") },
        { QStringLiteral("https://example.com/a?b=c"), QStringLiteral("https://example.com/a?b=c") },
        { QStringLiteral("http://example.com"), QStringLiteral("http://example.com") },
        { QStringLiteral("https://example.com/caf\u00e9"), QStringLiteral("https://example.com/caf%C3%A9") },
        { QStringLiteral("example.com/\U0001F600"), QStringLiteral("http://example.com/%F0%9F%98%80") },
        // Begins with "http" but names no web page: refused rather than guessed at.
        { QStringLiteral("httpexample"), {} },
        { QStringLiteral("javascript:alert(1)"), {} },
        { QString(), {} },
        { QStringLiteral("exa mple.com"), {} },
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = ZRLoginDialog::urlFromText(c.typed);
        // Comparing the fully encoded form pins down the UTF-8 bytes: U+00E9 has to come out as
        // %C3%A9. A missing address becomes an empty QUrl, so it fails the comparison instead of
        // being dereferenced.
        if (c.expected.isEmpty())
            EXPECT_FALSE(url.has_value()) << c.typed.toStdString() << " -> " << url.value_or(QUrl()).toString().toStdString();
        else
            EXPECT_EQ(url.value_or(QUrl()).toString(QUrl::FullyEncoded), c.expected) << c.typed.toStdString();
    }
}

TEST(URLHandlingLoginAddress, ConfirmedAddressIsOpenedLaterAndAnInvalidOneExplained)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    QList<QUrl> opened;
    alerts.answer(ZRAlertFirstButtonReturn, false, QStringLiteral("//example.com/login"));
    ZRLoginDialog::run(nullptr, [&](const QUrl& url) { opened.append(url); });
    ASSERT_EQ(alerts.asked().size(), 1);
    EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("Enter URL to load:"));
    EXPECT_EQ(alerts.lastAlert().buttons, QStringList({ QStringLiteral("Go"), QStringLiteral("Cancel") }));
    EXPECT_TRUE(alerts.lastAlert().accessoryTextField.has_value());
    EXPECT_TRUE(opened.isEmpty()); // not from inside the alert's answer
    // The callback comes from the event loop, so the list stays empty until events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, QList<QUrl> { QUrl(QStringLiteral("http://example.com/login")) });

    alerts.answer(ZRAlertFirstButtonReturn, false, QStringLiteral("javascript:alert(1)"));
    ZRLoginDialog::run(nullptr, [&](const QUrl& url) { opened.append(url); });
    // One prompt from the first run, then a prompt and an explanation from this one: 1 + 2 = 3.
    ASSERT_EQ(alerts.asked().size(), 3);
    EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("This URL seems to be invalid."));
    EXPECT_EQ(alerts.lastAlert().informativeText, QStringLiteral("Please, enter the full URL including the http:// prefix."));
    EXPECT_EQ(alerts.lastAlert().buttons, QStringList { QStringLiteral("OK") });

    // The text is a valid address, so the second button, Cancel, has to be what stops it. The
    // prompt brings the count to 4 with no explanation after it, and the opened list keeps its one
    // entry.
    alerts.answer(ZRAlertSecondButtonReturn, false, QStringLiteral("example.com"));
    ZRLoginDialog::run(nullptr, [&](const QUrl& url) { opened.append(url); });
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts.asked().size(), 4);
    EXPECT_EQ(opened.size(), 1);
}
