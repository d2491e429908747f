#pragma once

#include "PlomtideUI/PTReportSendingViewController.h"
#include "ZRCore/ZRPreference.h"

#include <functional>

// "Contact Support": a question in the user's own words, sent with the text the application
// adds to every generic message (its settings summary).
class PTGenericSupportViewController : public PTReportSendingViewController {
    Q_OBJECT
public:
    static inline const ZRPreference<QString> supportURL { "PTGenericSupportURL", QStringLiteral("https://www.maroveld.com/support/contact/") };
    // Read anew for every message; none adds nothing.
    static inline std::function<QString()> additionalReportStringProvider;

    explicit PTGenericSupportViewController(QWidget* parent = nullptr);

    QMap<QString, QString> reportFields() const override;

protected:
    QUrl reportURL() const override { return QUrl(supportURL.get()); }
};
