#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Responses: the first button answers 1000, the second 1001, the third 1002.
enum ZRAlertResponse : int {
    ZRAlertFirstButtonReturn = 1000,
    ZRAlertSecondButtonReturn = 1001,
    ZRAlertThirdButtonReturn = 1002,
};

// One modal question, described as data so that a scripted presenter can answer it in tests.
struct ZRAlert {
    enum class Style { Informational, Warning, Critical };

    QString messageText;
    QString informativeText;
    QStringList buttons; // in order; none means a single "OK"
    Style style = Style::Warning;
    bool showsSuppressionButton = false;
    QString suppressionButtonTitle; // empty: "Do not show this message again"
    // A text field below the informative text, with its initial value.
    std::optional<QString> accessoryTextField;
    // The field hides what is typed (a password).
    bool accessoryTextFieldIsSecure = false;

    void addOKButton();
    void addCancelButton();
};

struct ZRAlertResult {
    int response = ZRAlertFirstButtonReturn;
    bool suppressionButtonChecked = false;
    QString textFieldValue;
};
