#pragma once

#include "features/dashboard/presentation/tab_list_model.h"

#include <QObject>

#include <memory>

namespace zorvek {

class UploaderController;
class WatcherController;

// Follows one tab's watcher and upload queue for the strip: holds both controllers (so they live
// while the tab is in the strip) and keeps the tab's dot, announcing only a change of the dot
// (a photo's progress, which changes often, does not reach the strip).
class TabActivity : public QObject {
    Q_OBJECT

public:
    TabActivity(std::shared_ptr<WatcherController> watcher,
                std::shared_ptr<UploaderController> uploader, QObject* parent = nullptr);
    ~TabActivity() override;

    // Not watching while the watcher state has no value yet.
    TabListModel::Dot dot() const { return m_dot; }

signals:
    void changed();

private:
    void recompute();

    std::shared_ptr<WatcherController> m_watcher;
    std::shared_ptr<UploaderController> m_uploader;
    TabListModel::Dot m_dot = TabListModel::Dot::None;
};

} // namespace zorvek
