/*
 * Runs the wizard as a window-modal dialog that shows one page for the model's current step. The
 * constructor settles which language model to use, builds the wizard model and the page area, and
 * then follows the wizard model's signals: stepChanged swaps the page, validationChanged refreshes
 * the toolbar, and finished closes the dialog. The buttons only call confirm() and cancel(), so
 * the step itself is never changed here. The language model has to be chosen before the first page
 * is built, because that page's privacy note depends on the choice.
 */
#include "ui/wizard/CustomIntegrationWizardView.h"

#include "Platform/ChatCompletionsLanguageModel.h"
#include "Platform/SecureAddress.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ui/wizard/MatchedResultSelectionView.h"
#include "ui/wizard/RegexGenerationViews.h"
#include "ui/wizard/WizardPages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using Step = CustomIntegrationWizardModel::Step;

CustomIntegrationWizardView::CustomIntegrationWizardView(CustomIntegration* integration, QWidget* parent)
    : CustomIntegrationWizardView(integration, parent, Services())
{
}

CustomIntegrationWizardView::CustomIntegrationWizardView(CustomIntegration* integration, QWidget* parent, Services services)
    : QDialog(parent)
    , m_services(std::move(services))
{
    setWindowTitle(Localized("Custom Integration Wizard"));
    setWindowModality(Qt::WindowModal);
    // Unset services get their defaults before any page can use them. A negative time limit counts
    // as unset, just like 0.
    if (!m_services.captures)
        m_services.captures = WizardResourceCapture::defaultFactory();
    if (m_services.generationTimeLimitMs <= 0)
        m_services.generationTimeLimitMs = WizardRegexGeneration::defaultTimeLimitMs;
    // A language model passed in skips chosenModel(), and with it the stored settings and the
    // question about a remote server. Otherwise that question may run here, before the dialog is
    // on screen.
    m_languageModel = m_services.languageModel ? m_services.languageModel : &chosenModel();
    m_model = new CustomIntegrationWizardModel(integration, m_languageModel->availability(), this);

    m_pageArea = new QWidget(this);
    m_pageArea->setFixedSize(pageWidth, pageHeight);
    m_pageLayout = new QVBoxLayout(m_pageArea);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);

    m_validationError = new QLabel(this);
    QPalette red = m_validationError->palette();
    red.setColor(QPalette::WindowText, QColor(0xc0, 0x1c, 0x28));
    m_validationError->setPalette(red);
    m_cancel = new QPushButton(Localized("Cancel"), this);
    m_confirm = new QPushButton(this);
    m_confirm->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, m_model, &CustomIntegrationWizardModel::cancel);
    connect(m_confirm, &QPushButton::clicked, m_model, &CustomIntegrationWizardModel::confirm);

    auto* toolbar = new QHBoxLayout;
    toolbar->addWidget(m_validationError);
    toolbar->addStretch(1);
    toolbar->addWidget(m_cancel);
    toolbar->addWidget(m_confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pageArea);
    layout->addLayout(toolbar);
    // The dialog follows its layout's size hint and the user cannot resize it. With the page area
    // fixed at 800 by 600, swapping pages does not change it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_model, &CustomIntegrationWizardModel::stepChanged, this, &CustomIntegrationWizardView::showStep);
    connect(m_model, &CustomIntegrationWizardModel::validationChanged, this, &CustomIntegrationWizardView::updateToolbar);
    // reject() emits rejected, which is connected to cancel() below, so a cancelled wizard gets
    // cancel() a second time. The model must not emit finished again once it is closed, or the two
    // would call each other without end.
    connect(m_model, &CustomIntegrationWizardModel::finished, this, [this](bool written) { written ? accept() : reject(); });
    // Closing the window any other way is Cancel: nothing is written.
    connect(this, &QDialog::rejected, m_model, &CustomIntegrationWizardModel::cancel);
    // The connections only report later changes, so the first page has to be put up by hand.
    showStep();
}

CustomIntegrationWizardView::~CustomIntegrationWizardView() = default;

// Returns at once instead of waiting for the wizard to end. The dialog deletes itself on closing,
// so a caller that keeps the pointer should hold it in a QPointer.
CustomIntegrationWizardView* CustomIntegrationWizardView::open(CustomIntegration* integration, QWidget* parent)
{
    auto* wizard = new CustomIntegrationWizardView(integration, parent);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    // Qualified because this class's static open() hides the one in QDialog.
    wizard->QDialog::open();
    return wizard;
}

// The built-in generator unless the settings name a model server; one off this computer is
// used only when the user agrees, since the welcome page says where the links go.
Platform::LanguageModel& CustomIntegrationWizardView::chosenModel()
{
    // Trimmed, so a setting that holds only spaces counts as no server.
    const QUrl server(modelServerPreference.get().trimmed());
    if (server.isEmpty())
        return Platform::LanguageModel::shared();
    // A loopback server is used without asking and leaves m_remoteServer empty, so privacyNote()
    // then says the data is processed on this computer.
    if (!Platform::isLoopbackHost(server.host())) {
        ZRAlert question;
        question.messageText = Localized("Send the sample links to %1?").arg(server.host());
        question.informativeText = Localized("The wizard is set to generate its patterns with the model server at %1, which is not on "
                                             "this computer. The links you enter would be sent there.")
                                       .arg(server.toString(QUrl::RemoveUserInfo));
        question.buttons = { Localized("Send"), Localized("Use the Built-in Generator") };
        // Only the first button, Send, counts as consent. Any other response falls back to the
        // built-in generator for this wizard and leaves the setting as it is.
        if (ZRAlertPresenter::shared().runModal(question).response != ZRAlertFirstButtonReturn) {
            ZRLog(QStringLiteral("Wizard: the remote model server was declined; using the built-in generator"));
            return Platform::LanguageModel::shared();
        }
        m_remoteServer = server.host();
    }
    // The dialog owns this model because the generation pages keep only a reference to it.
    m_ownModel = std::make_unique<Platform::ChatCompletionsLanguageModel>(server, modelNamePreference.get());
    return *m_ownModel;
}

QString CustomIntegrationWizardView::privacyNote() const
{
    if (!m_remoteServer.isEmpty())
        return Localized("Data entered in this wizard is sent to the model server at %1 and is not shared with Maroveld Software.")
            .arg(m_remoteServer);
    return Localized("Data entered in this wizard is processed on this computer and is not shared with Maroveld Software.");
}

void CustomIntegrationWizardView::showStep()
{
    // The old page may be the one whose click moved the wizard on.
    if (m_page) {
        // Hiding takes the old page out of the layout's reckoning at once, so it does not share
        // the area with the new one while its deletion is pending.
        m_page->hide();
        m_page->deleteLater();
    }
    CustomIntegrationWizardModel& model = *m_model;
    switch (model.step()) {
    case Step::appleIntelligenceUnavailable:
        m_page = new AppleIntelligenceUnavailableView(model.missingIntelligenceReason(), m_pageArea);
        break;
    case Step::initial:
        m_page = new InitialView(privacyNote(), m_pageArea);
        break;
    case Step::linkSetup:
        m_page = new LinkSetupView(model, m_pageArea);
        break;
    case Step::linkRegexGeneration:
        // The generation starts in the page's constructor, so building this page a second time
        // would start a second generation.
        m_page = new CommonRegexGenerationView(model, *m_languageModel, m_services.generationTimeLimitMs, m_pageArea);
        break;
    case Step::matchedResultSelection:
        m_page = new MatchedResultSelectionView(model, m_services.captures, m_pageArea);
        break;
    case Step::matchRegexGeneration:
        m_page = new CommonMatchedRegexGenerationView(model, *m_languageModel, m_services.generationTimeLimitMs, m_pageArea);
        break;
    case Step::done:
        // The page copies the result into its labels when it is built, so a changed rule needs a
        // new page. The page is also the context of the connection below, which therefore ends
        // when the page is deleted.
        m_page = new DoneView(model.result(), m_pageArea);
        // A rule that arrives late replaces the one shown.
        connect(m_model, &CustomIntegrationWizardModel::resourceMatchingChanged, m_page, [this] {
            if (m_model->step() == Step::done)
                showStep();
        });
        break;
    }
    m_pageLayout->addWidget(m_page);
    m_page->show();
    updateToolbar();
}

void CustomIntegrationWizardView::updateToolbar()
{
    const std::optional<QString> error = m_model->validationError();
    m_validationError->setText(error.value_or(QString()));
    m_validationError->setVisible(error.has_value());
    // The last page offers only Done, but closing the window there still goes through cancel().
    m_cancel->setVisible(m_model->step() != Step::done);
    m_confirm->setText(m_model->confirmationTitle());
    m_confirm->setEnabled(m_model->validation());
}
