#pragma once
// A file's bytes, read whole or written whole, for the tests that look at what was written.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace wing::test {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void put(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace wing::test
