#include "features/photos/presentation/file_size_reader.h"

#include "core/async/timer_awaiter.h"
#include "core/utils/file_utils.h"

#include <QList>

#include <exception>

namespace zorvek {

FileSizeReader::FileSizeReader(QObject* parent)
    : QObject(parent) {}

FileSizeReader::~FileSizeReader() = default;

std::optional<QString> FileSizeReader::sizeText(const QString& path) {
    if (const auto found = m_texts.constFind(path); found != m_texts.constEnd())
        return *found;
    if (!m_requested.contains(path)) {
        m_requested.insert(path);
        m_queue.append(path);
        if (!m_scheduled) {
            m_scheduled = true;
            _readQueued();
        }
    }
    return std::nullopt;
}

Task<void> FileSizeReader::_readQueued() {
    const auto life = m_lifetime.flag();
    // Collects what the views ask for while they lay out this frame.
    co_await yieldToEventLoop();
    if (life->disposed())
        co_return;
    m_scheduled = false;
    QStringList paths;
    paths.swap(m_queue);
    QList<QString> texts;
    try {
        // Named before it is awaited: g++ 12 mishandles temporaries inside a co_await expression.
        auto read = m_worker.run([paths] {
            QList<QString> sizes;
            sizes.reserve(paths.size());
            for (const QString& path : paths)
                sizes.append(FileUtils::fileSizeString(path));
            return sizes;
        });
        texts = co_await std::move(read);
    } catch (const std::exception&) {
        // The worker went away with the view; nobody waits for these texts any more.
        co_return;
    }
    if (life->disposed())
        co_return;
    for (qsizetype i = 0; i < paths.size(); ++i)
        m_texts.insert(paths.at(i), texts.at(i));
    emit sizesRead(paths);
}

} // namespace zorvek
