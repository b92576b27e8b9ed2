#include "features/events/presentation/album_picker_launcher.h"

#include "features/events/data/album_catalog.h"
#include "features/events/presentation/album_picker_view_model.h"
#include "features/events/presentation/create_album_view_model.h"

#include <variant>

namespace zorvek {

AlbumPickerLauncher::AlbumPickerLauncher(AlbumCatalog& catalog, QObject* parent)
    : QObject(parent)
    , m_catalog(catalog) {}

AlbumPickerLauncher::~AlbumPickerLauncher() {
    m_lifetime.dispose();
}

Task<std::optional<AlbumSelection>> AlbumPickerLauncher::show(QString sectionId) {
    if (m_showing)
        co_return std::nullopt;
    auto life = m_lifetime.flag();
    m_showing = true;
    for (;;) {
        // Every round starts from scratch: a new picker fetches the first page again.
        auto* picker = new AlbumPickerViewModel(m_catalog, sectionId, this);
        _setPicker(picker);
        const Completer<std::optional<AlbumPickerViewModel::Outcome>> ending = picker->outcome();
        const std::optional<AlbumPickerViewModel::Outcome> outcome = co_await ending.wait();
        if (life->disposed())
            co_return std::nullopt;
        _setPicker(nullptr);
        if (!outcome) {
            m_showing = false;
            co_return std::nullopt;
        }
        if (const auto* chosen = std::get_if<AlbumSelection>(&*outcome)) {
            m_showing = false;
            co_return *chosen;
        }
        // The picker asked for a new album: whatever that dialog ends with, a new picker follows.
        auto* dialog = new CreateAlbumViewModel(m_catalog, this);
        _setCreateAlbum(dialog);
        const Completer<std::optional<CreateAlbumViewModel::Created>> closing = dialog->result();
        co_await closing.wait();
        if (life->disposed())
            co_return std::nullopt;
        _setCreateAlbum(nullptr);
    }
}

void AlbumPickerLauncher::_setPicker(AlbumPickerViewModel* picker) {
    AlbumPickerViewModel* previous = m_picker;
    if (previous == picker)
        return;
    m_picker = picker;
    emit pickerChanged();
    // The view lets go of the ended dialog on pickerChanged; delete it only after that.
    if (previous)
        previous->deleteLater();
}

void AlbumPickerLauncher::_setCreateAlbum(CreateAlbumViewModel* dialog) {
    CreateAlbumViewModel* previous = m_createAlbum;
    if (previous == dialog)
        return;
    m_createAlbum = dialog;
    emit createAlbumChanged();
    if (previous)
        previous->deleteLater();
}

} // namespace zorvek
