// Stands in for an UnRAR library older than the interface TRAR is written for: every entry
// point is there, the version says 3, and no archive opens.
#ifndef _UNIX
#define _UNIX
#endif
#include <unrar/dll.hpp>

HANDLE PASCAL RAROpenArchive(RAROpenArchiveData* data) {
    data->OpenResult = ERAR_EOPEN;
    return nullptr;
}
HANDLE PASCAL RAROpenArchiveEx(RAROpenArchiveDataEx* data) {
    data->OpenResult = ERAR_EOPEN;
    return nullptr;
}
int PASCAL RARCloseArchive(HANDLE) {
    return ERAR_SUCCESS;
}
int PASCAL RARReadHeader(HANDLE, RARHeaderData*) {
    return ERAR_END_ARCHIVE;
}
int PASCAL RARReadHeaderEx(HANDLE, RARHeaderDataEx*) {
    return ERAR_END_ARCHIVE;
}
int PASCAL RARProcessFile(HANDLE, int, char*, char*) {
    return ERAR_SUCCESS;
}
int PASCAL RARProcessFileW(HANDLE, int, wchar_t*, wchar_t*) {
    return ERAR_SUCCESS;
}
void PASCAL RARSetCallback(HANDLE, UNRARCALLBACK, LPARAM) {}
void PASCAL RARSetChangeVolProc(HANDLE, CHANGEVOLPROC) {}
void PASCAL RARSetProcessDataProc(HANDLE, PROCESSDATAPROC) {}
void PASCAL RARSetPassword(HANDLE, char*) {}
int PASCAL RARGetDllVersion() {
    return 3;
}
