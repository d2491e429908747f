#pragma once

#include "PlomtideUI/PTSupportDialogWindowController.h"

#include <QWidget>

// The notice above the support dialog's pages while the maker is on vacation.
class ZRVacationWarningViewController : public QWidget {
    Q_OBJECT
public:
    explicit ZRVacationWarningViewController(const PTSupportDialogWindowController::DateRange& dateRange, QWidget* parent = nullptr);

    QString text() const;

    void showHelp();

private:
    QString m_text;
};
