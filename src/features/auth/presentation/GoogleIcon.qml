import QtQuick

// Google's mark, as drawn (never tinted).
AppIcon {
    name: "google"
    size: 20
}
