/*
 * Loads the window size's screen resource library with QLibrary and resolves its create and delete
 * functions. It keeps the set returned by the create function until unload hands that set back.
 * One ScreenLibrary serves the whole run as a function-local static. loadScreenLibrary finds the
 * window size by library name and turns each kind of failure into a message. Pictures are valid
 * only while the library stays loaded.
 */
#include "shell/screen_library.h"

#include <algorithm>

#include "config/file_locations.h"
#include "config/window_sizes.h"
#include "shell/message_box.h"

namespace hd {

ScreenLibrary::~ScreenLibrary() {
    unload();
}

ScreenLibrary::LoadResult ScreenLibrary::load(const std::filesystem::path& folder,
                                              const WindowSize& size) {
    unload();
    // The path is the library's name in the folder; QLibrary itself tries the platform's file
    // suffixes.
    const auto path = folder / size.libraryName;
    auto library = std::make_unique<QLibrary>(QString::fromStdString(path.string()));
    if (!library->load()) return LoadResult::LibraryMissing;
    const auto create = reinterpret_cast<CreateScreenResourceSet>(
        library->resolve(std::string(size.createFunction).c_str()));
    // Without a create function the library is unloaded at once and not kept, so no half-loaded
    // state remains.
    if (!create) {
        library->unload();
        return LoadResult::CreateFunctionMissing;
    }
    // A missing delete function is accepted; unload then clears the set without handing it back.
    deleteSet_ = reinterpret_cast<DeleteScreenResourceSet>(
        library->resolve(std::string(size.deleteFunction).c_str()));
    set_ = create();
    library_ = std::move(library);
    // The library is kept even when create returns null, so a later unload still releases it. The
    // caller sees CreateFunctionMissing in that case too.
    return set_ ? LoadResult::Loaded : LoadResult::CreateFunctionMissing;
}

void ScreenLibrary::unload() {
    // The set is handed back before the library is unloaded, because its delete function is code
    // inside the library.
    if (set_ && deleteSet_) deleteSet_(set_);
    set_ = nullptr;
    deleteSet_ = nullptr;
    if (library_) library_->unload();
    library_.reset();
}

const QPixmap& ScreenLibrary::picture(int slot) const {
    // A static null picture, so that a reference can be returned while nothing is loaded.
    static const QPixmap none;
    return set_ ? set_->picture(slot) : none;
}

ScreenLibrary& screenLibrary() {
    static ScreenLibrary library;
    return library;
}

bool loadScreenLibrary(std::string_view name) {
    const auto size = std::ranges::find(kWindowSizes, name, &WindowSize::libraryName);
    // A name that is not in kWindowSizes is reported as a missing library, without any load being
    // tried.
    const auto result = size == kWindowSizes.end()
                            ? ScreenLibrary::LoadResult::LibraryMissing
                            : screenLibrary().load(fileLocations().libraryFolder(), *size);
    switch (result) {
        case ScreenLibrary::LoadResult::Loaded:
            return true;
        case ScreenLibrary::LoadResult::LibraryMissing:
            showMessage(kMessageCaption,
                        QStringLiteral(
                            "Nie udało się załadować jednej z potrzebnych bibliotek graficznych!"),
                        QMessageBox::Critical);
            return false;
        case ScreenLibrary::LoadResult::CreateFunctionMissing:
            showMessage(kMessageCaption,
                        QStringLiteral("Błąd odczytu danych z biblioteki (%1)!").arg(size->width),
                        QMessageBox::Critical);
            return false;
    }
    return false;
}

}  // namespace hd
