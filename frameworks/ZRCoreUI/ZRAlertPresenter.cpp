#include "ZRCoreUI/ZRAlertPresenter.h"

#include "Platform/SharedInstance.h"
#include "ZRCoreUI/ZRWidgetAlertPresenter.h"

using SharedAlertPresenter = Platform::SharedInstance<ZRAlertPresenter, ZRWidgetAlertPresenter>;

ZRAlertPresenter& ZRAlertPresenter::shared() { return SharedAlertPresenter::get(); }

void ZRAlertPresenter::setShared(std::unique_ptr<ZRAlertPresenter> presenter)
{
    SharedAlertPresenter::set(std::move(presenter));
}
