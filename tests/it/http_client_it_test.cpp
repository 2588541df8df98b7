// The launcher's HTTP client against a real nginx on loopback, and against ports that refuse
// or never answer.

#include "loopback.h"
#include "net/http_client.h"
#include "net/http_session.h"
#include "nginx_server.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelp::net {
namespace {

namespace fs = std::filesystem;
using test::NginxServer;
using test::SilentListener;
using test::TempFolder;

// The stream is a temporary that is closed at the end of the statement, so nginx or ReadFile can
// see the bytes as soon as this returns. The folder has to exist, because a file stream does not
// create one.
void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, since the iterators of a failed stream
// are at their end from the start.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Each byte keeps
// the low eight bits of one random number.
std::string RandomBytes(std::size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Bare names of the entries directly in the folder. The set sorts them, so a comparison does not
// depend on the order in which the directory is read.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The message of the HttpError that call throws, or a failure when it throws none.
template <typename Call> std::string ErrorOf(Call call) {
    try {
        // Another type of exception passes through and fails the test under its own name.
        call();
    } catch (const HttpError& e) {
        return e.what();
    }
    // This failure does not end the test: the caller goes on with an empty message, so its own
    // searches in the text fail as well.
    ADD_FAILURE() << "no HttpError";
    return {};
}

// Builds the nginx set-up for the fixture. The two locations that echo values back let a test
// check from the response body what the server saw of the request or its connection.
NginxServer::Options SiteOptions() {
    NginxServer::Options options;
    options.statusPaths = {{"/broken", 500}};
    // The raw string is interrupted once to splice in a port that refuses connections. A request
    // header variable is empty when the client did not send that header, and $connection is the
    // serial number nginx gives the connection, so two equal answers mean one connection.
    options.serverConfig = R"(
        location /chunked/ { ssi on; ssi_types *; }
        location /slow/ { limit_rate 1536k; }
        location = /moved { return 301 /hello.txt; }
        location = /loop { return 302 /loop; }
        location = /to-file { return 302 file:///etc/passwd; }
        location = /to-ftp { return 302 ftp://127.0.0.1:)" +
                           std::to_string(test::RefusedLoopbackPort()) + R"(/Prguse.wzl; }
        location = /headers {
            default_type text/plain;
            return 200 "$http_user_agent|$http_cache_control|$http_pragma";
        }
        location = /connection { default_type text/plain; return 200 "$connection"; }
    )";
    return options;
}

// GoogleTest builds a new fixture for each test, so every TEST_F starts with its own server, an
// empty folder_ and an access log without requests from other tests.
class HttpClientTest : public ::testing::Test {
protected:
    // The server is already running here, as the members are built before SetUp. That is fine
    // because nginx opens the files when they are asked for.
    void SetUp() override {
        WriteFile(site_.Root() / "hello.txt", "hello");
        fs::create_directories(site_.Root() / "chunked");
        WriteFile(site_.Root() / "chunked" / "hello.txt", "hello");
        WriteFile(site_.Root() / "big.bin", big_);
        // nginx sends a second's worth at once and the rest a third of a second later, so the
        // client sees the bytes arrive in parts even when it is slower than loopback.
        fs::create_directories(site_.Root() / "slow");
        WriteFile(site_.Root() / "slow" / "big.bin", big_);
    }

    NginxServer site_{SiteOptions()};
    TempFolder folder_;
    // 2 << 20 is 2,097,152 bytes. At 1536k, or 1,572,864 bytes a second, 524,288 bytes remain
    // after the first second's worth, which is where the third of a second comes from.
    const std::string big_ = RandomBytes(2 << 20);
};

// An error status is an ordinary response for Get, not an exception. The table covers that, and
// the part after it covers a large body and the size limit.
TEST_F(HttpClientTest, GetReturnsEveryStatusWithBodyAndLength) {
    struct Case {
        const char* path;
        long status;
        const char* body;    // nullptr: any error page
        std::int64_t length; // -2: any
    };
    const Case cases[] = {
        {"/hello.txt", 200, "hello", 5},
        {"/missing.txt", 404, nullptr, -2},
        {"/broken", 500, nullptr, -2},
        // ssi drops the length and sends the body chunked.
        {"/chunked/hello.txt", 200, "hello", -1},
        // Redirects are followed and only the last answer counts.
        {"/moved", 200, "hello", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResponse response = Get(site_.Url(c.path));
        EXPECT_EQ(response.status, c.status);
        // The null check is needed because comparing a std::string with a null pointer is
        // undefined.
        if (c.body) {
            EXPECT_EQ(response.body, c.body);
        }
        if (c.length != -2) {
            EXPECT_EQ(response.contentLength, c.length);
        }
    }

    const HttpResponse big = Get(site_.Url("/big.bin"));
    EXPECT_EQ(big.status, 200);
    EXPECT_EQ(big.contentLength, static_cast<std::int64_t>(big_.size()));
    // Comparing inside EXPECT_TRUE keeps a failure from printing two megabytes of binary data.
    EXPECT_TRUE(big.body == big_);

    HttpOptions bounded;
    // The limit is inclusive: a body of 2,097,152 bytes passes with maxBody 2,097,152 and throws
    // with 2,097,151.
    bounded.maxBody = big_.size();
    EXPECT_EQ(Get(site_.Url("/big.bin"), bounded).body.size(), big_.size());
    bounded.maxBody = big_.size() - 1;
    EXPECT_THROW(Get(site_.Url("/big.bin"), bounded), HttpError);
}

TEST_F(HttpClientTest, FailuresThrowNamingTheAddress) {
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(test::RefusedLoopbackPort()) + "/list.txt";
    struct Case {
        std::string url;
        const char* says;
    };
    const Case cases[] = {
        {refused, "Couldn't connect"},
        // A server list must not make us read local files or speak other protocols, not even
        // through a redirect (libcurl alone would follow one to ftp).
        {site_.Url("/to-file"), "\"file\" not supported"},
        {site_.Url("/to-ftp"), "\"ftp\" not supported"},
        {"file:///etc/passwd", "\"file\" not supported"},
        {"ftp://127.0.0.1:" + std::to_string(site_.Port()) + "/", "\"ftp\" not supported"},
        {site_.Url("/loop"), "redirects"},
        {"", "URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string message = ErrorOf([&] { Get(c.url); });
        // The message must carry the address that was asked for, even when a redirect target
        // caused the failure. For the empty address the expected prefix is "GET : ".
        EXPECT_NE(message.find("GET " + c.url + ": "), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// A target file may change only on a 200. With "old" in place, a 404, a 500 or a redirect loop
// must leave "old" there; with no file before, the folder must stay empty.
TEST_F(HttpClientTest, GetToFileReplacesTheTargetOnlyWithAGoodBody) {
    struct Case {
        const char* path;
        bool before;   // a file is at the target already
        long status;   // 0: HttpError
        bool replaced; // the target holds the body afterwards
    };
    const Case cases[] = {
        {"/big.bin", false, 200, true},      {"/big.bin", true, 200, true},
        {"/missing.txt", false, 404, false}, {"/missing.txt", true, 404, false},
        {"/broken", true, 500, false},       {"/loop", true, 0, false},
    };
    const fs::path target = folder_.Path() / "Prguse.wzl";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.before ? " over a file" : ""));
        // Removing a missing file is not an error, so each case starts from an empty folder
        // whatever the previous one left.
        fs::remove(target);
        if (c.before)
            WriteFile(target, "old");
        if (c.status == 0) {
            EXPECT_THROW(GetToFile(site_.Url(c.path), target), HttpError);
        } else {
            const HttpResponse response = GetToFile(site_.Url(c.path), target);
            EXPECT_EQ(response.status, c.status);
            // The body stays empty for error statuses too, so a caller has to go by the status.
            EXPECT_TRUE(response.body.empty());
        }
        if (c.replaced) {
            EXPECT_TRUE(ReadFile(target) == big_);
        } else if (c.before) {
            EXPECT_EQ(ReadFile(target), "old");
        }
        // No part file stays behind, and no error page.
        EXPECT_EQ(Listing(folder_.Path()), (c.before || c.replaced)
                                               ? std::set<std::string>{"Prguse.wzl"}
                                               : std::set<std::string>{});
    }
}

TEST_F(HttpClientTest, GetToFileFailsBeforeAskingWhenTheFolderIsMissing) {
    // "Data" is not created, so the target cannot be opened for writing.
    const fs::path target = folder_.Path() / "Data" / "Prguse.wzl";
    const std::string message = ErrorOf([&] { GetToFile(site_.Url("/hello.txt"), target); });
    EXPECT_NE(message.find(site_.Url("/hello.txt")), std::string::npos) << message;
    EXPECT_NE(message.find("Data"), std::string::npos) << message;
    EXPECT_TRUE(Listing(folder_.Path()).empty());
    // An empty log shows that nginx served no request: the local failure has to come before the
    // network is used.
    EXPECT_TRUE(ReadFile(site_.AccessLog()).empty());
}

TEST_F(HttpClientTest, ProgressSeesTheBytesArriveAndTheTotal) {
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    HttpOptions options;
    // Answering true lets the transfer go on. The pairs are only collected here and checked after
    // the call, when the whole sequence is known.
    options.progress = [&](std::int64_t received, std::int64_t total) {
        seen.emplace_back(received, total);
        return true;
    };
    const HttpResponse response =
        GetToFile(site_.Url("/slow/big.bin"), folder_.Path() / "big", options);
    EXPECT_EQ(response.status, 200);

    const auto size = static_cast<std::int64_t>(big_.size());
    ASSERT_FALSE(seen.empty());
    std::set<std::int64_t> distinct;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        distinct.insert(seen[i].first);
        // The total is 0 while the length is not known yet, then the full size; nothing in between
        // is accepted.
        EXPECT_TRUE(seen[i].second == 0 || seen[i].second == size) << seen[i].second;
        if (i > 0) {
            // Equal neighbours are allowed, since the callback may run again without new bytes;
            // only a step back is wrong.
            EXPECT_GE(seen[i].first, seen[i - 1].first);
        }
    }
    EXPECT_EQ(seen.back(), std::make_pair(size, size));
    // Three distinct counts mean the start, the end and at least one between. A client that
    // reported just 0 and 2,097,152 would give two.
    EXPECT_GE(distinct.size(), 3u) << "no bytes seen between the start and the end";
}

// Both ways of stopping are tried with GetToFile and with Get, as one writes to disk and the other
// to memory.
TEST_F(HttpClientTest, StoppingInProgressLeavesNothingBehind) {
    struct Case {
        const char* name;
        bool throws; // the callback throws instead of answering false
    };
    for (const Case c : {Case{"answers false", false}, Case{"throws", true}}) {
        SCOPED_TRACE(c.name);
        HttpOptions options;
        options.progress = [&](std::int64_t received, std::int64_t) {
            // Waiting for the first bytes makes the stop happen in the middle of the body, when a
            // partly written file could be left over. Until then the last line answers true.
            if (received > 0 && c.throws)
                throw std::logic_error("stop");
            return received == 0;
        };
        const fs::path target = folder_.Path() / "big";
        if (c.throws) {
            // The callback's own exception has to reach the caller with its type intact.
            EXPECT_THROW(GetToFile(site_.Url("/slow/big.bin"), target, options), std::logic_error);
            EXPECT_THROW(Get(site_.Url("/slow/big.bin"), options), std::logic_error);
        } else {
            const std::string message =
                ErrorOf([&] { GetToFile(site_.Url("/slow/big.bin"), target, options); });
            EXPECT_NE(message.find("cancelled"), std::string::npos) << message;
            EXPECT_THROW(Get(site_.Url("/slow/big.bin"), options), HttpCancelled);
        }
        // Neither the target nor a partial file may remain, which also gives the second case an
        // empty folder to start from.
        EXPECT_TRUE(Listing(folder_.Path()).empty());
    }
}

TEST_F(HttpClientTest, SendsTheUserAgentAndAsksForAFreshCopy) {
    HttpOptions options;
    // The default options send both cache headers, so the answer has the form
    // "agent|no-cache|no-cache".
    EXPECT_EQ(Get(site_.Url("/headers"), options).body,
              std::string(kUserAgent) + "|no-cache|no-cache");
    // Without the two headers their variables are empty and only the bars remain, as in "agent||".
    options.noCache = false;
    EXPECT_EQ(Get(site_.Url("/headers"), options).body, std::string(kUserAgent) + "||");
}

TEST_F(HttpClientTest, ASessionKeepsItsConnection) {
    HttpSession session;
    // The body is the connection's serial number, which is compared again after a download to a
    // file has used the same session.
    const std::string first = session.Get(site_.Url("/connection")).body;
    EXPECT_EQ(session.GetToFile(site_.Url("/hello.txt"), folder_.Path() / "a").status, 200);
    EXPECT_EQ(session.Get(site_.Url("/connection")).body, first);
    // The free functions open a connection each.
    EXPECT_NE(Get(site_.Url("/connection")).body, Get(site_.Url("/connection")).body);
}

TEST(HttpClientTimeoutTest, APeerThatNeverAnswersTimesOut) {
    struct Case {
        SilentListener::Silence silence;
        const char* says;
    };
    // The first peer lets the connection open and then sends nothing, so the stall limit ends the
    // request. With the second the connection is not completed, so the connect limit does. The
    // expected texts tell the two apart.
    for (const Case c : {Case{SilentListener::Silence::AfterConnect, "too slow"},
                         Case{SilentListener::Silence::BeforeConnect, "Failed to connect"}}) {
        SilentListener peer(c.silence);
        SCOPED_TRACE(c.says);
        HttpOptions options;
        // One second each keeps the test short while still letting both limits run out.
        options.connectTimeoutSeconds = 1;
        options.stallTimeoutSeconds = 1;
        const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/list.txt";
        const std::string message = ErrorOf([&] { Get(url, options); });
        EXPECT_NE(message.find(url), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// The certificate is checked during the TLS handshake, before a request is sent, so there is no
// body to save and the folder must stay empty.
TEST(HttpClientHttpsTest, ACertificateNoOneVouchesForIsRefused) {
    NginxServer::Options options;
    options.https = true;
    NginxServer site(options);
    WriteFile(site.Root() / "hello.txt", "hello");
    TempFolder folder;
    const std::string message =
        ErrorOf([&] { GetToFile(site.Url("/hello.txt"), folder.Path() / "hello.txt"); });
    EXPECT_NE(message.find("certificate"), std::string::npos) << message;
    EXPECT_TRUE(Listing(folder.Path()).empty());
}

} // namespace
} // namespace kelp::net
