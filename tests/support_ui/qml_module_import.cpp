// The Zorvek QML module is a static plugin: a test that loads QML imports it here, as the program's
// main() does, so that its C++ types are registered before any engine looks for them.
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(ZorvekPlugin)
