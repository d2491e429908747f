#pragma once

class ZRIntroPageViewController;

// What a page of the first-launch assistant asks of the window that shows it.
class ZRIntroPageControllerDelegate {
public:
    virtual ~ZRIntroPageControllerDelegate() = default;
    virtual void pageViewControllerDidRequestNextPage(ZRIntroPageViewController* page) = 0;
    virtual void pageViewControllerDidRequestPreviousPage(ZRIntroPageViewController* page) = 0;
    virtual void pageViewControllerDidRequestSkip(ZRIntroPageViewController* page) = 0;
};
