/*
 * Test helper owning a uniquely named scratch directory: the constructor creates it, Write and
 * Read move bytes into and out of files inside it, and the destructor deletes the tree.
 */
#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempDir {
public:
    // mkdtemp replaces the six X characters in place and creates the directory; on failure m_path
    // stays empty.
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    // The error_code overload keeps remove_all from throwing out of a destructor.
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // Copies are refused so two objects never remove the same directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

    // Binary mode with truncation writes exactly the given bytes over any earlier file, and the
    // temporary stream is closed before the path is returned.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary | std::ios::trunc) << bytes;
        return File(name);
    }
    // A missing file reads as an empty string.
    std::string Read(const std::string& name) const {
        std::ifstream file(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

private:
    std::string m_path;
};
