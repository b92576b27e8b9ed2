#pragma once

#include "core/imaging/image_pipeline.h"
#include "core/imaging/image_work.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zorvek::test {

// Drives the ImageWork fakes of one test and records what they were asked, from any thread.
//
// A photo's bytes say what the fake does with it:
//   "block..."  waits until openGate(), then goes on as for any other text;
//   "throw..."  throws ImagingError("corrupt scan data");
//   "none..."   is not an image (no decoder recognises it);
//   otherwise   a thumbnail "thumb:<bytes>", and for an upload resize whatever `onResize` does
//               (by default: a 4000x3000 photo scaled to the limit, "jpeg:<bytes>").
class FakeImageScript : public std::enable_shared_from_this<FakeImageScript> {
public:
    struct Call {
        QString input;  // the photo's bytes as text
        QString thread; // the worker thread's name
    };

    static std::shared_ptr<FakeImageScript> create() {
        return std::shared_ptr<FakeImageScript>(new FakeImageScript);
    }

    // Set before the first job; called on the worker threads.
    std::function<void(const QByteArray&, int, UploadResizeSteps&)> onResize =
        [](const QByteArray& bytes, int limit, UploadResizeSteps& steps) {
            steps.decodable = true;
            steps.width = 4000;
            steps.height = 3000;
            steps.newWidth = limit;
            steps.newHeight = limit * 3 / 4;
            steps.jpeg = "jpeg:" + bytes;
        };

    // Every ImageWork the factory makes from now on fails to be made with `message`.
    void failStart(const std::string& message) {
        std::lock_guard lock(m_mutex);
        m_startFailure = message;
    }

    ImageWorkFactory factory() {
        return [script = shared_from_this()]() -> std::unique_ptr<ImageWork> {
            return script->make();
        };
    }

    void openGate() {
        {
            std::lock_guard lock(m_mutex);
            m_gateOpen = true;
        }
        m_changed.notify_all();
    }

    // Photos that have reached a fake so far (also those still blocked), in arrival order.
    std::vector<Call> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    QStringList inputs() const {
        QStringList result;
        for (const Call& call : calls())
            result.append(call.input);
        return result;
    }
    QStringList inputsOn(const QString& thread) const {
        QStringList result;
        for (const Call& call : calls())
            if (call.thread == thread)
                result.append(call.input);
        return result;
    }
    int created() const {
        std::lock_guard lock(m_mutex);
        return m_created;
    }
    int factoryCalls() const {
        std::lock_guard lock(m_mutex);
        return m_factoryCalls;
    }
    int blocked() const {
        std::lock_guard lock(m_mutex);
        return m_blocked;
    }

private:
    class Work : public ImageWork {
    public:
        explicit Work(std::shared_ptr<FakeImageScript> script)
            : m_script(std::move(script)) {}

        void resizeForUpload(const QByteArray& bytes, int limit,
                             UploadResizeSteps& steps) override {
            if (!m_script->enter(bytes))
                return; // not an image: nothing decodable
            m_script->onResize(bytes, limit, steps);
        }

        std::optional<QByteArray> makeThumbnail(const QByteArray& bytes, int maxEdge) override {
            if (!m_script->enter(bytes))
                return std::nullopt;
            return "thumb:" + bytes + "@" + QByteArray::number(maxEdge);
        }

    private:
        std::shared_ptr<FakeImageScript> m_script;
    };

    FakeImageScript() = default;

    std::unique_ptr<ImageWork> make() {
        std::lock_guard lock(m_mutex);
        ++m_factoryCalls;
        if (m_startFailure)
            throw std::runtime_error(*m_startFailure);
        ++m_created;
        return std::make_unique<Work>(shared_from_this());
    }

    // Records the call, waits at the gate if asked to; false for data that is not an image.
    bool enter(const QByteArray& bytes) {
        std::unique_lock lock(m_mutex);
        m_calls.push_back({QString::fromUtf8(bytes), QThread::currentThread()->objectName()});
        if (bytes.startsWith("block")) {
            ++m_blocked;
            m_changed.wait(lock, [this] { return m_gateOpen; });
            --m_blocked;
        }
        if (bytes.startsWith("throw"))
            throw ImagingError("corrupt scan data");
        return !bytes.startsWith("none");
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_gateOpen = false;
    std::optional<std::string> m_startFailure;
    std::vector<Call> m_calls;
    int m_created = 0;
    int m_factoryCalls = 0;
    int m_blocked = 0;
};

} // namespace zorvek::test
