#pragma once

#include "features/uploader/data/models/upload_queue_state.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <functional>

namespace zorvek {

// How far a tab's upload queue has come, for the progress card and the failure bar that float
// over a started tab's photos.
//
// - The card shows while the queue has tasks and at least one of them waits or runs. It counts
//   every task not done as remaining (failed ones too) and fills its bar to done / total.
// - The bar counts the failed tasks; when to hide it after a dismissal is the bar's own business.
class TabUploadsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each photo section has its own.")
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(int done READ done NOTIFY changed)
    Q_PROPERTY(int active READ active NOTIFY changed)
    Q_PROPERTY(int failed READ failed NOTIFY changed)
    Q_PROPERTY(int remaining READ remaining NOTIFY changed)
    Q_PROPERTY(bool progressVisible READ progressVisible NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)

public:
    struct Counts {
        int total = 0;
        int done = 0;
        int active = 0; // waiting or running
        int failed = 0;
        bool operator==(const Counts&) const = default;
    };

    // `retryAllFailed` sends every failed task of the tab again.
    explicit TabUploadsViewModel(std::function<void()> retryAllFailed, QObject* parent = nullptr);
    ~TabUploadsViewModel() override;

    static Counts countTasks(const QList<UploadTask>& tasks);
    void setQueue(const UploadQueueState& queue);

    int total() const { return m_counts.total; }
    int done() const { return m_counts.done; }
    int active() const { return m_counts.active; }
    int failed() const { return m_counts.failed; }
    int remaining() const { return m_counts.total - m_counts.done; }
    bool progressVisible() const { return m_counts.total > 0 && m_counts.active > 0; }
    // "Uploading 1 photo", "Uploading 5 photos".
    QString progressText() const;
    double progressFraction() const;
    // "1 photo failed to upload", "4 photos failed to upload"; "" with no failure.
    QString failureText() const;

    Q_INVOKABLE void retryAllFailed();

signals:
    void changed();

private:
    std::function<void()> m_retryAllFailed;
    Counts m_counts;
};

} // namespace zorvek
