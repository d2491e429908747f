#pragma once

#include <QFrame>

class QPushButton;

// The strip above the page that says the page's site is supported by the engine itself, with
// its four actions: queue the page directly, hide the strip, never show it again, read more.
class ZRUGESupportedSiteWarningView : public QFrame {
    Q_OBJECT
public:
    explicit ZRUGESupportedSiteWarningView(QWidget* parent = nullptr);

    QPushButton* addCurrentLinkButton() const { return m_add; }
    QPushButton* hideButton() const { return m_hide; }
    QPushButton* dontShowAgainButton() const { return m_dontShowAgain; }
    QPushButton* moreInformationButton() const { return m_moreInformation; }

private:
    QPushButton* m_add;
    QPushButton* m_hide;
    QPushButton* m_dontShowAgain;
    QPushButton* m_moreInformation;
};
