#include "launcher/util/update_settings.h"

#include "base/fast_ini_file.h"
#include "platform/process.h"

namespace kelp::launcher {
namespace {

constexpr std::string_view kSection = "更新";

} // namespace

void ReadUpdateSettings(TUpdateSettings& settings, const std::filesystem::path& file) {
    if (!platform::OwnPrivateFile(file))
        return;
    TUpdateSettings read = settings;
    try {
        TFastIniFile ini(file);
        // a number in its range, else the value as it was
        const auto number = [&ini](std::string_view key, auto& value, long low, long high) {
            const long got = ini.ReadInteger(kSection, key, -1);
            if (got >= low && got <= high)
                value = static_cast<std::remove_reference_t<decltype(value)>>(got);
        };
        number("连接超时", read.ConnectTimeoutSeconds, 1, 600);
        number("无数据超时", read.StallTimeoutSeconds, 1, 3600);
        number("单个文件超时", read.FileTimeoutSeconds, 10, 24 * 3600);
        number("页面超时", read.PageTimeoutSeconds, 1, 600);
        number("尝试次数", read.DownloadAttempts, 1, 10);
        number("重试间隔毫秒", read.RetryDelayMilliseconds, 0, 60000);
        number("整轮超时", read.PassTimeoutSeconds, 60, 24 * 3600);
        number("最低速度字节每秒", read.LowSpeedBytesPerSecond, 1, 1 << 20);
        number("最低速度秒数", read.LowSpeedSeconds, 1, 3600);
        number("相册最多图片", read.MaxAlbumPictures, 1, 1 << 16);
        long maxMiB = -1;
        number("最大文件MB", maxMiB, 1, 64 * 1024);
        if (maxMiB > 0)
            read.MaxFileSize = static_cast<std::int64_t>(maxMiB) << 20;
        // only web addresses: a host is put in front of a path
        const auto host = [&ini](std::string_view key, std::string& value) {
            const std::string got = ini.ReadString(kSection, key, "");
            if (got.starts_with("http://") || got.starts_with("https://"))
                value = got;
        };
        host("360分享服务", read.Share360Host);
        host("相册服务", read.AlbumHost);
    } catch (const std::exception&) {
        return;
    }
    settings = read;
}

} // namespace kelp::launcher
