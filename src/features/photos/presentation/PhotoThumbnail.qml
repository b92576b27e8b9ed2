import QtQuick

// A photo's thumbnail decoded at `decodeWidth`, cropped to fill the area on the surface colour;
// a grey image icon stands in while there is none or when it cannot be read. Decoding runs off
// the UI thread and goes through Qt Quick's image cache, which holds only what is on show plus a
// bounded amount of recently shown images.
Rectangle {
    id: thumbnail

    property url source
    property int decodeWidth: 300
    property int iconSize: 40

    color: AppTheme.light.fieldFill
    clip: true

    Image {
        id: picture
        objectName: "thumbnailImage"
        anchors.fill: parent
        source: thumbnail.source
        sourceSize.width: thumbnail.decodeWidth
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        visible: status === Image.Ready
    }

    AppIcon {
        objectName: "thumbnailPlaceholder"
        anchors.centerIn: parent
        visible: picture.status === Image.Null || picture.status === Image.Error
        name: "image"
        size: thumbnail.iconSize
        color: "#9E9E9E"
    }
}
