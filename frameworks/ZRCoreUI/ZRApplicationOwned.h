#pragma once

#include <QCoreApplication>
#include <QPointer>

// A shared object made on first use and owned by the application object. It is deleted in a
// post routine, which runs while widgets can still be torn down; deleting it with the
// application's children would come after that and crash for objects that own windows.
// `make` runs in the caller's scope, so private constructors work.
template <typename T, typename Make>
T& ZRApplicationOwned(Make make)
{
    static QPointer<T> instance;
    if (!instance) {
        instance = make();
        instance->setParent(QCoreApplication::instance());
        qAddPostRoutine([] { delete instance.data(); });
    }
    return *instance;
}
