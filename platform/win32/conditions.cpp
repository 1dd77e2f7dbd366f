// What the record says about the Windows the win32 build runs on, and
// under Wine about Wine and its host. Functions that Windows XP lacks, and
// Wine's own, are looked up at run time: the program still starts where
// they are missing, and the field is then null.
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend.h"
#include "platform/shared/host_machine.h"

namespace win32 {

namespace {

std::string utf8_of(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size - 1));
    return utf8;
}

// A function of a loaded system DLL, or null.
template <typename Function>
Function* lookup(const char* dll, const char* name) {
    const HMODULE module = GetModuleHandleA(dll);
    return module ? reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
                  : nullptr;
}

// The version Windows really is: GetVersionEx answers with the newest
// version the manifest names, not the one running.
bool read_version(OSVERSIONINFOW& version) {
    using RtlGetVersion = LONG WINAPI(OSVERSIONINFOW*);
    version = {};
    version.dwOSVersionInfoSize = sizeof version;
    RtlGetVersion* get = lookup<RtlGetVersion>("ntdll.dll", "RtlGetVersion");
    return get && get(&version) == 0;
}

// The processor's name as the firmware gives it; Intel pads it in front.
Conditions cpu_model() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return nullptr;
    wchar_t name[256] = L"";
    DWORD type = 0, size = sizeof name - sizeof(wchar_t);
    const LONG read = RegQueryValueExW(key, L"ProcessorNameString", nullptr, &type, reinterpret_cast<BYTE*>(name),
                                       &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ) return nullptr;
    std::string model = utf8_of(name);
    model.erase(0, model.find_first_not_of(' '));
    model.erase(model.find_last_not_of(' ') + 1);
    return model.empty() ? Conditions(nullptr) : Conditions(model);
}

Conditions screen_and_dpi(Conditions& window_system) {
    const HDC screen = GetDC(nullptr);
    if (!screen) {
        window_system["screen"] = nullptr;
        return nullptr;
    }
    window_system["screen"] = {{"width", GetDeviceCaps(screen, HORZRES)},
                               {"height", GetDeviceCaps(screen, VERTRES)},
                               {"depth", GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES)}};
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? Conditions(dpi) : Conditions(nullptr);
}

// A small file's whole text through Win32 alone (host_machine.h); none
// where it cannot be opened or read.
std::optional<std::string> text_of_file(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    bool failed = false;
    // /proc's files say they are empty: read until a read gives nothing.
    while (text.size() < (1u << 20)) {
        if (!ReadFile(file, chunk, sizeof chunk, &read, nullptr)) {
            failed = true;
            break;
        }
        if (read == 0) break;
        text.append(chunk, read);
    }
    CloseHandle(file);
    return failed ? std::nullopt : std::optional<std::string>(text);
}

// The X server Wine draws through, as its lock file names it: X servers
// write their process id to /tmp/.X<display>-lock, and /proc names that
// process ("Xvfb", "Xorg", or the compositor that runs an Xwayland). Read
// through Wine's Z: drive, the host's /; null where any step fails, and
// where the server wrote no lock file (one started with -displayfd).
Conditions host_x_server(const std::string& display) {
    const std::size_t colon = display.find(':');
    if (colon == std::string::npos) return nullptr;
    const std::size_t end = display.find_first_not_of("0123456789", colon + 1);
    const std::string number = display.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
    if (number.empty()) return nullptr;
    const auto lock = text_of_file("Z:\\tmp\\.X" + number + "-lock");
    const long pid = lock ? std::strtol(lock->c_str(), nullptr, 10) : 0;
    if (pid <= 0) return nullptr;
    const auto comm = text_of_file("Z:\\proc\\" + std::to_string(pid) + "\\comm");
    if (!comm) return nullptr;
    std::string process = *comm;
    process.erase(process.find_last_not_of("\r\n ") + 1);
    return process.empty() ? Conditions(nullptr) : Conditions(process);
}

// The host's display that Wine shows its windows on, from the environment
// Wine passes on from Linux: X11 (DISPLAY) and its server, or Wayland.
void host_display(Conditions& window_system) {
    char value[256] = "";
    const DWORD size = GetEnvironmentVariableA("DISPLAY", value, sizeof value);
    if (size > 0 && size < sizeof value) {
        window_system["host_display"] = "X11";
        window_system["host_x_server"] = host_x_server(value);
        return;
    }
    const DWORD wayland = GetEnvironmentVariableA("WAYLAND_DISPLAY", value, sizeof value);
    window_system["host_display"] = wayland > 0 && wayland < sizeof value ? Conditions("Wayland") : Conditions(nullptr);
    window_system["host_x_server"] = nullptr;
}

// Null where there is no desktop window manager (Windows XP, or dwmapi.dll
// missing); it is always on from Windows 8.
Conditions desktop_composition() {
    const HMODULE dwm = LoadLibraryA("dwmapi.dll");
    if (!dwm) return nullptr;
    using DwmIsCompositionEnabled = HRESULT WINAPI(BOOL*);
    const auto enabled = reinterpret_cast<DwmIsCompositionEnabled*>(
        reinterpret_cast<void (*)()>(GetProcAddress(dwm, "DwmIsCompositionEnabled")));
    BOOL on = FALSE;
    const Conditions result = enabled && SUCCEEDED(enabled(&on)) ? Conditions(on != FALSE) : Conditions(nullptr);
    FreeLibrary(dwm);
    return result;
}

}  // namespace

void read_conditions(Conditions& window_system, Conditions& machine) {
    OSVERSIONINFOW version;
    const bool known = read_version(version);
    std::string number;
    if (known) {
        number = std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion);
        const std::string service_pack = utf8_of(version.szCSDVersion);
        window_system["windows_version"] = service_pack.empty() ? number : number + " " + service_pack;
        window_system["windows_build"] = version.dwBuildNumber;
        number.append(".").append(std::to_string(version.dwBuildNumber));
    } else {
        window_system["windows_version"] = nullptr;
        window_system["windows_build"] = nullptr;
    }

    // Wine's version as its ntdll gives it ("8.0"): `wine --version` says
    // the same after "wine-", with the distribution's build after it.
    using WineGetVersion = const char*();
    WineGetVersion* wine_version = lookup<WineGetVersion>("ntdll.dll", "wine_get_version");
    const char* wine = wine_version ? wine_version() : nullptr;
    window_system["wine_version"] = wine ? Conditions(wine) : Conditions(nullptr);

    // The same source builds for 32-bit and 64-bit Windows: which ran.
    window_system["program_bits"] = static_cast<int>(sizeof(void*) * 8);
    window_system["dpi"] = screen_and_dpi(window_system);
    window_system["desktop_composition"] = desktop_composition();

    machine["cpu_model"] = cpu_model();
    // Under Wine the machine is the Linux host's, read from its own files
    // as the Linux build reads them; "os" is then the host's, and Windows's
    // version stays the window system's.
    if (wine) host_display(window_system);
    const bool on_host = wine && read_host_machine(machine, "Z:", text_of_file);
    if (on_host && machine["cpu_model"].is_null()) machine["cpu_model"] = cpu_model();
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    machine["cpu_count"] = system.dwNumberOfProcessors > 0 ? Conditions(system.dwNumberOfProcessors) : Conditions(nullptr);
    if (!on_host) machine["os"] = known ? Conditions("Windows " + number) : Conditions(nullptr);
    // Under Wine the kernel is the host's, as Wine names it ("Linux
    // 6.1.0-18-amd64"); on Windows it is NT's, which has the system's number.
    using WineGetHostVersion = void(const char** system_name, const char** release);
    WineGetHostVersion* host_version = lookup<WineGetHostVersion>("ntdll.dll", "wine_get_host_version");
    const char* host = nullptr;
    const char* release = nullptr;
    if (host_version) host_version(&host, &release);
    if (host && release)
        machine["kernel"] = std::string(host) + " " + release;
    else
        machine["kernel"] = known ? Conditions("Windows NT " + number) : Conditions(nullptr);
}

}  // namespace win32
