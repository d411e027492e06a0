#pragma once
// The screen resource library of the current window size, loaded by name at
// run time from the program's folder.

#include <QLibrary>
#include <filesystem>
#include <memory>
#include <string_view>

#include "resources/screen_resource_set.h"

namespace hd {

struct WindowSize;

class ScreenLibrary {
public:
    enum class LoadResult { Loaded, LibraryMissing, CreateFunctionMissing };

    ScreenLibrary() = default;
    ~ScreenLibrary();
    ScreenLibrary(const ScreenLibrary&) = delete;
    ScreenLibrary& operator=(const ScreenLibrary&) = delete;

    // Unloads the library that is loaded, then loads the one of `size` from
    // `folder` and creates its set.
    LoadResult load(const std::filesystem::path& folder, const WindowSize& size);
    // Hands the set back to its library's delete function and unloads the library.
    void unload();

    bool isLoaded() const { return set_ != nullptr; }
    // A null picture while no library is loaded.
    const QPixmap& picture(int slot) const;

private:
    std::unique_ptr<QLibrary> library_;
    ScreenResourceSet* set_ = nullptr;
    DeleteScreenResourceSet deleteSet_ = nullptr;
};

// The library of this run.
ScreenLibrary& screenLibrary();

// A picture of the current window size.
inline const QPixmap& screenPicture(int slot) {
    return screenLibrary().picture(slot);
}

// Loads the library named "Res800", "Res1024" or "Res1280" from the program's
// folder. When that fails it shows the failure message; false then means the
// program has to end.
bool loadScreenLibrary(std::string_view name);

}  // namespace hd
