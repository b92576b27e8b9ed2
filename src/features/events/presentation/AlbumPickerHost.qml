import QtQuick
import Zorvek

// Shows the dialog the launcher has on show: the album picker or the create-album dialog. Each
// dialog is made for one view model and destroyed when the launcher lets go of it, so every
// opening starts with fresh fields.
Item {
    id: host

    required property AlbumPickerLauncher launcher

    property AlbumPickerDialog _picker: null
    property CreateAlbumDialog _createAlbum: null

    function _sync() {
        if (host._picker && host._picker.viewModel !== host.launcher.picker) {
            host._picker.destroy();
            host._picker = null;
        }
        if (!host._picker && host.launcher.picker)
            host._picker = pickerComponent.createObject(host, {
                viewModel: host.launcher.picker
            });
        if (host._createAlbum && host._createAlbum.viewModel !== host.launcher.createAlbum) {
            host._createAlbum.destroy();
            host._createAlbum = null;
        }
        if (!host._createAlbum && host.launcher.createAlbum)
            host._createAlbum = createAlbumComponent.createObject(host, {
                viewModel: host.launcher.createAlbum
            });
    }

    Component.onCompleted: host._sync()

    Connections {
        function onPickerChanged() {
            host._sync();
        }

        function onCreateAlbumChanged() {
            host._sync();
        }

        target: host.launcher
    }

    Component {
        id: pickerComponent

        AlbumPickerDialog {}
    }

    Component {
        id: createAlbumComponent

        CreateAlbumDialog {}
    }
}
