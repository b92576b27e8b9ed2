/*
 * Serializes coroutines per string key. lock() takes a free key at once by entering it in the
 * shared State; if the key is taken, it queues a Completer and awaits it. The returned Guard calls
 * State::release on destruction or unlock(). release either frees the key or hands it to the
 * oldest waiter. The mutex and every Guard share State through shared_ptr.
 */
#include "core/async/keyed_async_mutex.h"

#include "core/async/completer.h"

#include <QHash>

#include <deque>
#include <utility>

namespace zorvek {

// A key is present exactly while it is held; its queue holds the turns of those waiting for it.
struct KeyedAsyncMutex::State {
    QHash<QString, std::deque<Completer<void>>> held;

    // A missing key means nothing is held, so a stray release is ignored.
    void release(const QString& key) {
        const auto found = held.find(key);
        if (found == held.end())
            return;
        if (found->empty()) {
            held.erase(found);
            return;
        }
        // The key stays held: ownership passes to the first waiter before it even resumes, so
        // nobody arriving in between can overtake it.
        Completer<void> next = found->front();
        found->pop_front();
        next.complete();
    }
};

KeyedAsyncMutex::Guard::Guard(std::shared_ptr<State> state, QString key) noexcept
    : m_state(std::move(state))
    , m_key(std::move(key)) {}

// The moved-from Guard is left without state, so only one of the two ever releases the key.
KeyedAsyncMutex::Guard::Guard(Guard&& other) noexcept
    : m_state(std::exchange(other.m_state, {}))
    , m_key(std::move(other.m_key)) {}

KeyedAsyncMutex::Guard& KeyedAsyncMutex::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        unlock();
        m_state = std::exchange(other.m_state, {});
        m_key = std::move(other.m_key);
    }
    return *this;
}

KeyedAsyncMutex::Guard::~Guard() {
    unlock();
}

// Clearing m_state before releasing makes a second unlock() or the later destructor a no-op.
void KeyedAsyncMutex::Guard::unlock() noexcept {
    if (const std::shared_ptr<State> state = std::exchange(m_state, {}))
        state->release(m_key);
}

KeyedAsyncMutex::KeyedAsyncMutex()
    : m_state(std::make_shared<State>()) {}

KeyedAsyncMutex::~KeyedAsyncMutex() = default;

Task<KeyedAsyncMutex::Guard> KeyedAsyncMutex::lock(QString key) {
    // This local copy keeps State alive in the frame even if the mutex is destroyed while this
    // caller waits.
    std::shared_ptr<State> state = m_state;
    const auto found = state->held.find(key);
    if (found == state->held.end()) {
        state->held.insert(key, {});
        co_return Guard(std::move(state), std::move(key));
    }
    Completer<void> turn;
    found->push_back(turn);
    auto waitingForTurn = turn.wait();
    co_await waitingForTurn;
    co_return Guard(std::move(state), std::move(key));
}

bool KeyedAsyncMutex::isLocked(const QString& key) const {
    return m_state->held.contains(key);
}

// With a holder and two queued callers the deque has two entries, so this returns 2.
int KeyedAsyncMutex::waiting(const QString& key) const {
    const auto found = m_state->held.constFind(key);
    return found == m_state->held.cend() ? 0 : static_cast<int>(found->size());
}

} // namespace zorvek
