/*
 * Turns `co_await reply` into a wait for the reply's finished() or destroyed() signal, which
 * resumes the coroutine through resumeLater. await_resume then returns the reply or throws. One
 * shared ReplyWatch is captured by both signal lambdas, so the first signal to arrive resumes and
 * disconnects both.
 */
#include "core/async/reply_awaiter.h"

#include "core/async/resume_later.h"
#include "core/async/task.h"

#include <memory>
#include <stdexcept>

namespace zorvek {

namespace {

// Shared by the finished() and destroyed() connections: whichever comes first cuts both and
// resumes the coroutine once.
struct ReplyWatch {
    std::coroutine_handle<> awaiting;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;
    bool fired = false;

    void fire() {
        // This flag keeps the coroutine from being resumed twice should both signals reach fire().
        if (fired)
            return;
        fired = true;
        QObject::disconnect(finished);
        QObject::disconnect(destroyed);
        detail::resumeLater(awaiting);
    }
};

} // namespace

ReplyAwaiter::ReplyAwaiter(QNetworkReply* reply)
    : m_reply(reply)
    , m_wasNull(reply == nullptr) {}

bool ReplyAwaiter::await_ready() const noexcept {
    return !m_reply || m_reply->isFinished();
}

void ReplyAwaiter::await_suspend(std::coroutine_handle<> awaiting) const {
    auto watch = std::make_shared<ReplyWatch>();
    watch->awaiting = awaiting;
    watch->finished =
        QObject::connect(m_reply, &QNetworkReply::finished, [watch] { watch->fire(); });
    watch->destroyed = QObject::connect(m_reply, &QObject::destroyed, [watch] { watch->fire(); });
}

QNetworkReply* ReplyAwaiter::await_resume() const {
    if (m_wasNull)
        throw std::invalid_argument("Awaiting a null QNetworkReply");
    if (!m_reply)
        throw std::runtime_error(
            "The network reply was destroyed before the awaiting coroutine could resume");
    return m_reply.data();
}

ReplyAwaiter detail::TaskPromiseBase::await_transform(QNetworkReply* reply) const {
    return ReplyAwaiter{reply};
}

} // namespace zorvek
