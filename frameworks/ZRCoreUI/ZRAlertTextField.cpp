/*
 * Adds a text field to the caller's alert, sends it to the shared presenter and turns the result
 * into an optional string, either directly or through a completion.
 */
#include "ZRCoreUI/ZRAlertTextField.h"

#include "ZRCoreUI/ZRAlertPresenter.h"

namespace ZRAlertTextField {

namespace {
std::optional<QString> enteredText(const ZRAlertResult& result)
{
    if (result.response != ZRAlertFirstButtonReturn)
        return std::nullopt;
    // An empty field still gives a string, so callers can tell it from a dismissed question.
    return result.textFieldValue;
}
} // namespace

std::optional<QString> runModal(ZRAlert alert, const QString& text)
{
    alert.accessoryTextField = text;
    return enteredText(ZRAlertPresenter::shared().runModal(alert));
}

void present(ZRAlert alert, const QString& text, QWidget* window, std::function<void(const std::optional<QString>&)> completion)
{
    alert.accessoryTextField = text;
    ZRAlertPresenter::shared().present(alert, window, [completion = std::move(completion)](const ZRAlertResult& result) {
        // Calling an empty std::function would throw, so callers may pass none.
        if (completion)
            completion(enteredText(result));
    });
}

} // namespace ZRAlertTextField
