#pragma once

// Posts tasks into the Qt event loop of a context object's thread. Tasks still queued
// when the context object is destroyed are dropped with it.

#include "pages/IUiPoster.h"

class QObject;

class QtUiPoster : public IUiPoster {
public:
    // context must outlive every thread that posts through this object.
    explicit QtUiPoster(QObject* context);
    void Post(std::function<void()> task) override;

private:
    QObject* m_context;
};
