#pragma once

#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController.h"

#include <QMainWindow>
#include <memory>

class QPlainTextEdit;

// The one console window: while it exists it receives the lines running integrations log,
// each prefixed with the seconds since the console was made. Lines may come from any thread;
// they reach the text on the GUI thread in the order they were logged. The window keeps its
// text when closed and comes back with it; its size and place are kept across launches.
class ZRCustomIntegrationsPreferencesBaseViewController::ConsoleViewController : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("com.maroveld.custom.integrations.console");

    // Brings the console to the front, making it first when there is none.
    static ConsoleViewController* show();
    // The console, or null when none exists.
    static ConsoleViewController* existing();
    ~ConsoleViewController() override;

    QPlainTextEdit* textView() const { return m_textView; }
    QString text() const;
    // Empties the text; times still count from the console's creation.
    void clear();

    // "%03.2f - ": at least three characters, two decimals.
    static QString linePrefix(double seconds);

private:
    ConsoleViewController();
    struct Feed;

    QPlainTextEdit* m_textView = nullptr;
    std::shared_ptr<Feed> m_feed;
};
