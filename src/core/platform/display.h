#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace zorvek {

// Whether a GUI can start at all, checked before QGuiApplication exists so that a start without a
// desktop prints one line instead of aborting inside Qt. On Windows there is always a desktop.
bool hasDisplay(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// One line saying why there is no display and what to do; empty when there is one.
QString
noDisplayReason(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace zorvek
