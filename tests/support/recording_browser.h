#pragma once

#include "core/platform/browser.h"

#include <QList>
#include <QUrl>

namespace zorvek::test {

// A system browser that keeps the addresses it was asked to open instead of starting anything.
class RecordingBrowser final : public Browser {
public:
    QList<QUrl> opened;

protected:
    bool launch(const QUrl& url) override {
        opened << url;
        return true;
    }
};

} // namespace zorvek::test
