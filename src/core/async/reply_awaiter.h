#pragma once

#include <QNetworkReply>
#include <QPointer>

#include <coroutine>

namespace zorvek {

// What `co_await reply` becomes inside a Task for a QNetworkReply*.
//
// Does not suspend when the reply has already finished. Otherwise the coroutine resumes from the
// event loop after the reply emits finished() (so it may delete the reply right away), or after
// the reply is destroyed without finishing: then the co_await throws std::runtime_error instead
// of waiting forever. The co_await gives the reply back, alive; a reply that is gone by the time
// the coroutine resumes always throws, so the coroutine never reads freed memory through it.
// HTTP and network errors are not exceptions here: read reply->error().
class ReplyAwaiter {
public:
    explicit ReplyAwaiter(QNetworkReply* reply);

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> awaiting) const;
    QNetworkReply* await_resume() const;

private:
    QPointer<QNetworkReply> m_reply;
    bool m_wasNull;
};

} // namespace zorvek
