#pragma once

#include "PlomtideUI/PTReportSendingViewController.h"

// "Help": most questions are answered by the help pages, which this page opens. It sends nothing.
class PTShowHelpSupportViewController : public PTReportSendingViewController {
    Q_OBJECT
public:
    explicit PTShowHelpSupportViewController(QWidget* parent = nullptr);

    QString pageTitle() const override;
};
