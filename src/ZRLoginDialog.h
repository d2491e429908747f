#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

// Asks for the address of a page to sign in on, and hands the completed address on.
class ZRLoginDialog {
public:
    using OpenLoginPage = std::function<void(const QUrl&)>;

    // A sheet on `window` when it is visible, application-modal otherwise. An address that
    // cannot be completed gets the invalid-URL alert; `openLoginPage` runs later on the GUI thread.
    static void run(QWidget* window, OpenLoginPage openLoginPage);

    // The typed text completed to a web address: non-ASCII characters escaped, "http:" put in
    // front of "//…" and "http://" in front of anything that does not begin with "http".
    static std::optional<QUrl> urlFromText(const QString& text);
    static QString escapingNonASCIICharacters(const QString& text);
};
