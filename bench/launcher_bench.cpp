// The whole `kelp generate` process embedding one file with zlib, against the whole
// `pigz -p2 -9 -z` process compressing the same file into a file, in the same run: text-like
// and random data, 16 and 64 MiB (goal: at most the pigz time from 16 MiB up).

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp in Run, so that the programs started see this process's environment, PATH
// included.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// One folder per process, holding the inputs, skins and outputs. main creates it before the first
// file is written and removes it at the end.
const fs::path& Folder() {
    static const fs::path folder =
        fs::temp_directory_path() / ("kelp-launcher-bench-" + std::to_string(::getpid()));
    return folder;
}

// Maps and scripts: a few thousand distinct words, numbers and lines of varied length, so the
// compressor meets what operators embed rather than a handful of repeated tokens.
std::string TextLike(std::size_t size, std::uint64_t seed) {
    // The generator below is a xorshift, which would stay at 0 for good if it started there. With
    // the seeds used, 16 and 64, the product is even, so adding 1 gives an odd and therefore
    // nonzero state.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    static const char* const syllables[] = {"ka",  "ren", "mo",  "shi", "dra", "gon", "vel",
                                            "ix",  "tor", "an",  "el",  "um",  "qua", "zo",
                                            "ber", "lin", "ost", "ya",  "nek", "pha", "ru"};
    std::vector<std::string> words;
    for (int i = 0; i < 4000; ++i) {
        std::string word;
        // One to four syllables per word. The 4000 words are drawn independently, so some of them
        // are equal.
        for (std::uint64_t n = 1 + next() % 4; n > 0; --n)
            word += syllables[next() % std::size(syllables)];
        words.push_back(word);
    }
    std::string out;
    // Room for the last line to overshoot. A line has at most 11 words, each with up to 12
    // letters, 3 characters of separator and a number of up to 6 with its space: 11 * 21 + 2 is
    // 233 bytes, below 256, so the string never has to grow.
    out.reserve(size + 256);
    while (out.size() < size) {
        for (std::uint64_t n = 2 + next() % 10; n > 0; --n) {
            out += words[next() % words.size()];
            // Two words in three are followed by a space and the rest by " = "; about half are
            // then followed by a number.
            out += next() % 3 ? " " : " = ";
            if (next() % 2)
                out += std::to_string(next() % 100000) + " ";
        }
        out += "\r\n";
    }
    // Cuts the last line where needed, so the result is exactly size bytes long.
    out.resize(size);
    return out;
}

// The same generator as in TextLike, with the top byte of each state as output. Deflate finds next
// to nothing to shorten here, which makes this the opposite case to the text.
std::string Random(std::size_t size, std::uint64_t seed) {
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    std::string out(size, '\0');
    for (char& c : out) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state >> 56);
    }
    return out;
}

void WriteFile(const fs::path& file, const std::string& data) {
    std::ofstream(file, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Runs a program found on PATH (or by its path) with its standard output in `out`; the
// exit status, or -1 when it could not start or ended by a signal.
int Run(const std::vector<std::string>& command, const fs::path& out) {
    // The pointers refer to the strings in command, which outlives the child's start. The
    // const_cast is there because posix_spawnp takes char* const[], although it does not change
    // the arguments.
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened in the child as descriptor 1 and emptied if it exists. Standard error is not
    // redirected, so messages from a failing program still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, and pid is not valid after a failure, so there
    // is nothing to wait for.
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Looks in each directory of PATH for an executable of that name. With "/usr/bin:/bin" the parts
// are 0 to 8 and 9 to 13; then at becomes 14, past the length of 13, and the loop ends. An empty
// part gives the bare program name, which means the current directory.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(at, end - at)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

// One input measured by both programs: pigz reads data, while kelp reads skin, which names that
// same file. The name is part of both benchmark names and is used again to pair them for the
// ratio.
struct Case {
    std::string name; // e.g. "text/16MiB"
    fs::path data;
    fs::path skin;
};

// A skin that can make a launcher, carrying one file to deflate, packed by kelp itself.
fs::path MakeSkin(const fs::path& data, const std::string& name) {
    const fs::path json = Folder() / (name + ".json");
    // The temporary stream is closed at the end of this statement, so the JSON is complete on disk
    // before kelp reads it. The data path goes in unescaped and so must contain no quotes or
    // backslashes.
    std::ofstream(json)
        << R"({"class": "TuForm", "name": "LoginForm", "properties": [)"
        << R"({"name": "EmbeddedFiles", "type": "vaCollection", "items": [)"
        << R"({"properties": [{"name": "Path", "type": "vaString", "value": "Map"}, )"
        << R"({"name": "FileName", "type": "vaString", "value": ")" << data.string()
        << R"("}, {"name": "ZLib", "type": "vaTrue"}, )"
        << R"({"name": "Replace", "type": "vaFalse"}]}]}], "children": [)"
        << R"({"class": "TuTreeView", "name": "T", "properties": []}, )"
        << R"({"class": "TuStartBtton", "name": "S", "properties": []}]})";
    const fs::path skin = Folder() / (name + ".skin");
    // Without a skin there is nothing to measure, so a failure here ends the program instead of
    // being recorded against one benchmark.
    if (Run({KELP_CLI, "skin", "pack", json.string(), skin.string()}, "/dev/null") != 0)
        throw std::runtime_error("kelp skin pack failed for the benchmark's skin");
    return skin;
}

// The command is built once and the loop times the whole process, from start to exit. It relies on
// template.bin, which main writes before the benchmarks run.
void KelpGenerate(benchmark::State& state, const Case& c) {
    const fs::path out = Folder() / "Kelp.exe";
    const std::vector<std::string> command{
        KELP_CLI, "generate",      "--template", (Folder() / "template.bin").string(),
        "--skin", c.skin.string(), "--out",      out.string(),
        "--list", "http://a/"};
    for (auto _ : state)
        if (Run(command, "/dev/null") != 0)
            state.SkipWithError("kelp generate failed");
    fs::remove(out);
}

void Pigz(benchmark::State& state, const Case& c) {
    const fs::path out = Folder() / "pigz.zz";
    // -c sends the result to standard output, which Run directs into a file, so pigz pays for
    // writing its output just as kelp does.
    const std::vector<std::string> command{"pigz", "-p2", "-9", "-z", "-c", c.data.string()};
    for (auto _ : state)
        if (Run(command, out) != 0)
            state.SkipWithError("pigz failed");
    fs::remove(out);
}

} // namespace

int main(int argc, char** argv) {
    // Checked before anything is created, so leaving here needs no cleanup.
    if (!OnPath("pigz")) {
        std::cerr << "launcher_bench: pigz is not installed; it is the baseline (apt-get install "
                     "pigz, or scripts/setup)\n";
        return 1;
    }
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());

    fs::create_directories(Folder());
    WriteFile(Folder() / "template.bin", std::string(std::size_t{1} << 20, '\x90'));
    std::vector<Case> cases;
    for (const std::size_t mib : {16, 64}) {
        for (const bool text : {true, false}) {
            const std::string name =
                std::string(text ? "text" : "random") + "/" + std::to_string(mib) + "MiB";
            // A second name without the slash: "text/16MiB" would be read as a file inside a
            // folder, while "text16" works for the .dat, .json and .skin files.
            const std::string file = std::string(text ? "text" : "random") + std::to_string(mib);
            const fs::path data = Folder() / (file + ".dat");
            const std::size_t size = mib << 20;
            // The size in MiB is also the seed, so the contents are the same on each run.
            WriteFile(data, text ? TextLike(size, mib) : Random(size, mib));
            cases.push_back({name, data, MakeSkin(data, file)});
        }
    }
    for (const Case& c : cases) {
        // Registers kelp and pigz side by side for each case, giving "KelpGenerate/text/16MiB" and
        // "Pigz/text/16MiB". Real time is needed because the work is done in child processes.
        for (const auto& [prefix, run] :
             {std::pair{"KelpGenerate/", &KelpGenerate}, std::pair{"Pigz/", &Pigz}})
            benchmark::RegisterBenchmark((prefix + c.name).c_str(), run, c)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1)
                ->Repetitions(5);
    }

    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Case& c : cases)
        reporter.PrintTimeRatio(
            "KelpGenerate/" + c.name, "Pigz/" + c.name,
            "whole kelp generate process / whole pigz -p2 -9 process, " + c.name, 1.0);
    fs::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
