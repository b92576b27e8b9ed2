/*
 * Gives the program's window a container of its own whose folders lie in a temporary directory,
 * and offers ways to find, wait for, click, fill in and photograph its items by object name. start
 * must succeed before any of the other methods that use the window, because the window pointer
 * stays null until it does. The destructor drops the engine and then the container. shoot keeps
 * each PNG small and falls back to a palette of 256 colours when the picture is over budget.
 */
#include "screenshot_session.h"

#include "app/app_engine.h"
#include "core/logging/log.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>

namespace zorvek::screenshots {

namespace {

// 200 KiB; shoot re-encodes any PNG larger than this.
constexpr qint64 sizeBudget = 200 * 1024;

// A depth-first search that checks the root before its children; the first match in child order
// wins, and a null root gives null.
QQuickItem* findInTree(QQuickItem* root, const QString& name) {
    if (root == nullptr || root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findInTree(child, name))
            return found;
    return nullptr;
}

QByteArray encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // For PNG a quality of 0 asks for the strongest compression.
    image.save(&buffer, "PNG", 0);
    return bytes;
}

} // namespace

// m_dir is declared before m_out and is therefore ready when the body runs. Documents, tmp and
// data are all placed inside it.
ScreenshotSession::ScreenshotSession(Settings settings, QDir out)
    : m_out(std::move(out)) {
    const AppPaths paths{.documents = m_dir.filePath(QStringLiteral("Documents")),
                         .temp = m_dir.filePath(QStringLiteral("tmp")),
                         .data = m_dir.filePath(QStringLiteral("data"))};
    QDir().mkpath(*paths.documents);
    QDir().mkpath(paths.temp);
    m_container = std::make_unique<AppContainer>(std::move(settings), paths);
}

// The engine goes first, while the container that its QML was given still exists.
ScreenshotSession::~ScreenshotSession() {
    m_engine.reset();
    m_container.reset();
}

bool ScreenshotSession::start() {
    m_engine = std::make_unique<QQmlApplicationEngine>();
    prepareEngine(*m_engine);
    // Initial properties have to be set before load so the root object is created with the
    // container.
    m_engine->setInitialProperties(
        {{QStringLiteral("container"), QVariant::fromValue(m_container.get())}});
    m_engine->load(mainQmlUrl);
    // A failed load leaves no root objects.
    if (m_engine->rootObjects().isEmpty())
        return false;
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
    // False when the root is not a window or is not exposed within 10 seconds.
    return m_window != nullptr && QTest::qWaitForWindowExposed(m_window, 10000);
}

QQuickItem* ScreenshotSession::find(const QString& objectName) const {
    // The item tree is searched first; QObject children are searched only when nothing in it
    // matches.
    if (QQuickItem* found = findInTree(m_window->contentItem(), objectName))
        return found;
    return m_window->findChild<QQuickItem*>(objectName);
}

bool ScreenshotSession::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    // qWaitFor keeps processing events while it polls and returns false on timeout.
    return QTest::qWaitFor(condition, timeoutMs);
}

bool ScreenshotSession::waitForItem(const QString& objectName, int timeoutMs) {
    return waitFor(
        [&] {
            QQuickItem* item = find(objectName);
            // An item counts only once it is visible.
            return item != nullptr && item->isVisible();
        },
        timeoutMs);
}

bool ScreenshotSession::click(const QString& objectName) {
    QQuickItem* item = find(objectName);
    if (item == nullptr || !item->isVisible()) {
        consoleLine(QStringLiteral("[screenshots] nothing to click named ") + objectName);
        return false;
    }
    // Renders once, so polish and layout are current before the centre is mapped.
    m_window->grabWindow();
    // For example, a 100×40 item at scene position (10, 20) is clicked at (60, 40).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

void ScreenshotSession::setText(const QString& objectName, const QString& text) {
    // An item that cannot be found is silently skipped.
    if (QQuickItem* item = find(objectName))
        item->setProperty("text", text);
}

void ScreenshotSession::settle(int ms) {
    QTest::qWait(ms);
    m_window->grabWindow();
}

bool ScreenshotSession::shoot(const QString& name) {
    // RGB32 drops the alpha channel before encoding.
    const QImage image = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);
    QByteArray png = encodePng(image);
    if (png.size() > sizeBudget)
        png = encodePng(image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither));
    QFile file(m_out.filePath(name + QStringLiteral(".png")));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
        consoleLine(QStringLiteral("[screenshots] could not write ") + file.fileName());
        return false;
    }
    // The size is shown in whole KB, rounded down.
    consoleLine(QStringLiteral("[screenshots] %1.png (%2 KB)").arg(name).arg(png.size() / 1024));
    return true;
}

} // namespace zorvek::screenshots
