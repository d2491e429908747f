#pragma once

#include "ui/wizard/CustomIntegrationWizardModel.h"

#include <QWidget>

class QLabel;
class QLineEdit;

// The wizard's welcome page.
class InitialView : public QWidget {
    Q_OBJECT
public:
    // `privacyNote` says where the links go while patterns are generated.
    InitialView(const QString& privacyNote, QWidget* parent = nullptr);
};

// Shown instead of the welcome page when no pattern generator can be used.
class AppleIntelligenceUnavailableView : public QWidget {
    Q_OBJECT
public:
    AppleIntelligenceUnavailableView(const QString& reason, QWidget* parent = nullptr);
};

// The three sample links, each with its own advisory check.
class LinkSetupView : public QWidget {
    Q_OBJECT
public:
    LinkSetupView(CustomIntegrationWizardModel& model, QWidget* parent = nullptr);
    QLineEdit* field(int index) const { return m_fields.at(index); }
    bool showsMessage(int index) const;

private:
    void updateMessage(int index);

    CustomIntegrationWizardModel& m_model;
    QList<QLineEdit*> m_fields;
    QList<QLabel*> m_messages;
};

// The summary; in a debug build it lists what Done will write.
class DoneView : public QWidget {
    Q_OBJECT
public:
    DoneView(const CustomIntegrationWizardModel::Result& result, QWidget* parent = nullptr);
};

namespace WizardPages {
// The wizard's picture, 128 points square, crossed out when the generator is unavailable.
QPixmap symbol(bool crossed, const QPalette& palette);
QLabel* title(const QString& text, QWidget* parent);
}
