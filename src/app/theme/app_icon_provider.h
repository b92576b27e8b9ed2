#pragma once

#include <QQuickImageProvider>

namespace zorvek {

// Serves the interface's icons to QML as "image://appicon/<name>[?color=...&radius=...]".
//
// <name> is an icon of assets/icon/, built into the resources as <name>.png and <name>@2x.png;
// the larger rendition is used whenever the requested size exceeds the smaller one, and the
// result is scaled to exactly the requested size. Options:
//   color   tints the icon in source-in mode: its shape filled with the colour (#RRGGBB or
//           #AARRGGBB); without it the icon is drawn as drawn.
//   radius  rounds the corners, as a fraction of the icon's width (6 px on a 20 px icon: 0.3).
// An unknown name or a malformed option gives a null image and one warning.
class AppIconProvider final : public QQuickImageProvider {
public:
    static constexpr const char* providerId = "appicon";

    AppIconProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace zorvek
