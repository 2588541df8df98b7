/*
 * Runs nginx as a child process for a test, from its configuration to its end. The constructor
 * makes the folders and, for HTTPS, the certificate, then tries up to eight ports, each with a
 * newly written configuration and a new child, until one child answers. pid_ ties the steps
 * together: it is above zero while there is a child to end and -1 otherwise. The files in the
 * prefix carry results back: start-up reads the logs and the pid file to judge an attempt, and
 * request counts come from the access log.
 */
#include "nginx_server.h"

#include "loopback.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kelp::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A file that does not exist reads as empty text, which start-up relies on: it polls the logs and
// the pid file before nginx has made them.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A path as one quoted nginx configuration token.
std::string Quoted(const fs::path& path) {
    std::string out = "\"";
    for (const char c : path.string()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// fork and exec with standard output and error going to output. The child is killed when the
// thread that started it ends, so a crashed test leaves no server behind.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& output) {
    // The argument list and the log path are prepared before the fork, since allocating memory in
    // the child could block on a lock that another thread held at that moment. The pointers refer
    // to the strings in args, and execv does not change them.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string out = output.string();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed for " + args[0]);
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before prctl took effect, and then no death signal would come.
        // The child has another parent by then, so it ends itself.
        if (::getppid() != parent)
            ::_exit(127);
        // A signal mask survives fork and exec. If the test program had SIGTERM blocked, nginx
        // could miss the request to stop and last until the SIGKILL.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int in = ::open("/dev/null", O_RDONLY);
        const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // A child that cannot get as far as its program exits with 127, which the raw wait status
        // in the start-up error shows as 32512 (127 * 256).
        if (in < 0 || log < 0 || ::dup2(in, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// The child's wait status once it has ended within limit; false while it still runs.
bool WaitFor(pid_t pid, Clock::duration limit, int& status) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // With a limit of zero this is a single poll. On ECHILD there is no child left to wait for
        // and status keeps its old value, so callers set it first.
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno == ECHILD))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

bool Accepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

std::string NginxBinary() {
    const char* chosen = std::getenv("KELP_NGINX");
    return chosen && *chosen ? chosen : "/usr/sbin/nginx";
}

} // namespace

NginxServer::NginxServer()
    : NginxServer(Options{}) {}

NginxServer::NginxServer(Options options)
    : https_(options.https) {
    const fs::path prefix = prefix_.Path();
    fs::create_directories(Root());
    fs::create_directories(prefix / "temp");
    try {
        if (https_)
            MakeCertificate();
        // Another program may take the port between our choice and nginx's bind: choose again.
        for (int attempt = 0; attempt < 8; ++attempt)
            if (StartOnFreePort(options))
                return;
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so the child has to be ended
        // here. prefix_ is complete by then and is destroyed as usual.
        Stop();
        throw;
    }
    throw std::runtime_error("nginx found no free loopback port: " + ErrorLogText());
}

NginxServer::~NginxServer() {
    // Runs before the members are destroyed, so nginx has ended by the time prefix_ removes the
    // folder it writes to.
    Stop();
}

fs::path NginxServer::Root() const {
    return prefix_.Path() / "www";
}

std::string NginxServer::Url(std::string_view path) const {
    return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
           std::string(path);
}

fs::path NginxServer::AccessLog() const {
    return prefix_.Path() / "access.log";
}

std::size_t NginxServer::Requests(std::string_view path, std::size_t awaited) const {
    // The closing space ends the path: a count for /a leaves out /a.txt and /a?x=1.
    const std::string line = "GET " + std::string(path) + " ";
    const auto count = [&] {
        const std::string log = ReadText(AccessLog());
        std::size_t n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    };
    const auto deadline = Clock::now() + 10s;
    std::size_t n = count();
    // After ten seconds the count is returned even if it is below awaited, so the caller has to
    // compare it.
    while (n < awaited && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        n = count();
    }
    return n;
}

std::string NginxServer::ErrorLogText() const {
    return ReadText(prefix_.Path() / "error.log") + ReadText(prefix_.Path() / "stderr.log");
}

// True when nginx runs on the new port, false when the port was taken and the child is gone, so
// that another attempt can follow; other failures throw.
bool NginxServer::StartOnFreePort(const Options& options) {
    const fs::path prefix = prefix_.Path();
    port_ = RefusedLoopbackPort();
    WriteConfig(options);
    // An old "Address already in use" left in a log would make the new attempt look as if its port
    // were taken too.
    for (const char* stale : {"nginx.pid", "error.log", "stderr.log"})
        fs::remove(prefix / stale);

    pid_ = Spawn({NginxBinary(), "-p", prefix.string() + "/", "-c",
                  (prefix / "nginx.conf").string(), "-e", (prefix / "error.log").string()},
                 prefix / "stderr.log");
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        // nginx retries a taken port for a few seconds before it gives up; we do not wait.
        const bool portTaken = ErrorLogText().find("Address already in use") != std::string::npos;
        int status = 0;
        if (WaitFor(pid_, 0s, status)) {
            // The child has been reaped and the system may reuse its number, so Stop must not
            // signal it.
            pid_ = -1;
            if (portTaken)
                return false;
            throw std::runtime_error("nginx ended while starting (status " +
                                     std::to_string(status) + "): " + ErrorLogText());
        }
        if (portTaken) {
            Stop();
            return false;
        }
        // The pid file is written after the listening socket is bound: nginx is ours.
        std::istringstream pidFile(ReadText(prefix / "nginx.pid"));
        pid_t written = -1;
        // A missing or empty pid file does not parse, and a half-written one, 12 of 1234, does not
        // match. The number is the child's own because the configuration turns off the daemon and
        // master processes.
        if (pidFile >> written && written == pid_ && Accepts(port_))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    Stop();
    throw std::runtime_error("nginx did not start within 20 s: " + ErrorLogText());
}

void NginxServer::WriteConfig(const Options& options) const {
    const fs::path prefix = prefix_.Path();
    const fs::path temp = prefix / "temp";
    std::ofstream conf(prefix / "nginx.conf", std::ios::trunc);
    // One process, in the foreground: it is our child and ends with us. Without root it
    // cannot switch users and needs no "user" line; with root it stays root, as master and
    // worker are the same process.
    conf << "daemon off;\n"
            "master_process off;\n"
            "worker_processes 1;\n"
            "pid "
         << Quoted(prefix / "nginx.pid") << ";\n"
         << "error_log " << Quoted(prefix / "error.log") << " notice;\n"
         << "events { worker_connections 256; }\n"
            "http {\n"
            "    types { text/html html htm; text/plain txt; }\n"
            "    default_type application/octet-stream;\n"
            "    log_format kelp '$remote_addr \"$request\" $status $body_bytes_sent "
            "\"$http_user_agent\" \"$http_cache_control\" \"$http_pragma\" $connection "
            "$connection_requests';\n"
            "    access_log "
         << Quoted(AccessLog()) << " kelp;\n";
    // Debian's built-in temporary paths are under /var/lib/nginx, which a user cannot write.
    for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        conf << "    " << kind << "_temp_path " << Quoted(temp / kind) << ";\n";
    conf << "    sendfile on;\n"
            "    server {\n"
            "        listen 127.0.0.1:"
         << port_ << (https_ ? " ssl" : "") << ";\n"
         << "        server_name localhost;\n"
         << "        root " << Quoted(Root()) << ";\n";
    if (https_)
        conf << "        ssl_certificate " << Quoted(prefix / "cert.pem") << ";\n"
             << "        ssl_certificate_key " << Quoted(prefix / "key.pem") << ";\n";
    // A path "/broken" with status 500 becomes "location = /broken { return 500; }". The path goes
    // in unquoted, so it must be a single nginx token.
    for (const StatusPath& fixed : options.statusPaths)
        conf << "        location = " << fixed.path << " { return " << fixed.status << "; }\n";
    conf << options.serverConfig << "\n    }\n}\n";
    // A failed open or write leaves the stream in error, so this one check after the last output
    // covers them all.
    if (!conf.flush())
        throw std::runtime_error("cannot write " + (prefix / "nginx.conf").string());
}

void NginxServer::MakeCertificate() const {
    const fs::path prefix = prefix_.Path();
    // -nodes leaves the key without a passphrase, which nobody could type for nginx. Clients match
    // an IP address against subjectAltName, hence that entry beside the CN.
    const pid_t pid =
        Spawn({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
               "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", (prefix / "key.pem").string(),
               "-out", (prefix / "cert.pem").string(), "-days", "2", "-subj", "/CN=127.0.0.1",
               "-addext", "subjectAltName=IP:127.0.0.1"},
              prefix / "openssl.log");
    int status = 0;
    if (!WaitFor(pid, 30s, status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        throw std::runtime_error("openssl did not make a certificate within 30 s");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl could not make a certificate: " +
                                 ReadText(prefix / "openssl.log"));
}

void NginxServer::Stop() {
    // Lets Stop be called twice, as when start-up has ended the child before throwing and the
    // constructor's handler calls it again.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    if (!WaitFor(pid_, 10s, status)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

} // namespace kelp::test
