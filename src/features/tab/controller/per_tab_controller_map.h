#pragma once

#include "features/tab/controller/per_tab_controller.h"

#include <QHash>
#include <QString>

#include <concepts>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace zorvek {

// The controllers of one kind, one per tab id, made by the factory on first use and kept until
// dispose(tabId): the only way one goes (closing the tab), apart from disposeAll(). A disposed
// controller is forgotten here, so asking for the tab again makes a new one; whoever still holds
// the old one through its shared pointer holds an inert object. UI thread only.
template <std::derived_from<PerTabController> T>
class PerTabControllerMap {
public:
    using Factory = std::function<std::shared_ptr<T>(const QString& tabId)>;

    explicit PerTabControllerMap(Factory factory)
        : m_factory(std::move(factory)) {}
    ~PerTabControllerMap() { disposeAll(); }
    PerTabControllerMap(const PerTabControllerMap&) = delete;
    PerTabControllerMap& operator=(const PerTabControllerMap&) = delete;

    // The tab's controller, made now if the tab has none.
    std::shared_ptr<T> get(const QString& tabId) {
        if (auto found = m_controllers.constFind(tabId); found != m_controllers.cend())
            return found.value();
        std::shared_ptr<T> made = m_factory(tabId);
        if (!made || made->tabId() != tabId)
            throw std::logic_error("A per-tab controller factory made no controller for its tab");
        m_controllers.insert(tabId, made);
        return made;
    }

    // The tab's controller if it has one; never makes one.
    std::shared_ptr<T> find(const QString& tabId) const { return m_controllers.value(tabId); }
    bool contains(const QString& tabId) const { return m_controllers.contains(tabId); }
    qsizetype size() const { return m_controllers.size(); }

    // Disposes the tab's controller, if it has one, and forgets it.
    void dispose(const QString& tabId) {
        std::shared_ptr<T> controller = m_controllers.take(tabId);
        if (controller)
            controller->dispose();
    }

    void disposeAll() {
        const QHash<QString, std::shared_ptr<T>> all = std::exchange(m_controllers, {});
        for (const std::shared_ptr<T>& controller : all)
            controller->dispose();
    }

private:
    Factory m_factory;
    QHash<QString, std::shared_ptr<T>> m_controllers;
};

} // namespace zorvek
