#pragma once

#include "ZRIntroPageViewController.h"

class QLabel;

// The assistant's offer of the conversion program, shown while it is not installed.
class VantileOfferViewController : public ZRIntroPageViewController {
    Q_OBJECT
public:
    explicit VantileOfferViewController(QWidget* parent = nullptr);

    void buyOrInstall();
    void downloadFreeTrial();

    QPushButton* _buyOrInstallButton = nullptr;
    QPushButton* _downloadFreeTrialButton = nullptr;
    QLabel* _detailLabel = nullptr;
};
