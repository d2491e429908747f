#pragma once

#include "ZRCoreUI/ZRAlert.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The window of one alert: style icon, message, informative text, an optional text field
// and suppression check box, and the buttons with the first one as default.
class ZRAlertDialog : public QDialog {
    Q_OBJECT
public:
    explicit ZRAlertDialog(const ZRAlert& alert, QWidget* parent = nullptr);

    // The message and informative text are at least this many average characters wide.
    static constexpr int readableLineLength = 50;

    // The buttons in the alert's order; the first answers ZRAlertFirstButtonReturn.
    const QList<QPushButton*>& buttons() const { return m_buttons; }
    QCheckBox* suppressionButton() const { return m_suppressionButton; }
    QLineEdit* textField() const { return m_textField; }

    ZRAlertResult alertResult() const;

    void reject() override;

private:
    void addButtons(const QStringList& titles);

    QList<QPushButton*> m_buttons;
    QCheckBox* m_suppressionButton = nullptr;
    QLineEdit* m_textField = nullptr;
    int m_cancelResponse = -1; // the response of Escape; none when no button cancels
};
