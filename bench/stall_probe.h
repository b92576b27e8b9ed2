/*
 * Measures how late a 5 ms precise timer fires on the event loop of the thread it lives on.
 * start() resets and arms it, each tick keeps the worst lateness in nanoseconds, and stopMs()
 * stops it and returns that worst in milliseconds.
 */
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace zorvek::bench {

// The UI thread's longest stall: how late a 5 ms timer fired at worst.
class StallProbe {
public:
    StallProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            // Lateness is the gap since the previous tick minus the 5 ms interval. For example,
            // ticks 12 ms apart give 7,000,000 ns. Early ticks give negative values, which never
            // replace the starting 0.
            m_worst = std::max(m_worst, now - m_last - 5'000'000);
            m_last = now;
        });
    }
    void start() {
        m_worst = 0;
        m_clock.start();
        // Zero matches the clock that has just started, so the first tick is measured from
        // start().
        m_last = 0;
        m_timer.start();
    }
    double stopMs() {
        m_timer.stop();
        return static_cast<double>(m_worst) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

} // namespace zorvek::bench
