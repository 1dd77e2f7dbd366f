// boxbench.exe as a file: a 32-bit x86 program of the GUI subsystem that
// carries its manifest as resource 1 of type 24 (common controls 6, DPI
// awareness, the supported Windows versions, in a form XP accepts), its
// version details and its icon, needs no DLL that a clean Windows lacks,
// imports only functions that Windows XP SP3 has, asks for no newer loader
// than XP's, and carries no symbols. Read with a small PE reader of its
// own; the expected version is the build's (CMakeLists.txt's project()).
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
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

    std::uint16_t number_of_sections() const { return u16(coff_ + 2); }
    std::uint32_t symbol_table() const { return u32(coff_ + 8); }
    std::uint32_t number_of_symbols() const { return u32(coff_ + 12); }
    // Major and minor version of the PE32 optional header field at `at`.
    std::pair<int, int> version_at(std::uint32_t at) const { return {u16(optional_ + at), u16(optional_ + at + 2)}; }
    std::pair<int, int> os_version() const { return version_at(40); }
    std::pair<int, int> subsystem_version() const { return version_at(48); }

    std::vector<std::string> section_names() const {
        std::vector<std::string> names;
        const std::uint32_t table = optional_ + u16(coff_ + 16);
        for (std::uint16_t i = 0; i < number_of_sections(); ++i) {
            std::string name;
            for (std::uint32_t c = 0; c < 8 && table + 40u * i + c < bytes_.size(); ++c) {
                const char ch = static_cast<char>(bytes_[table + 40u * i + c]);
                if (!ch) break;
                name += ch;
            }
            names.push_back(name);
        }
        return names;
    }

    // Every imported function as "dll!name" (the DLL in lower case), or
    // "dll!#ordinal" for one imported by number.
    std::vector<std::string> imported_functions() const {
        std::vector<std::string> functions;
        std::uint32_t descriptor = offset_of(directory_rva(1));
        for (; descriptor && u32(descriptor + 12) != 0; descriptor += 20) {
            std::string dll = text_at(offset_of(u32(descriptor + 12)));
            std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char ch) { return std::tolower(ch); });
            // The lookup table, or the address table where a linker left none.
            const std::uint32_t lookup = u32(descriptor) ? u32(descriptor) : u32(descriptor + 16);
            for (std::uint32_t thunk = offset_of(lookup); thunk && u32(thunk) != 0; thunk += 4) {
                const std::uint32_t entry = u32(thunk);
                if (entry & 0x80000000u)
                    functions.push_back(dll + "!#" + std::to_string(entry & 0xffffu));
                else
                    functions.push_back(dll + "!" + text_at(offset_of(entry) + 2));
            }
        }
        return functions;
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

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t le(const std::string& data, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | (at + i < data.size() ? static_cast<unsigned char>(data[at + i]) : 0u);
    return v;
}

// A VS_VERSIONINFO resource as "path/of/keys" -> value: the text of a
// String, the raw bytes of anything else (VS_VERSION_INFO itself holds the
// VS_FIXEDFILEINFO). Every node starts on a 32-bit boundary: its length,
// its value's length (in characters for text), its type (1 text), its key
// in UTF-16, then the value, then the children.
void read_version_node(const std::string& data, std::size_t at, const std::string& parent,
                       std::map<std::string, std::string>& out) {
    const auto align = [](std::size_t v) { return (v + 3) & ~std::size_t{3}; };
    const std::size_t length = le(data, at, 2), value_length = le(data, at + 2, 2), type = le(data, at + 4, 2);
    const std::size_t end = at + length;
    if (length < 6 || end > data.size()) return;
    std::string key;
    std::size_t p = at + 6;
    for (; p + 1 < end && le(data, p, 2); p += 2) key += static_cast<char>(le(data, p, 2));
    p = align(p + 2);
    std::string value;
    if (type == 1) {
        for (std::size_t i = 0; i < value_length && p + 1 < end; ++i, p += 2)
            if (le(data, p, 2)) value += static_cast<char>(le(data, p, 2));
    } else {
        value = data.substr(p, std::min(value_length, end - p));
        p += value_length;
    }
    const std::string path = parent.empty() ? key : parent + "/" + key;
    out[path] = value;
    for (p = align(p); p + 6 <= end && le(data, p, 2) != 0; p = align(p + le(data, p, 2)))
        read_version_node(data, p, path, out);
}

// An icon's images by their width (256 written as 0): from a .ico file's
// directory, or from a PE file's group icon and its icon resources.
std::map<int, std::string> ico_images(const std::string& ico) {
    std::map<int, std::string> images;
    for (std::uint32_t i = 0; i < le(ico, 4, 2); ++i) {
        const std::size_t entry = 6 + 16 * i;
        const int width = le(ico, entry, 1) ? static_cast<int>(le(ico, entry, 1)) : 256;
        images[width] = ico.substr(le(ico, entry + 12, 4), le(ico, entry + 8, 4));
    }
    return images;
}
std::map<int, std::string> icon_resources(const PeFile& pe, std::uint32_t group_id) {
    std::map<int, std::string> images;
    const std::string group = pe.resource(14, group_id);  // RT_GROUP_ICON
    for (std::uint32_t i = 0; i < le(group, 4, 2); ++i) {
        const std::size_t entry = 6 + 14 * i;
        const int width = le(group, entry, 1) ? static_cast<int>(le(group, entry, 1)) : 256;
        images[width] = pe.resource(3, le(group, entry + 12, 2));  // RT_ICON
    }
    return images;
}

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

// What a DPI-aware program of today declares, in the form Windows XP
// loads: XP refuses the program whose manifest has an <application>
// element of the asm.v1 namespace ("the application configuration is
// incorrect"), and skips one of asm.v3.
TEST(WindowsExecutable, DeclaresDpiAwarenessAndTheSupportedWindowsInAFormXpLoads) {
    const PeFile pe(exe);
    ASSERT_TRUE(pe.valid()) << exe;
    const std::string manifest = pe.resource(24, 1);
    ASSERT_FALSE(manifest.empty()) << "no resource 1 of type 24";

    std::smatch own;
    ASSERT_TRUE(std::regex_search(manifest, own, std::regex(R"(<assembly [^>]*>\s*<assemblyIdentity([^>]*)/>)")))
        << manifest;
    EXPECT_NE(std::string(own[1]).find(std::string("version=\"") + BOXBENCH_VERSION + ".0\""), std::string::npos)
        << "the program's own identity carries its version " << BOXBENCH_VERSION << ":" << own[1];

    std::smatch settings;
    ASSERT_TRUE(std::regex_search(
        manifest, settings,
        std::regex(R"(<application xmlns="urn:schemas-microsoft-com:asm.v3">\s*<windowsSettings>([\s\S]*?)</windowsSettings>)")))
        << manifest;
    const std::string windows_settings = settings[1];
    EXPECT_TRUE(std::regex_search(
        windows_settings,
        std::regex(R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
                   std::regex::icase)))
        << "system aware on Vista to 8, per monitor from 8.1:" << windows_settings;
    EXPECT_TRUE(std::regex_search(
        windows_settings,
        std::regex(R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>)")))
        << "per monitor v2 from Windows 10 1703:" << windows_settings;

    std::smatch compatibility;
    ASSERT_TRUE(std::regex_search(
        manifest, compatibility,
        std::regex(R"(<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">\s*<application>([\s\S]*?)</application>\s*</compatibility>)")))
        << manifest;
    const std::pair<const char*, const char*> supported[] = {
        {"Vista", "{e2011457-1546-43c5-a5fe-008deee3d3f0}"}, {"7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
        {"8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},     {"8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
        {"10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}};
    std::set<std::string> declared;
    const std::string list = compatibility[1];
    const std::regex id(R"re(<supportedOS Id="(\{[^}]*\})"/>)re");
    for (std::sregex_iterator it(list.begin(), list.end(), id), end; it != end; ++it) declared.insert((*it)[1]);
    for (const auto& [name, guid] : supported)
        EXPECT_EQ(declared.erase(guid), 1u) << "Windows " << name << " " << guid << " is not declared";
    EXPECT_TRUE(declared.empty()) << "unknown supportedOS " << *declared.begin();

    // Outside <compatibility>, every <application> is of asm.v3.
    const std::string outside = std::string(manifest.begin(), manifest.begin() + compatibility.position(0)) +
                                std::string(manifest.begin() + compatibility.position(0) + compatibility.length(0),
                                            manifest.end());
    const std::regex application(R"(<(\w+:)?application\b([^>]*)>)");
    for (std::sregex_iterator it(outside.begin(), outside.end(), application), end; it != end; ++it)
        EXPECT_EQ((*it)[0], "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">") << "Windows XP refuses this";
}

// Explorer's Properties: the strings of the table that the Translation
// entry names, and the numeric version beside them.
TEST(WindowsExecutable, CarriesItsVersionDetails) {
    const PeFile pe(exe);
    ASSERT_TRUE(pe.valid()) << exe;
    const std::string resource = pe.resource(16, 1);  // RT_VERSION
    ASSERT_FALSE(resource.empty()) << "no version resource";
    std::map<std::string, std::string> version;
    read_version_node(resource, 0, "", version);

    const std::string fixed = version["VS_VERSION_INFO"];
    ASSERT_EQ(fixed.size(), 52u) << "VS_FIXEDFILEINFO";
    EXPECT_EQ(le(fixed, 0, 4), 0xfeef04bdu) << "its signature";
    int major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(BOXBENCH_VERSION, "%d.%d.%d", &major, &minor, &patch), 3) << BOXBENCH_VERSION;
    for (const std::size_t at : {8u, 16u}) {  // the file's version, the product's
        EXPECT_EQ(le(fixed, at, 4), static_cast<std::uint32_t>(major << 16 | minor)) << "at " << at;
        EXPECT_EQ(le(fixed, at + 4, 4), static_cast<std::uint32_t>(patch << 16)) << "at " << at;
    }
    EXPECT_EQ(le(fixed, 36, 4), 1u) << "VFT_APP";

    const std::string translation = version["VS_VERSION_INFO/VarFileInfo/Translation"];
    ASSERT_EQ(translation.size(), 4u);
    char table[16];
    std::snprintf(table, sizeof table, "%04x%04x", le(translation, 0, 2), le(translation, 2, 2));
    const std::string strings = std::string("VS_VERSION_INFO/StringFileInfo/") + table + "/";
    const std::pair<const char*, std::string> expected[] = {
        {"FileDescription", "boxbench drawing benchmark"},
        {"ProductName", "boxbench"},
        {"FileVersion", BOXBENCH_VERSION},
        {"ProductVersion", BOXBENCH_VERSION},
        {"OriginalFilename", "boxbench.exe"},
    };
    for (const auto& [name, value] : expected) {
        auto found = version.end();
        for (auto it = version.begin(); it != version.end(); ++it)
            if (strcasecmp(it->first.c_str(), (strings + name).c_str()) == 0) found = it;
        ASSERT_NE(found, version.end()) << name << " missing from the table " << table;
        EXPECT_EQ(found->second, value) << name;
    }
}

// The icon in the usual sizes, every image the one make_icon wrote into
// packaging/, and the largest the Linux desktop entry's picture.
TEST(WindowsExecutable, CarriesTheIconOfItsFirstBoxesInEverySize) {
    const PeFile pe(exe);
    ASSERT_TRUE(pe.valid()) << exe;
    const std::map<int, std::string> carried = icon_resources(pe, 1);
    const std::map<int, std::string> made = ico_images(file_bytes(std::string(BOXBENCH_PACKAGING_DIR) + "/boxbench.ico"));
    for (const int size : {16, 24, 32, 48, 64, 256}) {
        ASSERT_TRUE(carried.count(size)) << "no " << size << " x " << size << " image";
        EXPECT_FALSE(carried.at(size).empty()) << size;
        EXPECT_EQ(carried.at(size), made.count(size) ? made.at(size) : "") << size << " x " << size;
    }
    EXPECT_EQ(carried.size(), made.size());
    EXPECT_EQ(carried.at(256), file_bytes(std::string(BOXBENCH_PACKAGING_DIR) + "/boxbench.png"))
        << "the desktop entry's picture";
}

// The 144-dpi run in wine_test.cpp draws through frame_probe.exe: the same
// manifest makes it as DPI aware as boxbench.exe.
TEST(WindowsExecutable, TheFrameProbeCarriesTheSameManifest) {
    const PeFile probe(std::string(BOXBENCH_WIN32_DIR) + "/frame_probe.exe");
    ASSERT_TRUE(probe.valid());
    EXPECT_EQ(probe.resource(24, 1), PeFile(exe).resource(24, 1));
}

TEST(WindowsExecutable, NeedsOnlyDllsEveryWindowsHas) {
    const PeFile pe(exe);
    ASSERT_TRUE(pe.valid()) << exe;
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll",
                                          "ole32.dll",    "advapi32.dll", "msvcrt.dll"};
    const std::vector<std::string> imported = pe.imported_dlls();
    ASSERT_FALSE(imported.empty());
    for (const std::string& dll : imported) EXPECT_TRUE(system.count(dll)) << dll << " is not part of Windows";
}

// What boxbench.exe may import: the functions it uses, its own and those
// of the static C and C++ runtimes, each with the oldest Windows that has
// it (0x0500 Windows 2000, 0x0501 XP): for kernel32, user32, gdi32, ole32
// and advapi32 the minimum Microsoft documents; comctl32's two need its version
// 4.70 (Internet Explorer 3), which every Windows since 2000 ships. The
// msvcrt functions are the classic C runtime's, exported by the msvcrt.dll
// of Windows 2000 and XP alike; what later runtimes added (the _s
// functions, the _get_/_set_ accessors, the 64-bit time functions, ...)
// has no place here. A new import needs a row here, and its minimum
// checked, before the program ships.
struct Allowed {
    const char* function;  // "dll!name"
    int since;             // _WIN32_WINNT of the oldest Windows that has it
};

const Allowed allowed_imports[] = {
    {"kernel32.dll!AttachConsole", 0x0501},
    {"kernel32.dll!CloseHandle", 0x0500},
    {"kernel32.dll!CreateFileA", 0x0500},
    {"kernel32.dll!CreateSemaphoreW", 0x0501},
    {"kernel32.dll!DeleteCriticalSection", 0x0501},
    {"kernel32.dll!EnterCriticalSection", 0x0501},
    {"kernel32.dll!ExitProcess", 0x0501},
    {"kernel32.dll!FormatMessageA", 0x0501},
    {"kernel32.dll!FreeLibrary", 0x0501},
    {"kernel32.dll!GetCommandLineA", 0x0500},
    {"kernel32.dll!GetCurrentProcess", 0x0501},
    {"kernel32.dll!GetCurrentProcessId", 0x0501},
    {"kernel32.dll!GetCurrentThreadId", 0x0501},
    {"kernel32.dll!GetEnvironmentVariableA", 0x0500},
    {"kernel32.dll!GetFileType", 0x0500},
    {"kernel32.dll!GetLastError", 0x0501},
    {"kernel32.dll!GetModuleHandleA", 0x0501},
    {"kernel32.dll!GetModuleHandleW", 0x0501},
    {"kernel32.dll!GetProcAddress", 0x0501},
    {"kernel32.dll!GetProcessTimes", 0x0501},
    {"kernel32.dll!GetStartupInfoA", 0x0501},
    {"kernel32.dll!GetStdHandle", 0x0500},
    {"kernel32.dll!GetSystemInfo", 0x0500},
    {"kernel32.dll!GetTickCount", 0x0500},
    {"kernel32.dll!HeapCreate", 0x0501},
    {"kernel32.dll!HeapDestroy", 0x0501},
    {"kernel32.dll!InitializeCriticalSection", 0x0501},
    {"kernel32.dll!IsDBCSLeadByteEx", 0x0500},
    {"kernel32.dll!LeaveCriticalSection", 0x0501},
    {"kernel32.dll!LoadLibraryA", 0x0501},
    {"kernel32.dll!LoadLibraryW", 0x0501},
    {"kernel32.dll!MoveFileExA", 0x0500},
    {"kernel32.dll!MultiByteToWideChar", 0x0500},
    {"kernel32.dll!OutputDebugStringA", 0x0500},
    {"kernel32.dll!QueryPerformanceCounter", 0x0500},
    {"kernel32.dll!QueryPerformanceFrequency", 0x0500},
    {"kernel32.dll!ReadFile", 0x0500},
    {"kernel32.dll!ReleaseSemaphore", 0x0501},
    {"kernel32.dll!SetLastError", 0x0501},
    {"kernel32.dll!SetStdHandle", 0x0500},
    {"kernel32.dll!SetUnhandledExceptionFilter", 0x0501},
    {"kernel32.dll!Sleep", 0x0501},
    {"kernel32.dll!TlsAlloc", 0x0501},
    {"kernel32.dll!TlsFree", 0x0501},
    {"kernel32.dll!TlsGetValue", 0x0501},
    {"kernel32.dll!TlsSetValue", 0x0501},
    {"kernel32.dll!VirtualProtect", 0x0501},
    {"kernel32.dll!VirtualQuery", 0x0501},
    {"kernel32.dll!WaitForSingleObject", 0x0501},
    {"kernel32.dll!WideCharToMultiByte", 0x0500},
    {"kernel32.dll!WriteFile", 0x0501},
    {"user32.dll!CreateWindowExA", 0x0500},
    {"user32.dll!DefWindowProcA", 0x0500},
    {"user32.dll!DestroyWindow", 0x0500},
    {"user32.dll!DispatchMessageA", 0x0500},
    {"user32.dll!EnableWindow", 0x0500},
    {"user32.dll!EnumThreadWindows", 0x0500},
    {"user32.dll!GetAncestor", 0x0500},
    {"user32.dll!GetDC", 0x0500},
    {"user32.dll!GetForegroundWindow", 0x0500},
    {"user32.dll!GetSystemMetrics", 0x0500},
    {"user32.dll!GetWindowThreadProcessId", 0x0500},
    {"user32.dll!IsDialogMessageA", 0x0500},
    {"user32.dll!IsWindowEnabled", 0x0500},
    {"user32.dll!IsWindowVisible", 0x0500},
    {"user32.dll!LoadCursorA", 0x0500},
    {"user32.dll!MessageBoxA", 0x0500},
    {"user32.dll!PeekMessageA", 0x0500},
    {"user32.dll!RegisterClassExA", 0x0500},
    {"user32.dll!ReleaseDC", 0x0500},
    {"user32.dll!ShowWindow", 0x0500},
    {"user32.dll!TranslateMessage", 0x0500},
    {"user32.dll!UnregisterClassA", 0x0500},
    {"user32.dll!UpdateWindow", 0x0500},
    {"gdi32.dll!CreatePen", 0x0500},
    {"gdi32.dll!CreateSolidBrush", 0x0500},
    {"gdi32.dll!DeleteObject", 0x0500},
    {"gdi32.dll!GetDeviceCaps", 0x0500},
    {"gdi32.dll!GetStockObject", 0x0500},
    {"gdi32.dll!Rectangle", 0x0500},
    {"gdi32.dll!SelectObject", 0x0500},
    {"gdi32.dll!SetPixelV", 0x0500},
    {"comctl32.dll!InitCommonControls", 0x0500},
    {"comctl32.dll!InitCommonControlsEx", 0x0500},
    {"ole32.dll!CoInitialize", 0x0500},
    {"advapi32.dll!RegCloseKey", 0x0500},
    {"advapi32.dll!RegOpenKeyExW", 0x0500},
    {"advapi32.dll!RegQueryValueExW", 0x0500},
    {"msvcrt.dll!__getmainargs", 0x0500},
    {"msvcrt.dll!__initenv", 0x0500},
    {"msvcrt.dll!__mb_cur_max", 0x0500},
    {"msvcrt.dll!__p__acmdln", 0x0500},
    {"msvcrt.dll!__p__commode", 0x0500},
    {"msvcrt.dll!__p__fmode", 0x0500},
    {"msvcrt.dll!__set_app_type", 0x0500},
    {"msvcrt.dll!__setusermatherr", 0x0500},
    {"msvcrt.dll!_amsg_exit", 0x0500},
    {"msvcrt.dll!_cexit", 0x0500},
    {"msvcrt.dll!_close", 0x0500},
    {"msvcrt.dll!_errno", 0x0500},
    {"msvcrt.dll!_fdopen", 0x0500},
    {"msvcrt.dll!_initterm", 0x0500},
    {"msvcrt.dll!_iob", 0x0500},
    {"msvcrt.dll!_lock", 0x0500},
    {"msvcrt.dll!_onexit", 0x0500},
    {"msvcrt.dll!_open_osfhandle", 0x0500},
    {"msvcrt.dll!_read", 0x0500},
    {"msvcrt.dll!_unlock", 0x0500},
    {"msvcrt.dll!abort", 0x0500},
    {"msvcrt.dll!atoi", 0x0500},
    {"msvcrt.dll!calloc", 0x0500},
    {"msvcrt.dll!exit", 0x0500},
    {"msvcrt.dll!fclose", 0x0500},
    {"msvcrt.dll!fflush", 0x0500},
    {"msvcrt.dll!fopen", 0x0500},
    {"msvcrt.dll!fprintf", 0x0500},
    {"msvcrt.dll!fputc", 0x0500},
    {"msvcrt.dll!fputs", 0x0500},
    {"msvcrt.dll!free", 0x0500},
    {"msvcrt.dll!fwrite", 0x0500},
    {"msvcrt.dll!getenv", 0x0500},
    {"msvcrt.dll!gmtime", 0x0500},
    {"msvcrt.dll!localeconv", 0x0500},
    {"msvcrt.dll!malloc", 0x0500},
    {"msvcrt.dll!memchr", 0x0500},
    {"msvcrt.dll!memcmp", 0x0500},
    {"msvcrt.dll!memcpy", 0x0500},
    {"msvcrt.dll!memmove", 0x0500},
    {"msvcrt.dll!memset", 0x0500},
    {"msvcrt.dll!realloc", 0x0500},
    {"msvcrt.dll!remove", 0x0500},
    {"msvcrt.dll!setlocale", 0x0500},
    {"msvcrt.dll!signal", 0x0500},
    {"msvcrt.dll!strchr", 0x0500},
    {"msvcrt.dll!strcmp", 0x0500},
    {"msvcrt.dll!strerror", 0x0500},
    {"msvcrt.dll!strftime", 0x0500},
    {"msvcrt.dll!strlen", 0x0500},
    {"msvcrt.dll!strncmp", 0x0500},
    {"msvcrt.dll!strtol", 0x0500},
    {"msvcrt.dll!time", 0x0500},
    {"msvcrt.dll!vfprintf", 0x0500},
    {"msvcrt.dll!wcslen", 0x0500},
};

constexpr int windows_xp = 0x0501;

TEST(WindowsExecutable, ImportsOnlyFunctionsWindowsXpHas) {
    const PeFile pe(exe);
    ASSERT_TRUE(pe.valid()) << exe;
    const std::vector<std::string> imported = pe.imported_functions();
    ASSERT_FALSE(imported.empty());
    for (const std::string& function : imported) {
        const Allowed* row = std::find_if(std::begin(allowed_imports), std::end(allowed_imports),
                                          [&](const Allowed& a) { return function == a.function; });
        if (row == std::end(allowed_imports))
            ADD_FAILURE() << function << " is imported but not on the list of functions known to be on Windows XP";
        else
            EXPECT_LE(row->since, windows_xp) << function << " is newer than Windows XP";
    }
}

TEST(WindowsExecutable, AsksForNoNewerLoaderThanWindowsXp) {
    const PeFile pe(exe);
    ASSERT_TRUE(pe.valid()) << exe;
    const std::pair<int, int> xp{5, 1};
    EXPECT_LE(pe.subsystem_version(), xp) << "subsystem version " << pe.subsystem_version().first << "."
                                          << pe.subsystem_version().second;
    EXPECT_LE(pe.os_version(), xp) << "OS version " << pe.os_version().first << "." << pe.os_version().second;
}

TEST(WindowsExecutable, CarriesNoSymbolsOrDebugSections) {
    const PeFile pe(exe);
    ASSERT_TRUE(pe.valid()) << exe;
    EXPECT_EQ(pe.symbol_table(), 0u);
    EXPECT_EQ(pe.number_of_symbols(), 0u);
    // Long names such as .debug_info are kept as "/N", an index into the
    // symbol table's strings.
    for (const std::string& name : pe.section_names())
        EXPECT_TRUE(name.rfind(".debug", 0) != 0 && name.rfind("/", 0) != 0) << "section " << name;
}

}  // namespace
