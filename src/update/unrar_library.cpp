/*
 * Loads the UnRAR library with dlopen and fills one typed function pointer for each entry point.
 * The object owns the handle, so the pointers are valid just as long as it lives.
 */
#include "update/unrar_library.h"

#include <dlfcn.h>
#include <type_traits>

namespace kelp {

void TUnRARLibrary::TClose::operator()(void* AHandle) const {
    ::dlclose(AHandle);
}

std::unique_ptr<TUnRARLibrary> TUnRARLibrary::Load(const std::string& AFileName) {
    // dlopen("") would hand back the program itself
    if (AFileName.empty())
        return nullptr;
    std::unique_ptr<TUnRARLibrary> library(new TUnRARLibrary);
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // library's symbols out of later symbol lookups.
    library->FHandle.reset(::dlopen(AFileName.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!library->FHandle)
        return nullptr;
    bool complete = true;
    // Casts each address to the type of the member it fills, and remembers a missing one so that a
    // single test after the last lookup suffices.
    const auto find = [&](auto& AEntry, const char* AName) {
        AEntry = reinterpret_cast<std::remove_reference_t<decltype(AEntry)>>(
            ::dlsym(library->FHandle.get(), AName));
        complete = complete && AEntry != nullptr;
    };
    find(library->RAROpenArchive, "RAROpenArchive");
    find(library->RAROpenArchiveEx, "RAROpenArchiveEx");
    find(library->RARCloseArchive, "RARCloseArchive");
    find(library->RARReadHeader, "RARReadHeader");
    find(library->RARReadHeaderEx, "RARReadHeaderEx");
    find(library->RARProcessFile, "RARProcessFile");
    find(library->RARProcessFileW, "RARProcessFileW");
    find(library->RARSetCallback, "RARSetCallback");
    find(library->RARSetChangeVolProc, "RARSetChangeVolProc");
    find(library->RARSetProcessDataProc, "RARSetProcessDataProc");
    find(library->RARSetPassword, "RARSetPassword");
    find(library->RARGetDllVersion, "RARGetDllVersion");
    if (!complete)
        return nullptr;
    return library;
}

} // namespace kelp
