// The rest of a stream, from where it stands, whether it can seek or not.

#include "base/read_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>

namespace kelp {
namespace {

// A stream that cannot tell its position, like a pipe.
class PipeBuffer : public std::stringbuf {
public:
    using std::stringbuf::stringbuf;

protected:
    pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override {
        return pos_type(-1);
    }
};

std::string Text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(ReadRest, ReadsFromWhereTheStreamStands) {
    std::string big(200'000, 'x');
    for (std::size_t i = 0; i < big.size(); i += 7)
        big[i] = static_cast<char>('a' + i % 26);
    for (const std::string& text : {std::string(), std::string("abc"), big}) {
        std::istringstream plain(text);
        EXPECT_EQ(Text(ReadRest(plain)), text);
        EXPECT_FALSE(plain.bad());

        PipeBuffer pipeBuffer(text);
        std::istream pipe(&pipeBuffer);
        EXPECT_EQ(Text(ReadRest(pipe)), text);
        EXPECT_FALSE(pipe.bad());
    }
    const auto file = std::filesystem::temp_directory_path() /
                      ("kelp-read-rest-" + std::to_string(::getpid()) + ".bin");
    std::ofstream(file, std::ios::binary) << big;
    std::ifstream in(file, std::ios::binary);
    in.ignore(1000);
    EXPECT_EQ(Text(ReadRest(in)), big.substr(1000));
    std::filesystem::remove(file);
}

} // namespace
} // namespace kelp
