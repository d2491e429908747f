#pragma once

#include "ZRIntroPageViewController.h"

// The assistant's page about this version, with a link to the article on the maker's site.
class ZRWhatsNewPageViewController : public ZRIntroPageViewController {
    Q_OBJECT
public:
    explicit ZRWhatsNewPageViewController(QWidget* parent = nullptr);
    void learnMore();
};
