/*
 * Drives a number of simulated clients against the resource service and judges the result on disk.
 * The package is first turned into a catalogue, which gives both the requests to send and the
 * names to check. Each client then connects and gets a thread of its own that sends requests at
 * the chosen pace and answers announcements, while the calling thread wakes every 250 ms to see
 * whether all is sent and written. A full comparison with the original and a count of unheard
 * announcements decide the outcome; the counters are summed once the threads have ended.
 */
#include "micro_client.h"

#include "base/file_name.h"
#include "base/game_path.h"
#include "base/read_stream.h"
#include "format/account/msg_codec.h"
#include "format/resources/image_library_reader.h"
#include "format/resources/mini_res_frames.h"
#include "format/resources/mini_res_package.h"
#include "format/resources/mini_res_records.h"
#include "format/resources/mini_site.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace kelp::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// AWho is a clock id: the process clock covers every thread, the thread clock just the caller. 2 s
// and 500000000 ns give 2.5.
double CpuSeconds(int AWho) {
    timespec time{};
    ::clock_gettime(AWho, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// One request to send. The index matters for an image part, where it is the part's first image;
// other types leave it at 0.
struct Wanted {
    TMiniResType type;
    std::string name;
    std::int32_t index = 0;
};

// What to ask for and what to check afterwards. The two differ: a library is one name here but as
// many requests as it has parts, and a sound is requested under another extension than it is
// checked under.
struct Catalogue {
    std::vector<Wanted> requests;
    std::vector<std::string> libraries;
    std::vector<std::string> files; // as they will be saved (a sound in the format listed)
    std::size_t parts = 0;
};

// AOnly is a comma-separated list, so "a,b" selects two names. Both sides go through FileKey, so
// they match by key and not by exact spelling. An empty list selects everything.
bool Selected(const std::string& AOnly, std::string_view AName) {
    if (AOnly.empty())
        return true;
    std::stringstream names(AOnly);
    for (std::string name; std::getline(names, name, ',');)
        if (FileKey(name) == FileKey(AName))
            return true;
    return false;
}

// Every part of every library (asked for by its first image) and every other file; sounds are
// asked for as ".wav", so that the service has to pick the format the site holds.
Catalogue MakeCatalogue(const MicroClientOptions& AOptions) {
    TMiniResFilePackage package;
    package.LoadPackageFromFile(AOptions.package, AOptions.password);
    if (!package.Inited())
        throw std::runtime_error("the package cannot be read with this password: " +
                                 AOptions.package.string());
    Catalogue catalogue;
    std::set<std::string> imageKeys;
    package.EachImage([&](const std::string&, TImageFilePartInfo& info) {
        // Recorded before the selection is applied: the loop over Files() below must skip every
        // image library, including those the selection leaves out, or they would be requested as
        // plain files too.
        imageKeys.insert(ImageKey(info.FileName()));
        if (!Selected(AOptions.only, info.FileName()))
            return;
        catalogue.libraries.push_back(info.FileName());
        for (std::int32_t part = 0; part < info.PartCount(); ++part) {
            std::int32_t first = 0, last = 0;
            if (info.GetPartIndex(part, first, last))
                catalogue.requests.push_back({TMiniResType::ImagePart, info.FileName(), first});
        }
        catalogue.parts += static_cast<std::size_t>(info.PartCount());
    });
    const GamePathResolver original(AOptions.original);
    for (const auto& [key, md5] : package.Files()) {
        if (imageKeys.contains(ImageKey(key)) || !Selected(AOptions.only, key))
            continue;
        // the package keeps names upper-cased; the game (and the site) spell them as the
        // original folder does
        std::string name = original.Resolve(key).lexically_relative(original.GameFolder()).string();
        // The resolved path has forward slashes, while requests and the saved names use
        // backslashes: a/b.txt becomes a\b.txt.
        std::replace(name.begin(), name.end(), '/', '\\');
        catalogue.files.push_back(name);
        if (IsSoundFile(name))
            catalogue.requests.push_back({TMiniResType::SoundFile, ChangeFileExt(name, ".wav")});
        else
            catalogue.requests.push_back({TMiniResType::PlainFile, name});
    }
    return catalogue;
}

// Returns a connected blocking socket that the caller owns. When connecting fails the descriptor
// is closed before the throw, as no Client exists yet to close it.
int Connect(const MicroClientOptions& AOptions) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(AOptions.port);
    ::inet_pton(AF_INET, AOptions.address.c_str(), &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot connect to " + AOptions.address + ":" +
                                 std::to_string(AOptions.port));
    }
    // Requests are small frames; without TCP_NODELAY the kernel could hold one back to join it
    // with the next, which would blur the chosen rate.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// send may take part of the text: if 60 of 100 bytes go out, the next round sends the other 40.
// MSG_NOSIGNAL turns a write to a closed connection into an error here, where SIGPIPE would end
// the whole process.
void SendAll(int AFd, const std::string& AText) {
    for (std::size_t sent = 0; sent < AText.size();) {
        const ssize_t n = ::send(AFd, AText.data() + sent, AText.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            throw std::runtime_error("the service closed the connection");
        }
        sent += static_cast<std::size_t>(n);
    }
}

// One connection, run by one thread. While that thread runs, others may call Sent (atomic) and
// Announced (locked); the remaining counters and lastReload_ are plain, so read them after the
// thread is joined. The options are held by reference and must outlive the client.
class Client {
public:
    Client(const MicroClientOptions& AOptions, std::vector<Wanted> AOrder)
        : start_(Clock::now())
        , options_(AOptions)
        , order_(std::move(AOrder))
        , fd_(Connect(AOptions))
        , parser_(MiniResFrameTextSize(ProcessCodec())) {}
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Sends and reads until told to stop.
    void Run(const std::atomic<bool>& AStop) {
        // Must agree with perClient in RunMicroClients, which waits for Sent to reach that number.
        const std::size_t total = options_.requests ? options_.requests : order_.size();
        // A rate of 4 gives a gap of 250 ms. A rate of 0 gives no gap, so next stays in the past
        // and a request goes out on each turn of the loop.
        const auto gap = options_.rate > 0 ? std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(1 / options_.rate))
                                           : Clock::duration::zero();
        Clock::time_point next = Clock::now();
        while (!AStop) {
            const bool sending = sent_ < total && !order_.empty();
            // With nothing to send, poll still returns after 50 ms so that the stop flag is
            // noticed on a silent connection.
            int wait = 50;
            if (sending) {
                const auto left = next - Clock::now();
                // Rounded up: 0.4 ms left waits 1 ms. Rounding down would give 0 and spin until
                // the moment came.
                wait = left > Clock::duration::zero()
                           ? static_cast<int>(
                                 std::chrono::ceil<std::chrono::milliseconds>(left).count())
                           : 0;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, wait) > 0 && !Read())
                return;
            if (sending && Clock::now() >= next) {
                // Goes round the list: with 3 entries, request number 7 is entry 1. The emptiness
                // test in sending keeps this from dividing by zero.
                Send(order_[sent_ % order_.size()], sent_);
                ++sent_;
                // Added to the planned time and not to the current one, so a late send does not
                // shift the later ones and the average rate holds.
                next += gap;
            }
        }
    }

    std::size_t Sent() const { return sent_; }
    std::size_t Broadcasts() const { return broadcasts_; }
    std::size_t Reloads() const { return reloads_; }
    std::size_t Saved() const { return saved_; }
    double LastReloadSeconds() const {
        return std::chrono::duration<double>(lastReload_ - start_).count();
    }
    // Gives all clients a common origin, and a client that never reloads then reports 0 seconds.
    // Call it before the thread starts, because Read writes lastReload_ without a lock.
    void SetStart(Clock::time_point AStart) { start_ = lastReload_ = AStart; }
    // Names the service announced (upper-cased), for the check that none went missing.
    bool Announced(std::int32_t AIdent, const std::string& AName) const {
        std::scoped_lock lock(lock_);
        return announced_.contains({AIdent, FileKey(AName)});
    }

private:
    void Send(const Wanted& AWanted, std::size_t ANumber) {
        TMiniResRequest request;
        request._Type = static_cast<std::uint8_t>(AWanted.type);
        // Counting starts at 0, so with 7 the requests 0, 7 and 14 are important. The zero test
        // comes first to avoid a division by zero.
        request.Important = options_.importantEvery != 0 && ANumber % options_.importantEvery == 0;
        request.FileName = AWanted.name;
        request.Index = AWanted.index;
        SendAll(fd_, MiniResFrame(ProcessCodec(), request.Pack()));
    }

    // Handles what one recv delivers, which may hold several frames. False means the connection is
    // over and ends Run; an interrupted call counts as still connected.
    bool Read() {
        char buffer[16384];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            return n < 0 && errno == EINTR;
        std::string confirmations; // all of one read's, in one write
        for (const std::string& text : parser_.Append(std::string_view(buffer, std::size_t(n)))) {
            const std::optional<TMiniResRecordBytes> record =
                DecodeMiniResFrame(ProcessCodec(), text);
            if (!record)
                continue;
            const TMiniResBroadcast broadcast = TMiniResBroadcast::Unpack(*record);
            ++broadcasts_;
            {
                // The main thread looks names up through Announced while this thread is still
                // reading. Repeated announcements collapse in the set but are each counted in
                // broadcasts_.
                std::scoped_lock lock(lock_);
                announced_.insert({broadcast.Ident, FileKey(broadcast.FileName)});
            }
            if (broadcast.Ident == kLibraryUpdated) {
                // a game client reloads the library, then says so
                ++reloads_;
                lastReload_ = Clock::now();
                TMiniResRequest confirm;
                confirm._Type = static_cast<std::uint8_t>(TMiniResType::ReloadConfirm);
                confirm.FileName = broadcast.FileName;
                confirmations += MiniResFrame(ProcessCodec(), confirm.Pack());
            } else if (broadcast.Ident == kFileSaved) {
                ++saved_;
            }
        }
        if (!confirmations.empty())
            SendAll(fd_, confirmations);
        return true;
    }

    Clock::time_point start_;
    Clock::time_point lastReload_;
    const MicroClientOptions& options_;
    std::vector<Wanted> order_;
    int fd_;
    TMiniResFrameParser parser_;
    std::atomic<std::size_t> sent_{0};
    std::size_t broadcasts_ = 0;
    std::size_t reloads_ = 0;
    std::size_t saved_ = 0;
    mutable std::mutex lock_;
    std::set<std::pair<std::int32_t, std::string>> announced_;
};

// Whether every library lacks no image and every file is there: cheap, before the comparison.
bool LooksComplete(const MicroClientOptions& AOptions, const Catalogue& ACatalogue) {
    const GamePathResolver game(AOptions.game);
    try {
        for (const std::string& name : ACatalogue.libraries)
            if (ImageLibraryReader(game.Resolve(name)).Counts().missing != 0)
                return false;
        for (const std::string& name : ACatalogue.files)
            if (!fs::exists(game.Resolve(name)))
                return false;
    } catch (const std::exception&) {
        // The launcher may still be writing, so an exception counts as "not yet" and the caller
        // simply looks again later.
        return false;
    }
    return true;
}

// The first difference between what the launcher wrote and the original; empty when none.
std::string Compare(const MicroClientOptions& AOptions, const Catalogue& ACatalogue) {
    const GamePathResolver game(AOptions.game);
    const GamePathResolver original(AOptions.original);
    try {
        for (const std::string& name : ACatalogue.libraries) {
            const fs::path merged = game.Resolve(name);
            std::error_code ec;
            if (!fs::exists(merged, ec))
                return name + " is missing";
            const ImageLibraryReader have(merged);
            const ImageLibraryReader want(original.Resolve(name));
            if (have.Counts().missing != 0 || have.ImageCount() != want.ImageCount())
                return name + " lacks images";
            // Images are compared record by record, so the two library files need not be laid out
            // alike. The counts were found equal above, which keeps each index valid in both.
            for (std::int32_t i = 0; i < want.ImageCount(); ++i)
                if (have.ReadRecord(i) != want.ReadRecord(i))
                    return name + " differs at image " + std::to_string(i);
        }
        for (const std::string& name : ACatalogue.files) {
            const fs::path saved = game.Resolve(name);
            std::error_code ec;
            if (!fs::exists(saved, ec))
                return name + " is missing";
            // Plain files and sounds must match byte for byte.
            if (ReadWholeFile(saved) != ReadWholeFile(original.Resolve(name)))
                return name + " differs";
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// A client that asked for a library or file must have heard of it.
std::size_t MissingBroadcasts(const std::vector<std::unique_ptr<Client>>& AClients,
                              const Catalogue& ACatalogue) {
    // Counts pairs of client and name: with 2 clients, 3 libraries and 4 files the result lies
    // between 0 and 14.
    std::size_t missing = 0;
    for (const std::unique_ptr<Client>& client : AClients) {
        for (const std::string& name : ACatalogue.libraries)
            missing += client->Announced(kLibraryUpdated, name) ? 0 : 1;
        for (const std::string& name : ACatalogue.files)
            missing += client->Announced(kFileSaved, name) ? 0 : 1;
    }
    return missing;
}

} // namespace

MicroClientResult RunMicroClients(const MicroClientOptions& AOptions) {
    const Catalogue catalogue = MakeCatalogue(AOptions);
    // One generator serves all clients in turn, so their orders differ from each other while the
    // same seed repeats the whole run.
    std::mt19937 random(AOptions.seed);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < AOptions.clients; ++i) {
        std::vector<Wanted> order = catalogue.requests;
        if (AOptions.randomOrder)
            std::shuffle(order.begin(), order.end(), random);
        // The constructor connects, so a refused connection throws here, before any thread exists.
        // Held by pointer, a client keeps its address for its thread when the vector grows.
        clients.push_back(std::make_unique<Client>(AOptions, std::move(order)));
    }
    const Clock::time_point start = Clock::now();
    // The connections stay open through the sleep and close when clients is destroyed on return.
    // Nothing is requested or compared, so the result is complete by definition.
    if (AOptions.idle.count() > 0) {
        std::this_thread::sleep_for(AOptions.idle);
        MicroClientResult result;
        result.complete = true;
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return result;
    }
    for (const std::unique_ptr<Client>& client : clients)
        client->SetStart(start);
    std::atomic<bool> stop{false};
    std::vector<std::jthread> threads;
    std::mutex failureLock;
    std::string failure; // the first client that lost its connection
    for (const std::unique_ptr<Client>& owned : clients)
        threads.emplace_back([&, client = owned.get()] {
            // An exception leaving a thread function would terminate the process, so it is kept as
            // text for the main thread. Later failures do not replace the first.
            try {
                client->Run(stop);
            } catch (const std::exception& e) {
                std::scoped_lock lock(failureLock);
                if (failure.empty())
                    failure = e.what();
            }
        });

    MicroClientResult result;
    const std::size_t perClient = AOptions.requests ? AOptions.requests : catalogue.requests.size();
    double checking = 0; // the main thread's processor time in the checks
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        bool allSent = true;
        for (const std::unique_ptr<Client>& client : clients)
            allSent = allSent && client->Sent() >= perClient;
        bool lost = false;
        {
            std::scoped_lock lock(failureLock);
            lost = !failure.empty();
        }
        // A lost client ends the run like a timeout does: one last comparison, then out of the
        // loop.
        const bool late = lost || Clock::now() - start > AOptions.duration;
        const double checkStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        // Disk is touched once every request is out, as the && skips the check before that.
        const bool looksComplete = allSent && LooksComplete(AOptions, catalogue);
        // The check runs on this thread, so its own clock measures the cost: 2.0 s for the process
        // with 0.3 s of checks is reported as 1.7.
        checking += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - checkStart;
        if (looksComplete || late) {
            // Taken before Compare, which reads every library and file and would otherwise be
            // charged to the clients.
            result.cpuSeconds = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - checking;
            result.problem = Compare(AOptions, catalogue);
            result.missingBroadcasts = MissingBroadcasts(clients, catalogue);
            // Short of this and with time left, the loop goes on: an announcement can arrive after
            // its file is on disk. The next round overwrites problem and missingBroadcasts.
            if (result.problem.empty() && result.missingBroadcasts == 0) {
                result.complete = true;
                break;
            }
            if (late)
                break;
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The flag must be set before clear, which joins the threads: Run watches this flag and not
    // the jthread's own stop token. After the join the plain counters and failure can be read
    // without locks.
    stop = true;
    threads.clear();
    for (const std::unique_ptr<Client>& client : clients) {
        result.requestsSent += client->Sent();
        result.broadcasts += client->Broadcasts();
        result.reloads += client->Reloads();
        result.saved += client->Saved();
        result.lastReloadSeconds = std::max(result.lastReloadSeconds, client->LastReloadSeconds());
    }
    result.libraries = catalogue.libraries.size();
    result.parts = catalogue.parts;
    result.files = catalogue.files.size();
    // A lost connection outranks the comparison, even if every file turned out equal.
    if (!failure.empty()) {
        result.complete = false;
        result.problem = failure;
    }
    // Reached when the disk matched but some client was not told of every name.
    if (!result.complete && result.problem.empty())
        result.problem = std::to_string(result.missingBroadcasts) + " broadcasts never came";
    return result;
}

// Times are printed with two decimals, so 1.5 appears as 1.50; problem is shown just for an
// incomplete run.
std::string MicroClientResult::Summary(const MicroClientOptions& AOptions) const {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    out << "kelp-microclient: " << AOptions.clients << " clients, " << requestsSent << " requests, "
        << broadcasts << " broadcasts (" << reloads << " reloads, " << saved << " files saved); "
        << libraries << " libraries (" << parts << " parts) and " << files << " files "
        << (complete ? "complete and equal" : "NOT complete: " + problem) << " in " << seconds
        << " s (last reload at " << lastReloadSeconds << " s, clients' CPU " << cpuSeconds << " s)";
    return out.str();
}

} // namespace kelp::test
