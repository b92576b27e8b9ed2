#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "features/events/presentation/album_picker_view_model.h"
#include "features/events/presentation/create_album_view_model.h"

// moc stops at the C++20 standard headers that these bring in first; it needs none of them.
#ifndef Q_MOC_RUN
#include "features/events/presentation/album_selection.h"
#endif

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

#include <optional>

namespace zorvek {

class AlbumCatalog;

// Shows the album picker and, when the user asks to create an album, the create-album dialog
// followed by a fresh picker, until a section is chosen or the picker is closed. The dialog on
// show is published as `picker` or `createAlbum` (at most one at a time); the view loads a
// dialog for whichever is set. Destroying the launcher ends a running choice with nothing.
class AlbumPickerLauncher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The album panel owns the launcher of its picker.")
    Q_PROPERTY(zorvek::AlbumPickerViewModel* picker READ picker NOTIFY pickerChanged)
    Q_PROPERTY(zorvek::CreateAlbumViewModel* createAlbum READ createAlbum NOTIFY createAlbumChanged)

public:
    explicit AlbumPickerLauncher(AlbumCatalog& catalog, QObject* parent = nullptr);
    ~AlbumPickerLauncher() override;

    AlbumPickerViewModel* picker() const { return m_picker; }
    CreateAlbumViewModel* createAlbum() const { return m_createAlbum; }
    bool isShowing() const { return m_showing; }

    // The chosen album and section, or nothing when the picker was closed without a choice
    // (or the launcher went away). `sectionId` is preselected when the first page holds it. A
    // second call while one runs answers nothing at once.
    Task<std::optional<AlbumSelection>> show(QString sectionId);

signals:
    void pickerChanged();
    void createAlbumChanged();

private:
    void _setPicker(AlbumPickerViewModel* picker);
    void _setCreateAlbum(CreateAlbumViewModel* dialog);

    AlbumCatalog& m_catalog;
    QPointer<AlbumPickerViewModel> m_picker;
    QPointer<CreateAlbumViewModel> m_createAlbum;
    bool m_showing = false;
    Lifetime m_lifetime;
};

} // namespace zorvek
