// boxbench.exe as a file: a 32-bit x86 program of the GUI subsystem that
// carries the common-controls 6 manifest as resource 1 of type 24 and needs
// no DLL that a clean Windows lacks. Read with a small PE reader of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

class PeFile {
public:
    explicit PeFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes_.size() < 0x40 || u16(0) != 0x5a4d) return;  // "MZ"
        const std::uint32_t pe = u32(0x3c);
        if (u32(pe) != 0x00004550) return;  // "PE\0\0"
        coff_ = pe + 4;
        optional_ = coff_ + 20;
        valid_ = true;
    }
    bool valid() const { return valid_; }
    std::uint16_t machine() const { return u16(coff_); }
    std::uint16_t optional_magic() const { return u16(optional_); }
    std::uint16_t subsystem() const { return u16(optional_ + 68); }

    // Data directory `index` of a PE32 optional header: its RVA and size.
    std::uint32_t directory_rva(int index) const { return u32(optional_ + 96 + 8u * index); }

    // The file offset of an RVA, through the section table.
    std::uint32_t offset_of(std::uint32_t rva) const {
        const std::uint16_t sections = u16(coff_ + 2);
        const std::uint32_t table = optional_ + u16(coff_ + 16);
        for (std::uint16_t i = 0; i < sections; ++i) {
            const std::uint32_t s = table + 40u * i;
            const std::uint32_t address = u32(s + 12), size = std::max(u32(s + 8), u32(s + 16));
            if (rva >= address && rva < address + size) return rva - address + u32(s + 20);
        }
        return 0;
    }

    std::vector<std::string> imported_dlls() const {
        std::vector<std::string> names;
        std::uint32_t descriptor = offset_of(directory_rva(1));
        for (; descriptor && u32(descriptor + 12) != 0; descriptor += 20) {
            std::string name = text_at(offset_of(u32(descriptor + 12)));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
            names.push_back(name);
        }
        return names;
    }

    // The data of resource type/id (first language), empty when absent.
    std::string resource(std::uint32_t type, std::uint32_t id) const {
        const std::uint32_t root = offset_of(directory_rva(2));
        if (!root) return {};
        std::uint32_t entry = find_entry(root, type);
        if (!(entry & 0x80000000u)) return {};
        entry = find_entry(root + (entry & 0x7fffffffu), id);
        if (!(entry & 0x80000000u)) return {};
        const std::uint32_t languages = root + (entry & 0x7fffffffu);
        if (u16(languages + 12) + u16(languages + 14) == 0) return {};
        const std::uint32_t data = root + u32(languages + 16 + 4);
        const std::uint32_t at = offset_of(u32(data)), size = u32(data + 4);
        if (!at || at + size > bytes_.size()) return {};
        return std::string(bytes_.begin() + at, bytes_.begin() + at + size);
    }

private:
    std::uint16_t u16(std::size_t at) const {
        return at + 2 <= bytes_.size() ? static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8) : 0;
    }
    std::uint32_t u32(std::size_t at) const {
        return at + 4 <= bytes_.size() ? static_cast<std::uint32_t>(u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16)
                                       : 0;
    }
    std::string text_at(std::uint32_t at) const {
        std::string s;
        while (at && at < bytes_.size() && bytes_[at]) s += static_cast<char>(bytes_[at++]);
        return s;
    }
    // The OffsetToData of the entry with numeric id `id` in a resource directory.
    std::uint32_t find_entry(std::uint32_t directory, std::uint32_t id) const {
        const std::uint32_t count = u16(directory + 12) + u16(directory + 14);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t e = directory + 16 + 8 * i;
            if (u32(e) == id) return u32(e + 4);
        }
        return 0;
    }

    std::vector<unsigned char> bytes_;
    bool valid_ = false;
    std::uint32_t coff_ = 0, optional_ = 0;
};

const std::string exe = std::string(BOXBENCH_WIN32_DIR) + "/boxbench.exe";

TEST(WindowsExecutable, Is32BitX86ForTheGuiSubsystem) {
    const PeFile pe(exe);
    ASSERT_TRUE(pe.valid()) << exe;
    EXPECT_EQ(pe.machine(), 0x14c) << "IMAGE_FILE_MACHINE_I386";
    EXPECT_EQ(pe.optional_magic(), 0x10b) << "PE32";
    EXPECT_EQ(pe.subsystem(), 2) << "IMAGE_SUBSYSTEM_WINDOWS_GUI";
}

TEST(WindowsExecutable, AsksForCommonControlsSixForX86) {
    const PeFile pe(exe);
    ASSERT_TRUE(pe.valid()) << exe;
    const std::string manifest = pe.resource(24, 1);
    ASSERT_FALSE(manifest.empty()) << "no resource 1 of type 24";
    std::smatch identity;
    ASSERT_TRUE(std::regex_search(manifest, identity,
                                  std::regex(R"(<dependentAssembly>\s*<assemblyIdentity([^>]*)/>)")))
        << manifest;
    const std::string attributes = identity[1];
    const char* wanted[] = {R"(type="win32")", R"(name="Microsoft.Windows.Common-Controls")", R"(version="6.0.0.0")",
                            R"(processorArchitecture="x86")", R"(publicKeyToken="6595b64144ccf1df")"};
    for (const char* attribute : wanted)
        EXPECT_NE(attributes.find(attribute), std::string::npos) << attribute << " missing from" << attributes;
}

TEST(WindowsExecutable, NeedsOnlyDllsEveryWindowsHas) {
    const PeFile pe(exe);
    ASSERT_TRUE(pe.valid()) << exe;
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll",
                                          "comctl32.dll", "ole32.dll",  "msvcrt.dll"};
    const std::vector<std::string> imported = pe.imported_dlls();
    ASSERT_FALSE(imported.empty());
    for (const std::string& dll : imported) EXPECT_TRUE(system.count(dll)) << dll << " is not part of Windows";
}

}  // namespace
