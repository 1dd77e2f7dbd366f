// boxbench.exe as a file: a 32-bit x86 program of the GUI subsystem that
// carries the common-controls 6 manifest as resource 1 of type 24, needs
// no DLL that a clean Windows lacks, imports only functions that Windows XP
// SP3 has, asks for no newer loader than XP's, and carries no symbols.
// Read with a small PE reader of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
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

// What boxbench.exe may import: the functions it uses, its own and those
// of the static C and C++ runtimes, each with the oldest Windows that has
// it (0x0500 Windows 2000, 0x0501 XP): for kernel32, user32, gdi32 and
// ole32 the minimum Microsoft documents; comctl32's two need its version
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
    {"kernel32.dll!CloseHandle", 0x0500},
    {"kernel32.dll!CreateSemaphoreW", 0x0501},
    {"kernel32.dll!DeleteCriticalSection", 0x0501},
    {"kernel32.dll!EnterCriticalSection", 0x0501},
    {"kernel32.dll!ExitProcess", 0x0501},
    {"kernel32.dll!FormatMessageA", 0x0501},
    {"kernel32.dll!FreeLibrary", 0x0501},
    {"kernel32.dll!GetCurrentProcessId", 0x0501},
    {"kernel32.dll!GetCurrentThreadId", 0x0501},
    {"kernel32.dll!GetLastError", 0x0501},
    {"kernel32.dll!GetModuleHandleA", 0x0501},
    {"kernel32.dll!GetModuleHandleW", 0x0501},
    {"kernel32.dll!GetProcAddress", 0x0501},
    {"kernel32.dll!GetStartupInfoA", 0x0501},
    {"kernel32.dll!GetStdHandle", 0x0500},
    {"kernel32.dll!GetTickCount", 0x0500},
    {"kernel32.dll!HeapCreate", 0x0501},
    {"kernel32.dll!HeapDestroy", 0x0501},
    {"kernel32.dll!InitializeCriticalSection", 0x0501},
    {"kernel32.dll!IsDBCSLeadByteEx", 0x0500},
    {"kernel32.dll!LeaveCriticalSection", 0x0501},
    {"kernel32.dll!LoadLibraryA", 0x0501},
    {"kernel32.dll!LoadLibraryW", 0x0501},
    {"kernel32.dll!MultiByteToWideChar", 0x0500},
    {"kernel32.dll!OutputDebugStringA", 0x0500},
    {"kernel32.dll!ReleaseSemaphore", 0x0501},
    {"kernel32.dll!SetLastError", 0x0501},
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
    {"user32.dll!UpdateWindow", 0x0500},
    {"user32.dll!TranslateMessage", 0x0500},
    {"user32.dll!UnregisterClassA", 0x0500},
    {"gdi32.dll!CreatePen", 0x0500},
    {"gdi32.dll!CreateSolidBrush", 0x0500},
    {"gdi32.dll!DeleteObject", 0x0500},
    {"gdi32.dll!GetStockObject", 0x0500},
    {"gdi32.dll!Rectangle", 0x0500},
    {"gdi32.dll!SelectObject", 0x0500},
    {"gdi32.dll!SetPixelV", 0x0500},
    {"comctl32.dll!InitCommonControls", 0x0500},
    {"comctl32.dll!InitCommonControlsEx", 0x0500},
    {"ole32.dll!CoInitialize", 0x0500},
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
    {"msvcrt.dll!_initterm", 0x0500},
    {"msvcrt.dll!_iob", 0x0500},
    {"msvcrt.dll!_onexit", 0x0500},
    {"msvcrt.dll!_read", 0x0500},
    {"msvcrt.dll!abort", 0x0500},
    {"msvcrt.dll!atoi", 0x0500},
    {"msvcrt.dll!calloc", 0x0500},
    {"msvcrt.dll!exit", 0x0500},
    {"msvcrt.dll!fprintf", 0x0500},
    {"msvcrt.dll!fputc", 0x0500},
    {"msvcrt.dll!fputs", 0x0500},
    {"msvcrt.dll!free", 0x0500},
    {"msvcrt.dll!fwrite", 0x0500},
    {"msvcrt.dll!localeconv", 0x0500},
    {"msvcrt.dll!malloc", 0x0500},
    {"msvcrt.dll!memchr", 0x0500},
    {"msvcrt.dll!memcmp", 0x0500},
    {"msvcrt.dll!memcpy", 0x0500},
    {"msvcrt.dll!memmove", 0x0500},
    {"msvcrt.dll!memset", 0x0500},
    {"msvcrt.dll!realloc", 0x0500},
    {"msvcrt.dll!setlocale", 0x0500},
    {"msvcrt.dll!signal", 0x0500},
    {"msvcrt.dll!strchr", 0x0500},
    {"msvcrt.dll!strcmp", 0x0500},
    {"msvcrt.dll!strerror", 0x0500},
    {"msvcrt.dll!strlen", 0x0500},
    {"msvcrt.dll!strncmp", 0x0500},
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
