// The resource service against real nginx serving a site built from complete libraries, with a
// stripped game folder to fill, and micro clients: the simulator as a process, or a raw socket
// where a test needs to hold back a confirmation.

#include "base/game_path.h"
#include "file_text.h"
#include "format/resources/mini_res_frames.h"
#include "format/resources/mini_site.h"
#include "format/resources/mini_site_builder.h"
#include "image_library_fixture.h"
#include "launcher/resources/download_manager.h"
#include "nginx_server.h"
#include "temp_folder.h"

#include <QEventLoop>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sys/resource.h>

namespace kelp::launcher {
namespace {

namespace fs = std::filesystem;

// Runs the event loop (the service's sockets live on it) until done() or the time is over.
template <class Done> bool SpinUntil(Done ADone, int AMilliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!ADone()) {
        if (timer.elapsed() > AMilliseconds)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A game client by hand: sends requests, collects broadcasts.
class RawClient {
public:
    explicit RawClient(const TDownLoaderManager& AService)
        : parser_(MiniResFrameTextSize(ProcessCodec())) {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
            const QByteArray bytes = socket_.readAll();
            for (const std::string& text : parser_.Append(bytes.toStdString()))
                if (const auto record = DecodeMiniResFrame(ProcessCodec(), text))
                    received_.push_back(TMiniResBroadcast::Unpack(*record));
        });
        socket_.connectToHost(QStringLiteral("127.0.0.128"), AService.GetPort());
        EXPECT_TRUE(SpinUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; }));
    }

    void Ask(TMiniResType AType, const std::string& AName, std::int32_t AIndex = 0) {
        TMiniResRequest request;
        request._Type = static_cast<std::uint8_t>(AType);
        request.FileName = AName;
        request.Index = AIndex;
        const std::string frame = MiniResFrame(ProcessCodec(), request.Pack());
        socket_.write(frame.data(), static_cast<qint64>(frame.size()));
    }
    void SendRaw(const std::string& AText) {
        socket_.write(AText.data(), static_cast<qint64>(AText.size()));
    }
    // The broadcasts so far with this ident.
    int Heard(std::int32_t AIdent) const {
        return static_cast<int>(std::count_if(received_.begin(), received_.end(),
                                              [&](const auto& b) { return b.Ident == AIdent; }));
    }
    QTcpSocket& Socket() { return socket_; }

private:
    QTcpSocket socket_;
    TMiniResFrameParser parser_;
    std::vector<TMiniResBroadcast> received_;
};

class ResourceService : public testing::Test {
protected:
    ResourceService() {
        // two libraries of both kinds, a map, and a sound the site holds as OGG only
        test::WriteCompleteWzl(Original() / "Data/Prguse.wzl", test::RandomImages(450, 1, 400));
        test::WriteCompleteData(Original() / "Data/Hum.data", test::RandomImages(330, 2, 400), 1,
                                "x");
        test::WriteBytes(Original() / "Map/0.map", test::RandomImages(1, 3, 5000, 5000)[0]);
        test::WriteBytes(Original() / "Wav/Hit.ogg", test::RandomImages(1, 4, 3000, 3000)[0]);
        std::vector<MiniSiteInput> inputs;
        for (const char* name :
             {"Data\\Prguse.wzl", "Data\\Hum.data", "Map\\0.map", "Wav\\Hit.ogg"})
            inputs.push_back({name, GamePathResolver(Original()).Resolve(name)});
        BuildMiniSite(inputs, site_.Root(), kPassword, 50);
        for (const char* name : {"Data/Prguse.wzl", "Data/Hum.data"})
            StripImageLibrary(Original() / name, Game() / name);
    }

    fs::path Original() const { return folder_.Path() / "original"; }
    fs::path Game() const { return folder_.Path() / "game"; }

    // The service as the launcher runs it, with the package from the site.
    std::unique_ptr<TDownLoaderManager> Start(const std::string& APassword = kPassword,
                                              TResourceServiceSettings ASettings = {}) {
        auto service =
            std::make_unique<TDownLoaderManager>(ASettings, [this](const std::string& line, bool) {
                std::scoped_lock lock(logLock_);
                log_.push_back(line);
            });
        service->SetGameFolder(Game());
        service->SetResSite(site_.Url("/"));
        service->SetPassword(APassword);
        QSignalSpy fetched(service.get(), &TDownLoaderManager::ResVerPackFetched);
        service->DownLoadMiniClientVerFile(site_.Url("/"), Game() / "Resource");
        EXPECT_TRUE(SpinUntil([&] { return fetched.count() > 0; }));
        service->StartWork(12, 4);
        EXPECT_TRUE(service->StartSocekt());
        return service;
    }

    // kelp-microclient against the service; its summary line and exit code.
    std::pair<int, std::string> Simulate(TDownLoaderManager& AService, QStringList AArguments) {
        QProcess simulator;
        simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        AArguments << "--port" << QString::number(AService.GetPort()) << "--package"
                   << QString::fromStdString((site_.Root() / "MiniVer.db").string()) << "--password"
                   << QString::fromStdString(kPassword) << "--game"
                   << QString::fromStdString(Game().string()) << "--original"
                   << QString::fromStdString(Original().string());
        simulator.start(KELP_MICROCLIENT, AArguments);
        EXPECT_TRUE(
            SpinUntil([&] { return simulator.state() == QProcess::NotRunning; }, 3600 * 1000));
        return {simulator.exitCode(), simulator.readAllStandardOutput().trimmed().toStdString()};
    }

    // How often the site was asked for path.
    int Fetches(const std::string& APath) const { return static_cast<int>(site_.Requests(APath)); }

    static constexpr const char* kPassword = "微端密码";
    test::TempFolder folder_{"kelp-resources-"};
    test::NginxServer site_;
    // the service logs from its threads
    bool Logged(const std::string& AText) const {
        std::scoped_lock lock(logLock_);
        return std::any_of(log_.begin(), log_.end(), [&](const std::string& line) {
            return line.find(AText) != std::string::npos;
        });
    }
    void ClearLog() {
        std::scoped_lock lock(logLock_);
        log_.clear();
    }
    mutable std::mutex logLock_;
    std::vector<std::string> log_;
};

TEST_F(ResourceService, ThreeClientsGetEveryPartOnceInRandomOrder) {
    const auto service = Start();
    ASSERT_TRUE(service->IsResVerFileRead());
    EXPECT_TRUE(fs::exists(Game() / "Resource/MiniVer.db"));
    const auto [code, summary] = Simulate(*service, {"--clients", "3", "--random"});
    std::cout << summary << "\n";
    EXPECT_EQ(code, 0) << summary;
    EXPECT_NE(summary.find("complete and equal"), std::string::npos);
    // every client asked for every part within moments: each was fetched once
    for (int part = 0; part < 9; ++part)
        EXPECT_EQ(Fetches("/Data/Prguse/Prguse.wzl" + std::to_string(part)), 1) << part;
    for (int part = 0; part < 7; ++part)
        EXPECT_EQ(Fetches("/Data/Hum/Hum.data" + std::to_string(part)), 1) << part;
    EXPECT_EQ(Fetches("/Data/Prguse/Prguse.wzl9"), 0);
    std::cout << "Prguse.wzl3 fetched " << Fetches("/Data/Prguse/Prguse.wzl3")
              << " time(s) for 3 clients\n";
    // asked as .wav, the site has it as .ogg only
    EXPECT_EQ(Fetches("/Wav/Hit.wav.z"), 0);
    EXPECT_EQ(Fetches("/Wav/Hit.mp3.z"), 0);
    EXPECT_EQ(Fetches("/Wav/Hit.ogg.z"), 1);
    EXPECT_EQ(Fetches("/Map/0.map.z"), 1);
}

std::size_t ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoul(line.substr(6));
    return 0;
}

// 31 clients, the most there can be besides one, asking again and again in their own orders:
// every library and file arrives, no client misses a broadcast, and memory stays bounded.
// KELP_SOAK_REQUESTS sets the requests per client (scripts/soak-microclient runs 10,000 under
// AddressSanitizer).
TEST_F(ResourceService, SoakOfThirtyOneClients) {
    const char* requests = std::getenv("KELP_SOAK_REQUESTS");
    const auto service = Start();
    const std::size_t before = ResidentKiB();
    const auto [code, summary] =
        Simulate(*service, {"--clients", "31", "--random", "--requests",
                            requests ? requests : "200", "--duration", "3000", "--seed", "31"});
    std::cout << summary << "\n";
    EXPECT_EQ(code, 0) << summary;
    const std::size_t grown = ResidentKiB() - std::min(before, ResidentKiB());
    std::cout << "resident memory grew by " << grown / 1024 << " MiB\n";
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine; its leak check is the bound there
    EXPECT_LT(grown, std::size_t{128} * 1024) << "KiB";
#endif
}

// A library that a client has not reloaded yet takes no further part: the part waits, on disk
// when memory is short, until the client confirms.
TEST_F(ResourceService, AMergedLibraryWaitsForItsClientsReload) {
    TResourceServiceSettings settings;
    settings.maxWaitingBytes = 0; // every waiting part goes to disk
    const auto service = Start(kPassword, settings);
    RawClient client(*service);
    SpinUntil([&] { return service->GetClientCount() == 1; });
    client.Ask(TMiniResType::ImagePart, "Data\\Prguse.wzl", 0);
    ASSERT_TRUE(SpinUntil([&] { return client.Heard(kLibraryUpdated) == 1; }));
    client.Ask(TMiniResType::ImagePart, "Data\\Prguse.wzl", 120); // part 2
    ASSERT_TRUE(SpinUntil([&] { return Fetches("/Data/Prguse/Prguse.wzl2") == 1; }));
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(client.Heard(kLibraryUpdated), 1) << "merged while the client had not reloaded";
    EXPECT_TRUE(SpinUntil([&] { return service->ParkedParts() == 1; }));
    client.Ask(TMiniResType::ReloadConfirm, "DATA\\PRGUSE.WZL"); // any case
    ASSERT_TRUE(SpinUntil([&] { return client.Heard(kLibraryUpdated) == 2; }));
    // the part waited elsewhere: the game's folder holds its libraries only
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Game() / "Data"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Hum.data", "Prguse.wzl", "Prguse.wzx"}));
    // asked again once merged: only told to reload
    client.Ask(TMiniResType::ImagePart, "Data\\Prguse.wzl", 120);
    ASSERT_TRUE(SpinUntil([&] { return client.Heard(kLibraryUpdated) == 3; }));
    EXPECT_EQ(Fetches("/Data/Prguse/Prguse.wzl2"), 1);
}

// What the service must not fetch: names outside the game folder, names the package does not
// list, an image library asked for under another kind's extension, unknown request types, and
// junk between frames.
TEST_F(ResourceService, DropsWhatItMustNotFetch) {
    const auto service = Start();
    RawClient client(*service);
    client.SendRaw("junk without a frame!");
    client.SendRaw(std::string(70000, 'x')); // no "!": the buffer stays bounded
    client.Ask(TMiniResType::PlainFile, "..\\..\\etc\\passwd");
    client.Ask(TMiniResType::PlainFile, "Map\\9.map");
    client.Ask(TMiniResType::SoundFile, "Wav\\None.wav");
    client.Ask(TMiniResType::ImagePart, "Data\\Prguse.wil", 0);
    client.Ask(TMiniResType::ImagePart, "Data\\Other.wzl", 0);
    client.Ask(static_cast<TMiniResType>(9), "Map\\0.map");
    // the connection still works: this one arrives
    client.Ask(TMiniResType::PlainFile, "Map\\0.map");
    ASSERT_TRUE(SpinUntil([&] { return client.Heard(kFileSaved) == 1; }));
    SpinUntil([] { return false; }, 200);
    const std::string log = test::ReadFile(site_.AccessLog());
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log; // MiniVer.db and the map
    EXPECT_EQ(Fetches("/Map/0.map.z"), 1);
    EXPECT_TRUE(Logged("etc\\passwd"));
}

// Game clients spell names as they like; the site spells them as the package does. Every
// address follows the package, and the same part asked for again in the package's spelling is
// the one download already on its way.
TEST_F(ResourceService, AsksTheSiteInThePackagesSpelling) {
    const auto service = Start();
    RawClient client(*service);
    client.Ask(TMiniResType::ImagePart, "DATA\\PRGUSE.WZL", 0);
    client.Ask(TMiniResType::ImagePart, "Data\\Prguse.wzl", 0);
    client.Ask(TMiniResType::PlainFile, "MAP\\0.MAP");
    client.Ask(TMiniResType::SoundFile, "wav\\hit.WAV");
    ASSERT_TRUE(SpinUntil([&] { return client.Heard(kFileSaved) == 2; }));
    ASSERT_TRUE(SpinUntil([&] { return client.Heard(kLibraryUpdated) >= 1; }));
    SpinUntil([] { return false; }, 200);
    EXPECT_EQ(Fetches("/Data/Prguse/Prguse.wzl0"), 1);
    EXPECT_EQ(Fetches("/Map/0.map.z"), 1);
    EXPECT_EQ(Fetches("/Wav/Hit.ogg.z"), 1);
    const std::string log = test::ReadFile(site_.AccessLog());
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log; // and MiniVer.db
    EXPECT_TRUE(fs::exists(Game() / "Map/0.map"));
    EXPECT_TRUE(fs::exists(Game() / "Wav/Hit.ogg"));
}

// A site that fails is asked again after growing pauses, a few times only, and costs nothing
// in between.
TEST_F(ResourceService, AFailingSiteIsRetriedWithGrowingPausesThenDropped) {
    fs::remove(site_.Root() / "Map/0.map.z");
    TResourceServiceSettings settings;
    settings.firstRetryDelay = std::chrono::milliseconds(100);
    settings.maxAttempts = 4;
    const auto service = Start(kPassword, settings);
    RawClient client(*service);
    const double cpu = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    client.Ask(TMiniResType::PlainFile, "Map\\0.map");
    ASSERT_TRUE(SpinUntil([&] { return Logged("放弃"); }));
    // 100 + 200 + 400 ms between the four tries
    EXPECT_GE(timer.elapsed(), 700);
    SpinUntil([] { return false; }, 1000);
    EXPECT_EQ(Fetches("/Map/0.map.z"), 4);
    EXPECT_LT(CpuSeconds() - cpu, 0.5);
    EXPECT_EQ(client.Heard(kFileSaved), 0);
}

// A download given up holds nothing back: the same name asked for again, in any spelling, is
// fetched afresh at once rather than dropped as asked for recently.
TEST_F(ResourceService, AGivenUpDownloadDoesNotBlockTheNextRequest) {
    fs::remove(site_.Root() / "Map/0.map.z");
    fs::remove(site_.Root() / "Wav/Hit.ogg.z");
    fs::remove(site_.Root() / "Data/Prguse/Prguse.wzl0");
    TResourceServiceSettings settings;
    settings.firstRetryDelay = std::chrono::milliseconds(50);
    settings.maxAttempts = 2;
    const auto service = Start(kPassword, settings);
    RawClient client(*service);
    const struct {
        TMiniResType type;
        const char* first;
        const char* again;
        const char* path;
    } cases[] = {
        {TMiniResType::PlainFile, "MAP\\0.MAP", "Map\\0.map", "/Map/0.map.z"},
        {TMiniResType::SoundFile, "Wav\\Hit.wav", "WAV\\HIT.WAV", "/Wav/Hit.ogg.z"},
        {TMiniResType::ImagePart, "DATA\\PRGUSE.WZL", "Data\\Prguse.wzl",
         "/Data/Prguse/Prguse.wzl0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ClearLog();
        client.Ask(c.type, c.first);
        ASSERT_TRUE(SpinUntil([&] { return Logged("放弃"); }));
        ClearLog();
        client.Ask(c.type, c.again);
        ASSERT_TRUE(SpinUntil([&] { return Logged("放弃"); }, 5000));
        EXPECT_EQ(Fetches(c.path), 4);
    }
}

// A package made for another password is kept but not used: the service knows nothing to
// fetch, and the launcher starts the game without the micro client.
TEST_F(ResourceService, AWrongPasswordLeavesThePackageUnread) {
    const auto service = Start("另一个密码");
    EXPECT_FALSE(service->IsResVerFileRead());
    EXPECT_TRUE(fs::exists(Game() / "Resource/MiniVer.db"));
    RawClient client(*service);
    client.Ask(TMiniResType::ImagePart, "Data\\Prguse.wzl", 0);
    client.Ask(TMiniResType::PlainFile, "Map\\0.map");
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(Fetches("/Map/0.map.z"), 0);
    EXPECT_EQ(Fetches("/Data/Prguse/Prguse.wzl0"), 0);
}

} // namespace
} // namespace kelp::launcher
