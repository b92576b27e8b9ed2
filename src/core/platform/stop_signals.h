#pragma once

#include <QObject>

namespace zorvek {

// Turns the system's polite requests to stop (SIGTERM and SIGINT where there are signals, the
// console's Ctrl+C and close on Windows) into `stopRequested` on the thread that made the object,
// so the window program ends through its normal path: the event loop returns, the store closes
// and the instance lock is released, instead of the process dying in the middle of a write.
// One object at a time; the previous handlers come back when it goes.
class StopSignals : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

signals:
    void stopRequested();
};

} // namespace zorvek
