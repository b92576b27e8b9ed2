import QtQuick

// An icon of assets/icon/ drawn as a square of `size` pixels. With a `color` (anything not fully
// transparent) the icon's shape is filled with it; without one it is drawn as drawn. `radius`
// rounds its corners, in pixels of the drawn size.
Image {
    id: root

    required property string name
    property int size: 20
    property color color: "transparent"
    property real radius: 0

    readonly property string _options: {
        const parts = [];
        if (root.color.a > 0)
            parts.push("color=" + encodeURIComponent(root.color.toString()));
        if (root.radius > 0 && root.size > 0)
            parts.push("radius=" + (root.radius / root.size));
        return parts.length > 0 ? "?" + parts.join("&") : "";
    }

    width: size
    height: size
    sourceSize.width: size
    sourceSize.height: size
    fillMode: Image.PreserveAspectFit
    smooth: true
    source: name.length > 0 ? "image://appicon/" + name + _options : ""
}
