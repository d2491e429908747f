#pragma once

#include "PlomtideUI/PTReportSendingViewController.h"
#include "TrovikCore/settings/ZRError.h"
#include "ZRCore/ZRPreference.h"

#include <optional>

class QLineEdit;
class ZRDownloader;

// The "Report a Link" page of the support dialog: the link that does not download, the
// user's message and address, and, when the report comes from a failed download, its error.
class ZRURLReportingController : public PTReportSendingViewController {
    Q_OBJECT
public:
    // The maker's support server; reports go to its "/support/report/trovik_url/".
    static inline const ZRPreference<QString> supportServer { "ZRSupportServer", QStringLiteral("https://www.maroveld.com") };

    explicit ZRURLReportingController(QWidget* parent = nullptr);

    QString pageTitle() const override;
    QLineEdit* urlField() const { return _urlField; }

    // Empties the form: no link, no message, no error.
    void clear();
    // The form for a failed download: its link, its error.
    void fill(const ZRDownloader& downloader);

    // What a report sends, by field name.
    QMap<QString, QString> reportFields() const override;

protected:
    void send() override;
    QUrl reportURL() const override;

private:
    QLineEdit* _urlField = nullptr;
    std::optional<ZRError> _error;
};
