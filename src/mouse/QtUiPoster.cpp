#include "mouse/QtUiPoster.h"

#include <QMetaObject>
#include <QObject>

QtUiPoster::QtUiPoster(QObject* context) : context_(context) {}

void QtUiPoster::Post(std::function<void()> task) {
    if (context_ && task)
        QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}
