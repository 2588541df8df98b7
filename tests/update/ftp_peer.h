#pragma once

// A small FTP server on loopback for the FTP update tool: no FTP server comes with the
// machine's packages, so this speaks the part of the protocol a download needs (log-in,
// folders, binary type, passive mode, SIZE, RETR) and serves files from memory.

#include <cstdint>
#include <map>
#include <string>
#include <thread>

namespace kelp::test {

class FtpPeer {
public:
    // Paths ("/Data/f.bin") and their contents. CutShort files announce their full size but
    // the transfer stops halfway.
    explicit FtpPeer(std::map<std::string, std::string> AFiles, bool ACutShort = false);
    ~FtpPeer();
    FtpPeer(const FtpPeer&) = delete;
    FtpPeer& operator=(const FtpPeer&) = delete;

    // "ftp://127.0.0.1:PORT" followed by APath, which starts with "/".
    std::string Url(const std::string& APath) const;

private:
    void Serve();
    void Session(int AControl);

    std::map<std::string, std::string> FFiles;
    bool FCutShort;
    std::uint16_t FPort = 0; // before FListener: Listen sets it
    int FListener = -1;
    std::thread FThread;
};

} // namespace kelp::test
