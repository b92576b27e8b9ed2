#pragma once

#include "features/app_container/app_container.h"

#include <QObject>
#include <QtQmlIntegration>

namespace zorvek {

// Publishes the core library's AppContainer to QML as "AppContainer", so that the root and the
// screens can declare `required property AppContainer container`. The core library stays free of
// QML; the type is only ever made by the program's entry (or a test) and handed in.
struct QmlAppContainer {
    Q_GADGET
    QML_FOREIGN(zorvek::AppContainer)
    QML_NAMED_ELEMENT(AppContainer)
    QML_UNCREATABLE("The program's entry makes the container and hands it to the root.")
};

} // namespace zorvek
