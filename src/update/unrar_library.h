#pragma once

// The UnRAR library's documented C interface, loaded at run time. Include it from .cpp files
// only: the library's header defines HANDLE, CALLBACK, UINT and friends as macros.

#ifndef _UNIX
#define _UNIX
#endif
#include <memory>
#include <string>
#include <unrar/dll.hpp>

namespace kelp {

class TUnRARLibrary {
public:
    // nullptr when the file cannot be loaded or lacks one of the twelve entry points; nothing of
    // it then stays loaded.
    static std::unique_ptr<TUnRARLibrary> Load(const std::string& AFileName);

    TUnRARLibrary(const TUnRARLibrary&) = delete;
    TUnRARLibrary& operator=(const TUnRARLibrary&) = delete;

    decltype(&::RAROpenArchive) RAROpenArchive = nullptr;
    decltype(&::RAROpenArchiveEx) RAROpenArchiveEx = nullptr;
    decltype(&::RARCloseArchive) RARCloseArchive = nullptr;
    decltype(&::RARReadHeader) RARReadHeader = nullptr;
    decltype(&::RARReadHeaderEx) RARReadHeaderEx = nullptr;
    decltype(&::RARProcessFile) RARProcessFile = nullptr;
    decltype(&::RARProcessFileW) RARProcessFileW = nullptr;
    decltype(&::RARSetCallback) RARSetCallback = nullptr;
    decltype(&::RARSetChangeVolProc) RARSetChangeVolProc = nullptr;
    decltype(&::RARSetProcessDataProc) RARSetProcessDataProc = nullptr;
    decltype(&::RARSetPassword) RARSetPassword = nullptr;
    decltype(&::RARGetDllVersion) RARGetDllVersion = nullptr;

private:
    struct TClose {
        void operator()(void* AHandle) const;
    };

    TUnRARLibrary() = default;

    std::unique_ptr<void, TClose> FHandle;
};

} // namespace kelp
