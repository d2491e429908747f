#pragma once

#include "ZRCoreUI/ZRAlert.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Questions that ask for one line of text, through the shared alert presenter. The answer is
// the entered text when the first button is chosen, nothing for any other button.
namespace ZRAlertTextField {

std::optional<QString> runModal(ZRAlert alert, const QString& text);
// A sheet on `window` when it is visible, otherwise modal (see ZRAlertPresenter::present).
void present(ZRAlert alert, const QString& text, QWidget* window, std::function<void(const std::optional<QString>&)> completion);

} // namespace ZRAlertTextField
