import QtQuick

// Apple's mark, as drawn (never tinted).
AppIcon {
    name: "apple"
    size: 20
}
