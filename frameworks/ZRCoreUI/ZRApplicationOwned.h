#pragma once

#include <QCoreApplication>
#include <QPointer>

// A shared object made on first use and owned by the application object, so it never
// outlives the widgets it touches. `make` runs in the caller's scope, so private constructors work.
template <typename T, typename Make>
T& ZRApplicationOwned(Make make)
{
    static QPointer<T> instance;
    if (!instance) {
        instance = make();
        instance->setParent(QCoreApplication::instance());
    }
    return *instance;
}
