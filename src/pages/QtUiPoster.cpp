#include "pages/QtUiPoster.h"

#include <QMetaObject>
#include <QObject>

QtUiPoster::QtUiPoster(QObject* context) : m_context(context) {}

void QtUiPoster::Post(std::function<void()> task) {
    if (m_context && task)
        QMetaObject::invokeMethod(m_context, std::move(task), Qt::QueuedConnection);
}
